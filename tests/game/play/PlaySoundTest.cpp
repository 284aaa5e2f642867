// What a play sounds like, taken from the mixer's own output: every hit's gun shot is heard, at
// the level of the shot's clip times the call's 0.7 times the effects volume the player set, and
// nothing sounds between the shots.
#include <cmath>
#include <span>

#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "game/play/GunPlaySession.h"
#include "tests/game/play/PlayFixture.h"

using namespace play_test;

namespace {

constexpr int kRate = engine::AudioSystem::kRate;

double Rms(std::span<const float> pcm, size_t fromFrame, size_t frames) {
    const size_t a = fromFrame * 2, b = std::min(pcm.size(), (fromFrame + frames) * 2);
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += static_cast<double>(pcm[i]) * pcm[i];
    return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0;
}

class PlaySoundTest : public PlayTest, public testing::WithParamInterface<float> {};

TEST_P(PlaySoundTest, EveryHitsShotReachesTheMixerAtTheEffectsVolume) {
    const float volume = GetParam();
    auto* device = dynamic_cast<engine::NullAudioDevice*>(&engine::AudioSystem::Instance().device());
    ASSERT_NE(device, nullptr);
    GunAudioScript* audio = GunAudioScript::getAudioScript();
    audio->setMusicVolume(0);
    audio->setSoundVolume(volume);
    // Star blocks carry no diamond and make no sound of their own: a hit is only its shot.
    std::vector<NodeData> map = {Entry(1, eBlockType::Star, 1.5f), Entry(2, eBlockType::Star, 2.5f),
                                 Entry(3, eBlockType::Star, 3.5f), Entry(4, eBlockType::Gold, 6.f, 0.f)};
    Begin(2, map);
    TapStart();
    PlaceMark(0);
    // The capture starts at the clock's moment now: song moment t is about frame (t − c0) × rate.
    const float c0 = scene_->musicPlayTime;
    std::vector<float> mixed;
    device->SetCapture(&mixed);
    StepToClock(4.5f);
    device->SetCapture(nullptr);
    ASSERT_EQ(scene_->session.PerfectCnt, 3);

    auto shot = engine::Resources::Load<engine::AudioClip>("Audios/gunSound/" + Gun()->skinId());
    ASSERT_TRUE(shot);
    // The mixer ramps a new sound in over its first block; from the second on it is the clip.
    const size_t skip = 2048, span = kRate / 10;
    const double clipLevel = Rms(shot->data(), skip, span) * 0.7 * volume;
    for (float hit : {1.5f, 2.5f, 3.5f}) {
        SCOPED_TRACE(hit);
        const auto at = static_cast<size_t>((hit - c0) * kRate);
        size_t onset = at - kRate / 10;
        while (onset < at + kRate / 10 && std::fabs(mixed[onset * 2]) < 1e-4f) ++onset;
        EXPECT_LT(Rms(mixed, at - kRate / 2, kRate / 3), 1e-5) << "silence before the shot";
        if (volume == 0) {
            EXPECT_LT(Rms(mixed, at - kRate / 10, kRate / 5), 1e-5) << "the shot is muted";
            continue;
        }
        EXPECT_LT(onset, at + kRate / 20) << "the shot starts within a few frames of the hit";
        EXPECT_NEAR(Rms(mixed, onset + skip, span), clipLevel, clipLevel * 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, PlaySoundTest, testing::Values(1.f, 0.5f, 0.f), [](const auto& info) {
    return "Volume" + std::to_string(static_cast<int>(info.param * 100));
});

}  // namespace
