/*
 * Sums the playing voices into the interleaved stereo block a device asks for, and counts the
 * frames handed out as the clock. Volume, pause and voice changes are made under mutex_ and take
 * effect at the next Mix. Mix first turns due anchored starts into a lead within the block, then
 * mixes or holds each playing voice and records where it was. PositionAt reads those records to
 * turn a clock frame back into a clip position.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/audio/AudioVoice.h"
#include "engine/audio/NullAudioDevice.h"

namespace engine {

AudioSystem& AudioSystem::Instance() {
    // Never destroyed: a device thread may still call Mix while statics are torn down.
    static AudioSystem* system = [] {
        auto* s = new AudioSystem;
        // Started here rather than in the constructor, so the device is handed a fully built
        // mixer.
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
    // Voices and the dsp clock are untouched, so the new device carries on from the frame the old
    // one reached.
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
    // Voices anchored to this one hold only a weak_ptr: once its last owner lets go, ResolveStart
    // ends them.
    std::erase(voices_, voice);
}

namespace {

void Record(detail::Voice& v, int64_t dsp, int64_t position, int lead, int64_t played) {
    v.head = (v.head + 1) % detail::Voice::kHistory;
    v.history[v.head] = {dsp, position, lead, static_cast<int32_t>(played)};
    v.recorded = std::min(v.recorded + 1, detail::Voice::kHistory);
}

}  // namespace

void AudioSystem::Mix(float* out, int frames) {
    std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames) * kChannels);
    std::lock_guard g(mutex_);
    const int64_t start = dspFrames_.load(std::memory_order_relaxed);
    // Due starts are placed first, against where their anchors stand before this block moves them.
    if (!paused_)
        for (auto& v : voices_)
            if (v->playing && !v->paused && v->anchorFrame >= 0) ResolveStart(*v, frames);
    for (auto& v : voices_) {
        // Tested again because ResolveStart may just have ended the voice.
        if (!v->playing) continue;
        if (!paused_ && !v->paused && v->anchorFrame < 0)
            MixVoice(*v, out, frames, start);
        else
            Record(*v, start, v->position, 0, 0);  // held where it is for this block
    }
    // Advances while paused too, so a scheduledEnd can pass during a pause; the voice then stops
    // on its first block after resuming.
    dspFrames_.store(start + frames, std::memory_order_release);
}

void AudioSystem::ResolveStart(detail::Voice& v, int frames) {
    const std::shared_ptr<detail::Voice> anchor = v.anchor.lock();
    if (!anchor || !anchor->clip) {
        // What it was tied to is gone: its moment will never come.
        v.anchorFrame = -1;
        v.playing = false;
        return;
    }
    if (!anchor->playing || anchor->paused || anchor->anchorFrame >= 0) return;  // waits with it
    // With the anchor at 1000, anchorFrame 1200 and 512 frames, the offset is 200 and the voice
    // starts 200 frames in. An offset of 600 waits for a later block; a negative one starts at
    // once and counts as late.
    const int64_t offset = v.anchorFrame - anchor->position;
    if (offset >= frames) return;
    if (offset < 0) lateStarts_.fetch_add(1);
    // Stays below `frames`, which keeps MixVoice's division by `frames - lead` away from zero.
    v.lead = static_cast<int32_t>(std::max<int64_t>(0, offset));
    v.anchorFrame = -1;
    // At its moment at full level: the clip's own attack, not a fade over the block.
    v.appliedGain = TargetGain(v);
}

// Muting only zeroes the gain, so a muted voice still advances through its clip. Reads
// categoryVolume_, so call it under mutex_.
float AudioSystem::TargetGain(const detail::Voice& v) const {
    return v.mute ? 0.f : v.volume * v.gain * categoryVolume_[static_cast<int>(v.category)];
}

void AudioSystem::MixVoice(detail::Voice& v, float* out, int frames, int64_t start) {
    // Taken once and cleared, so the next block starts at its first frame.
    const int lead = std::exchange(v.lead, 0);
    const int64_t from = v.position;
    int64_t done = 0;
    auto stop = [&] {
        // Recorded before the rewind, so PositionAt can still place the frames not yet heard.
        Record(v, start, from, lead, done);
        v.playing = false;
        v.position = 0;
        v.scheduledEnd = -1;
    };
    int64_t budget = frames - lead;
    if (v.scheduledEnd >= 0) {
        budget = std::min<int64_t>(budget, v.scheduledEnd - (start + lead));
        if (budget <= 0) return stop();
    }
    const AudioClip* clip = v.clip.get();
    const int64_t length = clip ? clip->samples() : 0;
    if (length == 0) return stop();
    if (clip->streamed() && !v.reader) v.reader = std::make_unique<detail::Mp3Reader>(clip->mp3());
    // The gain glides from where the last block ended, so per-frame volume fades (and a volume
    // slider dragged while a song plays) never click.
    const float target = TargetGain(v);
    const float from_ = v.appliedGain;
    const float slope = (target - from_) / static_cast<float>(frames - lead);
    float* base = out + static_cast<ptrdiff_t>(lead) * kChannels;
    while (done < budget) {
        if (v.position >= length) {
            if (!v.loop) break;
            v.position = 0;
        }
        // One run ends at the clip's end or the budget: a 1000-frame loop at 900 with 512 to fill
        // mixes 100, wraps, then mixes 412.
        int64_t n = std::min(budget - done, length - v.position);
        const float* src = nullptr;
        if (v.reader) {
            stream_.resize(static_cast<size_t>(n) * kChannels);
            n = v.reader->Read(v.position, stream_.data(), n);
            if (n <= 0) {
                v.position = length;  // a damaged tail ends the clip here
                continue;
            }
            src = stream_.data();
        } else {
            src = clip->data().data() + v.position * kChannels;
        }
        float* dst = base + done * kChannels;
        // Computed from `done`, so the ramp continues across a loop's wrap.
        float gain = from_ + slope * static_cast<float>(done);
        for (int64_t i = 0; i < n; ++i) {
            dst[i * 2] += src[i * 2] * gain;
            dst[i * 2 + 1] += src[i * 2 + 1] * gain;
            gain += slope;
        }
        v.position += n;
        done += n;
    }
    v.appliedGain = target;
    if ((v.position >= length && !v.loop) || (v.scheduledEnd >= 0 && start + lead + done >= v.scheduledEnd))
        return stop();
    Record(v, start, from, lead, done);
}

int64_t AudioSystem::PositionAt(const detail::Voice& v, int64_t dsp) const {
    if (v.recorded == 0) return v.position;
    const int64_t length = v.clip ? v.clip->samples() : 0;
    for (size_t k = 0; k < v.recorded; ++k) {
        // Adding kHistory before subtracting keeps the unsigned index from wrapping below zero.
        const detail::VoiceBlock& b = v.history[(v.head + detail::Voice::kHistory - k) % detail::Voice::kHistory];
        if (dsp < b.dsp && k + 1 < v.recorded) continue;
        // For a block at dsp 10000 with lead 200 and 312 played, dsp 10100 gives 0 and 10300 gives
        // 100.
        const int64_t within = std::clamp<int64_t>(dsp - b.dsp - b.lead, 0, b.played);
        int64_t at = b.position + within;
        if (v.loop && length > 0) at %= length;
        return at;
    }
    return v.position;
}

}  // namespace engine
