// The time-stretcher at practice speeds: whatever the blocks, exactly round(input / speed) frames
// come out; a tone keeps its pitch; and a click lands at its moment divided by the speed, so the
// stretched music and a clock running at that speed agree.
#include "engine/audio/stretch/TimeStretcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace {

constexpr int kRate = 44100;

std::vector<float> Tone(double hz, double seconds, int channels = 2) {
    const size_t n = static_cast<size_t>(seconds * kRate);
    std::vector<float> out(n * channels);
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] =
                0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / kRate));
    return out;
}

std::vector<float> Stretch(const std::vector<float>& in, double speed, size_t block, int channels = 2) {
    engine::TimeStretcher s(kRate, channels, speed);
    std::vector<float> out;
    const size_t step = block * channels;
    for (size_t at = 0; at < in.size(); at += step)
        s.Process(std::span<const float>(in).subspan(at, std::min(step, in.size() - at)), out);
    s.Finish(out);
    return out;
}

// The strongest frequency of the left channel between `from` and `to` seconds, by the zero
// crossings of a steady tone.
double Pitch(const std::vector<float>& frames, double from, double to, int channels = 2) {
    const size_t a = static_cast<size_t>(from * kRate), b = static_cast<size_t>(to * kRate);
    int crossings = 0;
    for (size_t i = a + 1; i < b; ++i)
        crossings += (frames[(i - 1) * channels] < 0) != (frames[i * channels] < 0);
    return crossings / 2.0 / (to - from);
}

TEST(TimeStretcherTest, ExactlyTheStretchedLengthComesOutWhateverTheBlocks) {
    for (double speed : {0.5, 0.75, 0.9, 1.0})
        for (size_t block : {333u, 1024u, 4096u})
            for (double seconds : {0.3, 1.7}) {
                SCOPED_TRACE(::testing::Message()
                             << speed << "x in blocks of " << block << ", " << seconds << " s");
                const std::vector<float> in = Tone(440, seconds);
                const std::vector<float> out = Stretch(in, speed, block);
                EXPECT_EQ(out.size() / 2, engine::TimeStretcher::OutputFrames(in.size() / 2, speed));
            }
    EXPECT_EQ(engine::TimeStretcher::OutputFrames(44100, 0.3), 88200u) << "clamped to half speed";
}

TEST(TimeStretcherTest, AToneKeepsItsPitchAtEverySpeed) {
    const std::vector<float> in = Tone(440, 2);
    for (double speed : {0.5, 0.75, 1.0}) {
        SCOPED_TRACE(speed);
        const std::vector<float> out = Stretch(in, speed, 4096);
        const double seconds = 2 / speed;
        EXPECT_NEAR(Pitch(out, 0.3 * seconds, 0.7 * seconds), 440, 4);
    }
}

// A click a second into silence: stretched, it sounds at 1 / speed seconds, within a few
// milliseconds (the stretcher spreads a transient over its window).
TEST(TimeStretcherTest, AClickLandsAtItsMomentOverTheSpeed) {
    std::vector<float> in(static_cast<size_t>(3 * kRate) * 2, 0.f);
    for (size_t i = 0; i < 200; ++i)
        for (int c = 0; c < 2; ++c)
            in[(kRate + i) * 2 + c] =
                0.8f * static_cast<float>(std::sin(2 * std::numbers::pi * 2000.0 * i / kRate));
    for (double speed : {0.5, 0.75, 1.0}) {
        SCOPED_TRACE(speed);
        const std::vector<float> out = Stretch(in, speed, 1024);
        size_t loudest = 0;
        for (size_t i = 0; i < out.size() / 2; ++i)
            if (std::fabs(out[i * 2]) > std::fabs(out[loudest * 2])) loudest = i;
        const double at = static_cast<double>(loudest) / kRate;
        EXPECT_NEAR(at, 1.0 / speed, 0.012);
    }
}

TEST(TimeStretcherTest, AClipStretchedWholeIsAClipOfTheStretchedLength) {
    const std::vector<float> in = Tone(330, 1.5);
    auto clip = engine::AudioClip::FromPcm("tone", in, 2, kRate);
    ASSERT_TRUE(clip);
    auto slow = engine::TimeStretcher::Stretch(*clip, 0.75);
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->samples(),
              static_cast<int64_t>(engine::TimeStretcher::OutputFrames(clip->samples(), 0.75)));
    EXPECT_NEAR(Pitch({slow->data().begin(), slow->data().end()}, 0.5, 1.5), 330, 4);
}

}  // namespace
