/*
 * Mixes the playing voices into each block a device asks for and counts the frames handed out. Mix
 * holds the mutex for its whole block, so a setting changed on another thread takes effect between
 * blocks, not inside one. A started device gets a reference to the system and pulls sound through
 * Mix; SetDevice swaps the device while voices and clock carry on.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/AudioVoice.h"
#include "engine/audio/NullAudioDevice.h"

namespace engine {

AudioSystem& AudioSystem::Instance() {
    // Never destroyed: a device thread may still call Mix while statics are torn down.
    static AudioSystem* system = [] {
        auto* s = new AudioSystem;
        // Start gets the object directly: calling Instance() from inside it would re-enter this
        // static's initialisation.
        s->device_->Start(*s);
        return s;
    }();
    return *system;
}

AudioSystem::AudioSystem() : device_(std::make_unique<NullAudioDevice>()) {}

void AudioSystem::SetDevice(std::unique_ptr<AudioDevice> device) {
    if (!device) device = std::make_unique<NullAudioDevice>();
    // Stopped outside the lock: stopping waits for a running device callback, which takes it.
    device_->Stop();
    device_ = std::move(device);
    device_->Start(*this);
}

void AudioSystem::SetPaused(bool paused) {
    std::lock_guard g(mutex_);
    paused_ = paused;
}

void AudioSystem::SetCategoryVolume(AudioCategory category, float volume) {
    std::lock_guard g(mutex_);
    categoryVolume_[static_cast<int>(category)] = std::clamp(volume, 0.f, 1.f);
}

float AudioSystem::categoryVolume(AudioCategory category) const {
    std::lock_guard g(mutex_);
    return categoryVolume_[static_cast<int>(category)];
}

int AudioSystem::voiceCount() const {
    std::lock_guard g(mutex_);
    return static_cast<int>(voices_.size());
}

std::shared_ptr<detail::Voice> AudioSystem::CreateVoice() {
    auto v = std::make_shared<detail::Voice>();
    std::lock_guard g(mutex_);
    voices_.push_back(v);
    return v;
}

void AudioSystem::ReleaseVoice(const std::shared_ptr<detail::Voice>& voice) {
    std::lock_guard g(mutex_);
    // Drops only the list's reference, matched by pointer. Mix holds the same lock, so no block is
    // still mixing the voice once this returns.
    std::erase(voices_, voice);
}

void AudioSystem::Mix(float* out, int frames) {
    std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames) * kChannels);
    std::lock_guard g(mutex_);
    const int64_t start = dspFrames_.load(std::memory_order_relaxed);
    if (!paused_) {
        for (auto& v : voices_) {
            if (v->playing && !v->paused) MixVoice(*v, out, frames, start);
        }
    }
    dspFrames_.store(start + frames, std::memory_order_release);
}

void AudioSystem::MixVoice(detail::Voice& v, float* out, int frames, int64_t start) {
    auto stop = [&v] {
        v.playing = false;
        v.position = 0;
        v.scheduledEnd = -1;
    };
    int64_t budget = frames;
    if (v.scheduledEnd >= 0) {
        // With start 1000, 512 frames and scheduledEnd 1200 the budget is 200, so the voice ends
        // on its exact frame inside the block.
        budget = std::min<int64_t>(budget, v.scheduledEnd - start);
        if (budget <= 0) {
            stop();
            return;
        }
    }
    const AudioClip* clip = v.clip.get();
    const int64_t length = clip ? clip->samples() : 0;
    if (length == 0) {
        stop();
        return;
    }
    // The gain glides from where the last block ended, so per-frame volume fades (and a volume
    // slider dragged while a song plays) never click.
    const float target = v.mute ? 0.f : v.volume * v.gain * categoryVolume_[static_cast<int>(v.category)];
    const float from = v.appliedGain;
    const float slope = (target - from) / static_cast<float>(frames);
    const float* pcm = clip->data().data();
    int64_t done = 0;
    while (done < budget) {
        if (v.position >= length) {
            if (!v.loop) break;
            v.position = 0;
        }
        // A run ends at the budget or at the clip's end. Looping a 1000-frame clip from position
        // 900 for 512 frames mixes 100, wraps, then mixes 412.
        const int64_t n = std::min(budget - done, length - v.position);
        const float* src = pcm + v.position * kChannels;
        float* dst = out + done * kChannels;
        // Worked out from `done`, so the ramp carries on across a loop's wrap.
        float gain = from + slope * static_cast<float>(done);
        for (int64_t i = 0; i < n; ++i) {
            dst[i * 2] += src[i * 2] * gain;
            dst[i * 2 + 1] += src[i * 2 + 1] * gain;
            gain += slope;
        }
        v.position += n;
        done += n;
    }
    v.appliedGain = target;
    // A clip whose last frame was just mixed stops now; a looping one keeps its position at the
    // end and wraps in the next block.
    if (v.position >= length && !v.loop)
        stop();
    else if (v.scheduledEnd >= 0 && start + done >= v.scheduledEnd)
        stop();
}

}  // namespace engine
