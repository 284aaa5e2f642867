// The mixer of every AudioSource, the sample clock (`dspTime`), the global pause and a volume per
// category of sound (music, effects) over every source of it. One per process, created on first
// use with the null device; the app may hand it the SDL device.
// Main-thread API, except Mix, which the device calls from its own thread (the SDL audio thread):
// source state is shared under one short lock taken by both sides.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/AudioCategory.h"
#include "engine/audio/AudioDevice.h"

namespace engine {

namespace detail {
struct Voice;
}

class AudioSystem {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;

    static AudioSystem& Instance();

    // Replaces the device (the old one is stopped first); null puts the null device back.
    void SetDevice(std::unique_ptr<AudioDevice> device);
    AudioDevice& device() { return *device_; }

    // Seconds of sound mixed since start-up: the clock previews and scheduled stops run on.
    double dspTime() const { return static_cast<double>(dspFrames()) / kRate; }
    int64_t dspFrames() const { return dspFrames_.load(std::memory_order_acquire); }

    // Freezes every source where it is (the dsp clock keeps running), as a pause menu wants.
    void SetPaused(bool paused);
    bool paused() const { return paused_.load(); }

    // Multiplies every source of `category` (0..1), existing and future: the mixed sample is
    // clip × source gain × source volume × category volume.
    void SetCategoryVolume(AudioCategory category, float volume);
    float categoryVolume(AudioCategory category) const;

    // Adds `frames` stereo frames of every playing source into `out` (which it clears first)
    // and advances the dsp clock. A source due to start at a moment of another (PlayAt) starts at
    // that very frame of the block. Device thread.
    void Mix(float* out, int frames);

    // Where `voice` was in its clip when dsp frame `dsp` was mixed (before the oldest block kept:
    // where that block began). With the device's heard frame, that is the position the listener
    // hears now: pauses, seeks and stalls on the way included. Under lock().
    int64_t PositionAt(const detail::Voice& voice, int64_t dsp) const;
    // Starts tied to a moment that came only after the block holding it had been mixed, so they
    // sounded late; a count since start-up.
    int64_t lateStarts() const { return lateStarts_.load(); }

    int voiceCount() const;

    // AudioSource's side of the shared state.
    std::shared_ptr<detail::Voice> CreateVoice();
    void ReleaseVoice(const std::shared_ptr<detail::Voice>& voice);
    std::mutex& lock() { return mutex_; }

private:
    AudioSystem();
    void MixVoice(detail::Voice& v, float* out, int frames, int64_t start);
    void ResolveStart(detail::Voice& v, int frames);
    float TargetGain(const detail::Voice& v) const;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<detail::Voice>> voices_;
    std::unique_ptr<AudioDevice> device_;
    std::atomic<int64_t> dspFrames_{0};
    std::atomic<bool> paused_{false};
    std::atomic<int64_t> lateStarts_{0};
    std::vector<float> stream_;  // a streamed clip's block, decoded (device thread, under mutex_)
    float categoryVolume_[static_cast<int>(AudioCategory::Count)] = {1, 1};  // under mutex_
};

}  // namespace engine
