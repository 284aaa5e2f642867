/*
 * Controls one voice that the AudioSystem creates and the mixer plays from. The methods here do no
 * mixing: they change or read the voice's fields under the AudioSystem's lock, since a device may
 * be mixing on its own thread. A voice is playing, paused or stopped by two flags, where paused
 * counts only while playing is set; -1 in `scheduledEnd` or `anchorFrame` means nothing is
 * scheduled.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioVoice.h"

namespace engine {

ENGINE_COMPONENT_AS(engine::AudioSource, AudioSource);

namespace {
using Guard = std::lock_guard<std::mutex>;
// The mutex is not recursive, so a method holding this guard must not call another that locks.
// That is why time() and SetTime() take no lock themselves and leave it to the sample-based
// methods.
Guard Lock() {
    return Guard(AudioSystem::Instance().lock());
}
}  // namespace

AudioSource::AudioSource() : voice_(AudioSystem::Instance().CreateVoice()) {}

AudioSource::~AudioSource() {
    AudioSystem::Instance().ReleaseVoice(voice_);
}

void AudioSource::Awake() {
    // With no clip set by now, Play returns without starting anything, and a clip set later does
    // not start by itself.
    if (playOnAwake) Play();
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    auto g = Lock();
    voice_->clip = std::move(clip);
    // A streamed clip gets its own decoder when it is first mixed.
    voice_->reader.reset();
    // Volume, category, loop and mute are left as they were; they belong to the source, not to the
    // clip.
    voice_->gain = 1;
    voice_->playing = false;
    voice_->paused = false;
    voice_->position = 0;
    voice_->scheduledEnd = -1;
    voice_->anchorFrame = -1;
    voice_->recorded = 0;
}

std::shared_ptr<const AudioClip> AudioSource::clip() const {
    auto g = Lock();
    return voice_->clip;
}

void AudioSource::Play() {
    auto g = Lock();
    if (!voice_->clip) return;
    // A paused voice still has `playing` set, so calling Play on it resumes without this ramp. The
    // position is not touched either way.
    if (!voice_->playing) voice_->appliedGain = 0;  // a fresh start ramps in over one block
    voice_->playing = true;
    voice_->paused = false;
    voice_->scheduledEnd = -1;
    voice_->anchorFrame = -1;
}

void AudioSource::PlayAt(const AudioSource& anchor, int64_t frame) {
    auto g = Lock();
    if (!voice_->clip || &anchor == this) return;
    voice_->playing = true;
    voice_->paused = false;
    voice_->scheduledEnd = -1;
    voice_->position = 0;
    voice_->anchor = anchor.voice_;
    // Clamped because a negative frame would read as "not scheduled": -200 becomes 0, the anchor's
    // start.
    voice_->anchorFrame = std::max<int64_t>(0, frame);
}

bool AudioSource::isScheduled() const {
    auto g = Lock();
    return voice_->playing && voice_->anchorFrame >= 0;
}

void AudioSource::Pause() {
    auto g = Lock();
    if (!voice_->playing || voice_->paused) return;
    voice_->paused = true;
}

void AudioSource::PauseWhereHeard() {
    AudioSystem& system = AudioSystem::Instance();
    const int64_t heard = system.device().HeardFrame();
    auto g = Lock();
    if (!voice_->playing || voice_->paused) return;
    voice_->paused = true;
    // The stored position is ahead of the listener by what the device has buffered, so it is moved
    // back to the heard frame. PositionAt is called with the lock already held.
    voice_->position = system.PositionAt(*voice_, heard);
}

void AudioSource::UnPause() {
    auto g = Lock();
    // Clears only the pause; a stopped voice stays stopped.
    voice_->paused = false;
}

void AudioSource::Stop() {
    auto g = Lock();
    voice_->playing = false;
    voice_->paused = false;
    voice_->position = 0;
    voice_->scheduledEnd = -1;
    voice_->anchorFrame = -1;
}

bool AudioSource::isPlaying() const {
    auto g = Lock();
    return voice_->playing && !voice_->paused;
}

float AudioSource::time() const {
    return static_cast<float>(timeSamples()) / AudioSystem::kRate;
}

void AudioSource::SetTime(float seconds) {
    // Adding 0.5 rounds to the nearest frame, where truncation could lose one: 0.7f is slightly
    // under 0.7, and at 44100 Hz gives 30869.9995, which should be 30870. Negative times become 0.
    SetTimeSamples(
        static_cast<int64_t>(static_cast<double>(std::max(0.f, seconds)) * AudioSystem::kRate + 0.5));
}

int64_t AudioSource::timeSamples() const {
    auto g = Lock();
    return voice_->position;
}

void AudioSource::SetTimeSamples(int64_t frames) {
    auto g = Lock();
    const int64_t length = voice_->clip ? voice_->clip->samples() : 0;
    // The clip's length itself is allowed and means the end. Without a clip the position can only
    // be 0.
    voice_->position = std::clamp<int64_t>(frames, 0, length);
}

int64_t AudioSource::heardSamples() const {
    AudioSystem& system = AudioSystem::Instance();
    const int64_t heard = system.device().HeardFrame();
    auto g = Lock();
    // A stopped voice answers its stored position. A paused one still counts as playing and goes
    // through PositionAt, because sound mixed before the pause may still be coming out.
    if (!voice_->playing) return voice_->position;
    return system.PositionAt(*voice_, heard);
}

double AudioSource::heardTime() const {
    return static_cast<double>(heardSamples()) / AudioSystem::kRate;
}

void AudioSource::SetScheduledEndTime(double dspTime) {
    auto g = Lock();
    // Play, PlayAt, Stop and SetClip all reset this to -1, so set the end after starting. At 44100
    // Hz, 2.5 seconds is frame 110250.
    voice_->scheduledEnd = static_cast<int64_t>(dspTime * AudioSystem::kRate + 0.5);
}

float AudioSource::volume() const {
    auto g = Lock();
    return voice_->volume;
}
void AudioSource::SetVolume(float volume) {
    auto g = Lock();
    voice_->volume = std::clamp(volume, 0.f, 1.f);
}
float AudioSource::gain() const {
    auto g = Lock();
    return voice_->gain;
}
void AudioSource::SetGain(float gain) {
    auto g = Lock();
    voice_->gain = std::clamp(gain, 0.f, 4.f);
}
AudioCategory AudioSource::category() const {
    auto g = Lock();
    return voice_->category;
}
void AudioSource::SetCategory(AudioCategory category) {
    auto g = Lock();
    voice_->category = category;
}
bool AudioSource::loop() const {
    auto g = Lock();
    return voice_->loop;
}
void AudioSource::SetLoop(bool loop) {
    auto g = Lock();
    voice_->loop = loop;
}
bool AudioSource::mute() const {
    auto g = Lock();
    return voice_->mute;
}
void AudioSource::SetMute(bool mute) {
    auto g = Lock();
    voice_->mute = mute;
}

}  // namespace engine
