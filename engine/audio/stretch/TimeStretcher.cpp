#include "engine/audio/stretch/TimeStretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"

namespace engine {

struct TimeStretcher::Engine {
    RubberBand::RubberBandStretcher rb;
    std::vector<std::vector<float>> planes;  // one channel each, for the engine's planar calls
    std::vector<float*> in, out;
    Engine(int rate, int channels, double ratio)
        : rb(static_cast<size_t>(rate), static_cast<size_t>(channels),
             RubberBand::RubberBandStretcher::OptionProcessRealTime |
                 RubberBand::RubberBandStretcher::OptionEngineFiner,
             ratio),
          planes(static_cast<size_t>(channels)),
          in(static_cast<size_t>(channels)),
          out(static_cast<size_t>(channels)) {}
};

TimeStretcher::TimeStretcher(int rate, int channels, double speed)
    : channels_(std::max(1, channels)), speed_(std::clamp(speed, kMinSpeed, kMaxSpeed)) {
    engine_ = std::make_unique<Engine>(rate, channels_, 1.0 / speed_);
    // The engine answers late by its start delay; fed its preferred pad of silence first, its
    // output lines up with the input once that delay is dropped.
    const size_t pad = engine_->rb.getPreferredStartPad();
    if (pad > 0) {
        std::vector<float> silence(pad * static_cast<size_t>(channels_), 0.f);
        std::vector<float> discard;
        const size_t in = in_;
        Process(silence, discard);
        in_ = in;  // the pad is not the caller's input
    }
    toDrop_ = engine_->rb.getStartDelay();
}

TimeStretcher::~TimeStretcher() = default;

size_t TimeStretcher::OutputFrames(size_t input, double speed) {
    return static_cast<size_t>(
        std::llround(static_cast<double>(input) / std::clamp(speed, kMinSpeed, kMaxSpeed)));
}

void TimeStretcher::Process(std::span<const float> interleaved, std::vector<float>& out) {
    if (finished_) return;
    const size_t ch = static_cast<size_t>(channels_);
    size_t frames = interleaved.size() / ch;
    size_t at = 0;
    while (frames > 0) {
        // Never more than the engine asks for at once, so its buffers stay as they were sized.
        const size_t n = std::min(frames, std::max<size_t>(engine_->rb.getSamplesRequired(), 256));
        for (size_t c = 0; c < ch; ++c) {
            auto& plane = engine_->planes[c];
            plane.resize(n);
            for (size_t i = 0; i < n; ++i) plane[i] = interleaved[(at + i) * ch + c];
            engine_->in[c] = plane.data();
        }
        engine_->rb.process(engine_->in.data(), n, false);
        in_ += n;
        at += n;
        frames -= n;
        Drain(out, false);
    }
}

void TimeStretcher::Drain(std::vector<float>& out, bool final) {
    const size_t ch = static_cast<size_t>(channels_);
    const size_t wanted = OutputFrames(in_, speed_);
    for (;;) {
        const int available = engine_->rb.available();
        if (available <= 0) break;
        const size_t n = static_cast<size_t>(available);
        std::vector<std::vector<float>> planes(ch, std::vector<float>(n));
        for (size_t c = 0; c < ch; ++c) engine_->out[c] = planes[c].data();
        const size_t got = engine_->rb.retrieve(engine_->out.data(), n);
        size_t from = std::min(got, toDrop_);
        toDrop_ -= from;
        // Past the frames the input accounts for (the engine's tail after the end): dropped.
        size_t keep = got - from;
        if (final) keep = std::min(keep, wanted > out_ ? wanted - out_ : 0);
        for (size_t i = from; i < from + keep; ++i)
            for (size_t c = 0; c < ch; ++c) out.push_back(planes[c][i]);
        out_ += keep;
    }
}

void TimeStretcher::Finish(std::vector<float>& out) {
    if (finished_) return;
    finished_ = true;
    const size_t ch = static_cast<size_t>(channels_);
    std::vector<float*> none(ch, nullptr);
    // The engine's own end, then as much silence as it needs to hand out the last of the input.
    engine_->rb.process(engine_->in.data(), 0, true);
    Drain(out, true);
    const size_t wanted = OutputFrames(in_, speed_);
    if (out_ < wanted) {
        out.insert(out.end(), (wanted - out_) * ch, 0.f);
        out_ = wanted;
    }
}

std::shared_ptr<AudioClip> TimeStretcher::Stretch(const AudioClip& clip, double speed, size_t block) {
    TimeStretcher s(clip.frequency(), clip.channels(), speed);
    std::vector<float> out;
    out.reserve(OutputFrames(static_cast<size_t>(clip.samples()), speed) *
                static_cast<size_t>(clip.channels()));
    const std::span<const float> data = clip.data();
    const size_t step = std::max<size_t>(1, block) * static_cast<size_t>(clip.channels());
    for (size_t at = 0; at < data.size(); at += step)
        s.Process(data.subspan(at, std::min(step, data.size() - at)), out);
    s.Finish(out);
    return AudioClip::FromPcm(clip.name(), out, clip.channels(), clip.frequency());
}

}  // namespace engine
