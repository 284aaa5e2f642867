/*
 * Three stateless switches translate the codes SDL puts in its events into the input module's
 * enums, one value per call; a code without a case comes back as Key::None for keys and as an
 * empty optional for pad buttons and axes, so callers test for the two differently.
 */
#include "engine/sdl/SdlInputMap.h"

namespace engine::sdl {

// Matches keycodes, not scancodes, so the letters follow the player's keyboard layout: on AZERTY,
// SDLK_w is the key labelled W, not the one in the place where QWERTY has it.
input::Key KeyOf(SDL_Keycode k) {
    switch (k) {
        case SDLK_LEFT:
            return input::Key::Left;
        case SDLK_RIGHT:
            return input::Key::Right;
        case SDLK_UP:
            return input::Key::Up;
        case SDLK_DOWN:
            return input::Key::Down;
        case SDLK_a:
            return input::Key::A;
        case SDLK_d:
            return input::Key::D;
        case SDLK_w:
            return input::Key::W;
        case SDLK_s:
            return input::Key::S;
        case SDLK_SPACE:
            return input::Key::Space;
        // Both Enter keys give one value; from the result alone a caller can't tell which was
        // pressed.
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return input::Key::Enter;
        case SDLK_ESCAPE:
            return input::Key::Escape;
        case SDLK_TAB:
            return input::Key::Tab;
        default:
            return input::Key::None;
    }
}

// Zero is a real button here (SDL numbers A as 0), so test the optional itself, not the number.
// SDL's invalid button, -1, arrives in a Uint8 as 255 and falls to the default, as do the guide
// button and the stick clicks.
std::optional<input::PadButton> ButtonOf(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return input::PadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return input::PadButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return input::PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return input::PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK:
            return input::PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START:
            return input::PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return input::PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return input::PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return input::PadButton::DPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return input::PadButton::DPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return input::PadButton::DPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return input::PadButton::DPadRight;
        default:
            return std::nullopt;
    }
}

// Only the axis is named; its reading is not touched. SDL's sticks run from -32768 to 32767 with Y
// growing downwards, its triggers from 0 to 32767, so scaling and sign are left to the caller.
std::optional<input::PadAxis> AxisOf(Uint8 a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return input::PadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return input::PadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return input::PadAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return input::PadAxis::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return input::PadAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return input::PadAxis::RightTrigger;
        default:
            return std::nullopt;
    }
}

}  // namespace engine::sdl
