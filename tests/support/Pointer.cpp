/*
 * Finds a widget, works out its screen point and feeds a press, moves and a release to the current
 * event system, stepping a frame after each so that one event is handled before the next is sent.
 * The path versions look the object up and pass its centre on to TapAt or Drag.
 */
#include "tests/support/Pointer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/Harness.h"

namespace testing_support {

bool LoadMainScene() {
    if (!engine::LoadScene("Scenes/MainFrame")) return false;
    StepFrames(1);
    return true;
}

engine::Vec2 ScreenPointOf(const engine::GameObject& object) {
    return engine::EventSystem::ScreenPointOf(object);
}

engine::Rect ScreenRectOf(const engine::GameObject& object) {
    auto* rt = dynamic_cast<engine::RectTransform*>(object.transform());
    auto* canvas = object.GetComponentInParent<engine::Canvas>();
    if (!rt || !canvas) return {};
    // The root canvas does the conversion, so nested ones are climbed first. Each search restarts
    // from the parent of the canvas's object, which guarantees progress upwards.
    while (!canvas->isRootCanvas())
        canvas = canvas->gameObject()->parent()->GetComponentInParent<engine::Canvas>();
    const auto c = rt->GetWorldCorners();
    // Opposite corners suffice for an unturned widget. If mirroring swaps them, say x 300 and 100,
    // min and abs still give x 100 and width 200.
    const engine::Vec2 a = canvas->CanvasToScreenPoint(c[0]), b = canvas->CanvasToScreenPoint(c[2]);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

engine::Vec2 ScreenPointOf(std::string_view path) {
    engine::GameObject* g = engine::GameObject::Find(path);
    EXPECT_NE(g, nullptr) << "no active object at " << path;
    return g ? ScreenPointOf(*g) : engine::Vec2{};
}

void TapAt(engine::Vec2 p, int id) {
    auto& es = engine::EventSystem::current();
    es.PointerDown(id, p);
    StepFrames(1);
    es.PointerUp(id, p);
    StepFrames(1);
}

// Does its own lookup, so a missing object returns false without failing the test as
// ScreenPointOf(path) would.
bool Tap(std::string_view path, int id) {
    engine::GameObject* g = engine::GameObject::Find(path);
    if (!g) return false;
    TapAt(ScreenPointOf(*g), id);
    return true;
}

void Drag(engine::Vec2 from, engine::Vec2 to, int steps, int id) {
    auto& es = engine::EventSystem::current();
    es.PointerDown(id, from);
    StepFrames(1);
    // Zero or negative steps would skip the moves; one step goes straight to `to`.
    if (steps < 1) steps = 1;
    for (int i = 1; i <= steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps);
        es.PointerMove(id, from + (to - from) * t);
        StepFrames(1);
    }
    es.PointerUp(id, to);
    StepFrames(1);
}

bool DragFrom(std::string_view path, engine::Vec2 by, int steps, int id) {
    engine::GameObject* g = engine::GameObject::Find(path);
    if (!g) return false;
    engine::Vec2 from = ScreenPointOf(*g);
    Drag(from, from + by, steps, id);
    return true;
}

}  // namespace testing_support
