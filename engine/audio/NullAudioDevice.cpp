/*
 * Drives the mixer from the engine's AudioClock hook instead of a sound card. Start registers the
 * hook, which turns elapsed time into whole frames for Advance to mix in blocks. After Stop,
 * Advance does nothing and HeardFrame gives 0.
 */
#include "engine/audio/NullAudioDevice.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"

namespace engine {

NullAudioDevice::~NullAudioDevice() {
    Stop();
}

void NullAudioDevice::Start(AudioSystem& system) {
    system_ = &system;
    hook_ = Engine::Instance().AddHook(FrameStage::AudioClock, "NullAudioDevice", [this] {
        // A step of 1/144 s is worth 306.25 frames: three steps mix 306 and the fourth 307, so
        // rounding never adds up to drift.
        const double exact = Time::unscaledDeltaTime() * static_cast<double>(AudioSystem::kRate) + carry_;
        const double whole = std::floor(exact);
        carry_ = exact - whole;
        Advance(static_cast<int64_t>(whole));
    });
}

void NullAudioDevice::Stop() {
    if (hook_) Engine::Instance().RemoveHook(hook_);
    hook_ = 0;
    system_ = nullptr;
}

int64_t NullAudioDevice::HeardFrame() const {
    return system_ ? system_->dspFrames() : 0;
}

void NullAudioDevice::Advance(int64_t frames) {
    if (!system_) return;
    constexpr int64_t kBlock = 1024;
    scratch_.resize(kBlock * AudioSystem::kChannels);
    while (frames > 0) {
        const int64_t n = std::min(frames, kBlock);
        system_->Mix(scratch_.data(), static_cast<int>(n));
        if (capture_)
            capture_->insert(capture_->end(), scratch_.begin(),
                             scratch_.begin() + n * AudioSystem::kChannels);
        frames -= n;
    }
}

}  // namespace engine
