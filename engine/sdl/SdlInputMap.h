// SDL's names for keys, game controller buttons and axes, as the input module names them (what a
// player's keys and pads mean to the game); what the game has no use for maps to nothing. Internal
// to engine/sdl (it speaks SDL types). Pure lookups; any thread.
#pragma once
#include <SDL.h>

#include <optional>

#include "engine/input/Input.h"

namespace engine::sdl {

input::Key KeyOf(SDL_Keycode key);
std::optional<input::PadButton> ButtonOf(Uint8 button);
std::optional<input::PadAxis> AxisOf(Uint8 axis);

}  // namespace engine::sdl
