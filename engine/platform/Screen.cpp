/*
 * Registers Screen::Reset, so a static reset brings back the default display.
 */
#include "engine/platform/Screen.h"

#include "engine/core/StaticState.h"

namespace engine {

namespace {
[[maybe_unused]] const bool kScreenReset = OnStaticReset(&Screen::Reset);
}  // namespace

}  // namespace engine
