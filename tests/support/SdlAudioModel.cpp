/*
 * Plays out an audio thread and a sound card in simulated time. RunUntil steps from one wake-up to
 * the next; each Wake either mixes a block or hands over a buffer already due, Push puts it in the
 * hardware queue, and WaitForRoom sets the next wake-up. Push leaves a mark each time, from which
 * HeardFrames works out what had been played. ModelledOutput drives the engine's mixer this way
 * and notes the song's position around each block. Times must not run backwards.
 */
#include "tests/support/SdlAudioModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace testing_support {

std::string SdlAudioModelConfig::Name() const {
    char name[96];
    std::snprintf(name, sizeof name, "%.1f kHz%s %4d frames %s %+3.0f %%", deviceRate / 1000.0,
                  deviceRate == SdlAudioModel::kRate ? "          "
                  : sdlResamples                     ? " (by SDL)  "
                                                     : " (server)  ",
                  samples, pulseLike ? "pulse-like" : "ideal     ", drift * 100);
    return name;
}

engine::DeviceShape SdlAudioModel::ShapeOf(const SdlAudioModelConfig& c) {
    engine::DeviceShape s;
    s.rate = kRate;
    s.callbackFrames = s.deviceFrames = c.samples;
    s.deviceRate = c.deviceRate;
    s.queuedBuffers = 2;
    return s;
}

SdlAudioModel::SdlAudioModel(SdlAudioModelConfig config, Mix mix, engine::DeviceClock& clock)
    : c_(std::move(config)), mix_(std::move(mix)), clock_(clock), rng_(c_.seed) {
    // Straight, SDL hands the hardware mixer frames (a server may resample them, out of sight).
    const bool resampling = c_.sdlResamples && c_.deviceRate != kRate;
    const double rate = resampling ? c_.deviceRate : kRate;
    playRate_ = rate * (1 + c_.drift);
    // Turns hardware frames into mixer frames. At 48000 Hz through SDL it is 0.91875; without
    // resampling a number is divided by itself, so Wake can test for exactly 1.
    ratio_ = kRate / rate;
    buffer_ = c_.samples;
    if (!resampling) c_.streamPad = 0;
    scratch_.resize(static_cast<size_t>(c_.samples) * 2);
    marks_.push_back({0, 0, 0});
}

double SdlAudioModel::Lateness() {
    if (!c_.pulseLike) return 0;
    std::uniform_real_distribution<double> jitter(0, 0.004);
    double late = jitter(rng_);
    // About one wake-up in three seconds comes much later: the scheduler ran something else.
    const double wakesPerSecond = playRate_ / buffer_;
    // The chance is scaled by the wake-up rate: 512 frames at 44100 Hz make about 86 wake-ups a
    // second, so 1 in 258.
    if (std::bernoulli_distribution(1 / (3 * wakesPerSecond))(rng_))
        late += std::uniform_real_distribution<double>(0.005, 0.012)(rng_);
    return late;
}

void SdlAudioModel::Advance(double t) {
    if (t <= at_) return;
    const double can = playRate_ * (t - at_);
    if (can >= queue_) {
        // A queue that runs dry counts once; further time with nothing queued adds neither
        // underruns nor played frames, so silence never counts as heard.
        if (queue_ > 0 && mixed_ > 0) ++underruns_;
        played_ += queue_;
        queue_ = 0;
    } else {
        played_ += can;
        queue_ -= can;
    }
    at_ = t;
}

void SdlAudioModel::Push(double frames) {
    // Brings the queue up to date first, so the mark holds what is left plus the new frames at
    // this moment.
    Advance(now_);
    queue_ += frames;
    pushed_ += frames;
    marks_.push_back({now_, played_, queue_});
}

// Until the hardware's queue is down to one buffer (room for the next), then the scheduler's
// lateness, and a stall when one is due.
double SdlAudioModel::WaitForRoom() {
    Advance(now_);
    double wake = now_ + std::max(0.0, queue_ - buffer_) / playRate_ + Lateness();
    // At most one stall is used per wake-up, in list order, so the stalls must be sorted by `at`.
    if (nextStall_ < c_.stalls.size() && wake >= c_.stalls[nextStall_].at)
        wake += c_.stalls[nextStall_++].length;
    return wake;
}

void SdlAudioModel::Wake() {
    if (pendingPushes_ > 0) {
        // Draining the stream: one hardware buffer per wake-up.
        --pendingPushes_;
        Push(buffer_);
        nextWake_ = WaitForRoom();
        return;
    }
    mix_(scratch_.data(), c_.samples);
    mixed_ += c_.samples;
    ++callbacks_;
    clock_.OnCallback(now_, mixed_);
    if (ratio_ == 1) {
        Push(c_.samples);
        nextWake_ = WaitForRoom();
        return;
    }
    streamIn_ += c_.samples / ratio_;
    // Worked on running totals, so the remainder carries over. At 96000 Hz a block of 512 gives
    // about 1114.6 frames; less the 4 held back, that makes two whole buffers, one pushed now and
    // one at the next wake-up.
    const int ready = static_cast<int>(std::floor((streamIn_ - c_.streamPad - pushed_) / buffer_));
    if (ready <= 0) {
        nextWake_ = now_ + 1e-6;  // not a whole buffer yet: the next block at once
        return;
    }
    pendingPushes_ = ready - 1;
    Push(buffer_);
    nextWake_ = WaitForRoom();
}

void SdlAudioModel::RunUntil(double t) {
    while (nextWake_ <= t) {
        now_ = nextWake_;
        Wake();
    }
    now_ = t;
    Advance(t);
}

double SdlAudioModel::HeardFrames(double t) const {
    // The last mark at or before `t` counts. From there the hardware plays on at its rate, but no
    // further than what was queued.
    auto it =
        std::upper_bound(marks_.begin(), marks_.end(), t, [](double v, const Mark& m) { return v < m.t; });
    const Mark& m = *(it == marks_.begin() ? it : it - 1);
    const double played = m.played + std::min(m.queue, std::max(0.0, playRate_ * (t - m.t)));
    return played * ratio_;
}

}  // namespace testing_support

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"

namespace testing_support {
namespace {

class ModelDevice final : public engine::AudioDevice {
public:
    ModelDevice(engine::DeviceClock& clock, const double& now, int64_t start)
        : clock_(clock), now_(now), start_(start) {}
    std::string name() const override { return "model"; }
    void Start(engine::AudioSystem&) override {}
    void Stop() override {}
    // The clock counts from the model's first callback; the mixer's count goes on from earlier.
    int64_t HeardFrame() const override { return start_ + clock_.HeardFrame(now_); }

private:
    engine::DeviceClock& clock_;
    const double& now_;
    const int64_t start_;
};

}  // namespace

ModelledOutput::ModelledOutput(SdlAudioModelConfig config)
    : clock_(SdlAudioModel::ShapeOf(config)),
      start_(engine::AudioSystem::Instance().dspFrames()),
      model_(
          config,
          [this](float* out, int frames) {
              engine::AudioSystem& system = engine::AudioSystem::Instance();
              const int64_t dsp = system.dspFrames() - start_;
              // The position is read on both sides of Mix, because the mixing itself moves the
              // song on.
              const int64_t from = song_ ? song_->timeSamples() : 0;
              system.Mix(out, frames);
              blocks_.push_back({dsp, from, song_ ? song_->timeSamples() : 0});
              mixed_.insert(mixed_.end(), out, out + static_cast<ptrdiff_t>(frames) * 2);
          },
          clock_) {
    engine::AudioSystem::Instance().SetDevice(std::make_unique<ModelDevice>(clock_, now_, start_));
}

ModelledOutput::~ModelledOutput() {
    // The device refers to clock_ and now_, so it has to leave the AudioSystem before these
    // members go.
    engine::AudioSystem::Instance().SetDevice(nullptr);
}

void ModelledOutput::RunUntil(double t) {
    now_ = t;
    model_.RunUntil(t);
}

double ModelledOutput::HeardSongSeconds(double t) const {
    const auto dsp = static_cast<int64_t>(model_.HeardFrames(t));
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), dsp,
                               [](int64_t v, const Block& b) { return v < b.dsp; });
    if (it == blocks_.begin()) return 0;
    // Within a playing block the song moves frame for frame: for a block at 1024 that runs from
    // 5000 to 5512, heard frame 1100 gives 5076.
    const Block& b = *(it - 1);
    // A block either played the song straight through or held it where it was.
    const int64_t at = b.to == b.from ? b.from : std::min(b.to, b.from + (dsp - b.dsp));
    return static_cast<double>(at) / SdlAudioModel::kRate;
}

}  // namespace testing_support
