#include "game/play/GunPlaySession.h"

#include "engine/core/StaticState.h"

namespace {
// A fresh start of the game finds the run's values as at start-up.
[[maybe_unused]] const bool kRunReset = engine::OnStaticReset([] {
    GunPlaySession::FreeReliveCnt = 0;
    GunPlaySession::IsReplay = false;
    GunPlaySession::DifficultyX = 1.0f;
});
}  // namespace
