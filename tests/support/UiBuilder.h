// Builds small UI trees in code for engine tests: a canvas with scaler and raycaster, rectangles,
// images and buttons placed in design units. Main thread only.
#pragma once
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace testing_support {

inline engine::GameObject* MakeCanvas(const std::string& name, int sortingOrder) {
    auto* go = engine::GameObject::Create(name);
    go->AddComponent<engine::RectTransform>();
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::RenderMode::ScreenSpaceOverlay;
    canvas->sortingOrder = sortingOrder;
    go->AddComponent<engine::CanvasScaler>();
    go->AddComponent<engine::GraphicRaycaster>();
    canvas->FitToScreen();
    return go;
}

inline engine::GameObject* MakeRect(const std::string& name, engine::GameObject* parent, engine::Vec2 size,
                                    engine::Vec2 anchoredPosition = {}) {
    auto* go = engine::GameObject::Create(name, parent ? parent->transform() : nullptr);
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(anchoredPosition);
    return go;
}

inline engine::Image* MakeImage(const std::string& name, engine::GameObject* parent, engine::Vec2 size,
                                engine::Vec2 anchoredPosition = {}) {
    return MakeRect(name, parent, size, anchoredPosition)->AddComponent<engine::Image>();
}

// An image with a button on it; `clicks` counts its clicks.
inline engine::Button* MakeButton(const std::string& name, engine::GameObject* parent, engine::Vec2 size,
                                  engine::Vec2 anchoredPosition, int* clicks) {
    auto* img = MakeImage(name, parent, size, anchoredPosition);
    auto* b = img->gameObject()->AddComponent<engine::Button>();
    if (clicks) b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
}

}  // namespace testing_support
