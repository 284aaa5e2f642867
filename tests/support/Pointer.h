// Pointer helpers for UI tests: tap a widget by its scene path, drag between screen points, load
// the first scene. They inject through engine::EventSystem exactly as real input does and step
// frames so the events are handled. Main thread only.
#pragma once
#include <string_view>

#include "engine/core/Math.h"

namespace engine {
class GameObject;
}

namespace testing_support {

// Loads the first scene's frame "Scenes/MainFrame" (cameras, "Canvas" with "SafeArea",
// "Canvas_High", "PrefCamera") without the start-up and analytics objects that "Scenes/Main" adds,
// and runs one frame; false when the scene is missing.
bool LoadMainScene();

// The screen point at the centre of the active object at `path` ("Canvas/SafeArea/X/btn").
// Fails the test (and returns {}) when there is no such object.
engine::Vec2 ScreenPointOf(std::string_view path);
engine::Vec2 ScreenPointOf(const engine::GameObject& object);
// The screen rectangle (engine points, origin lower-left) an unturned widget covers.
engine::Rect ScreenRectOf(const engine::GameObject& object);

// Press and release on the centre of the object at `path`, one frame each. False when absent.
bool Tap(std::string_view path, int pointerId = 0);
void TapAt(engine::Vec2 screen, int pointerId = 0);
// Press at `from`, move in `steps` even moves (one frame each) to `to`, release there.
void Drag(engine::Vec2 from, engine::Vec2 to, int steps = 5, int pointerId = 0);
// The same, starting at the centre of the object at `path` and moving by `by` pixels.
bool DragFrom(std::string_view path, engine::Vec2 by, int steps = 5, int pointerId = 0);

}  // namespace testing_support
