// The session's timing rules at fixed 60 Hz steps: the spawn lead, one spawn per frame, the end
// of the song, death and the relive rewind, backdrops, combo and gold.
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Renderers.h"
#include "game/play/GunMaterialColor.h"
#include "game/play/GunMaterialColorManager.h"
#include "game/play/GunPlaySession.h"
#include "game/table/GunSongTable.h"
#include "tests/game/play/PlayFixture.h"
#include "tests/support/AudioFixtures.h"

using namespace play_test;
using testing_support::StepFrames;
using testing_support::StepSeconds;
using State = GunGameScene::eGameState;

namespace {

// Each test runs a play frame by frame against a hand-made beat map and checks what the scene does
// at known clock times. Saved settings, tables and the audio device are set first, then Begin
// builds the play into scene_, TapStart sets the clock going, and the Step helpers advance it.
// Tests about gold, combo, backdrops or colour skip the start and use the scene as Begin leaves
// it. Tests that loop over several plays leave each one with GameExit and step a frame before the
// next Begin. GunGameScene::lastPlay is static, so a play's outcome can still be read once its
// scene is gone.
class SessionTest : public PlayTest {};

TEST_F(SessionTest, EntriesSpawnThreeAndAHalfSecondsAheadOnePerFrame) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 2.0f), Entry(2, eBlockType::Gold, 4.0f),
                                 Entry(3, eBlockType::Gold, 5.0f), Entry(4, eBlockType::Gold, 5.0f)};
    Begin(1, map);
    // Init spawns what is within the lead at clock 0; the entry at 4 s waits.
    EXPECT_TRUE(OnRoad(1));
    EXPECT_FALSE(OnRoad(2));
    TapStart();
    // The 4 s entry is due at 4 - 3.5 = 0.5. The check comes before the step, so the frame that
    // crosses 0.5 leaves the loop unchecked, and the line after the loop demands the entry on that
    // very frame.
    while (scene_->musicPlayTime < 0.5f) {
        EXPECT_FALSE(OnRoad(2)) << "spawned at clock " << scene_->musicPlayTime;
        StepFrames(1);
    }
    EXPECT_TRUE(OnRoad(2)) << "the first frame at 0.5 s spawns the 4 s entry";
    StepToClock(1.5f);
    // Two entries at the same time come on consecutive frames, never together.
    EXPECT_TRUE(OnRoad(3));
    while (!OnRoad(4)) StepFrames(1);
    EXPECT_TRUE(OnRoad(3));
    const float clockAtFourth = scene_->musicPlayTime;
    EXPECT_GE(clockAtFourth, 1.5f);
    // Both 5 s entries are due at 1.5. The first frame at or past 1.5 takes one of them and the
    // next frame the other, so the fourth arrives less than two frames late; the extra half frame
    // leaves room for rounding.
    EXPECT_LT(clockAtFourth, 1.5f + 2.5f / 60.f);
}

TEST_F(SessionTest, SongEndsOneSecondAfterTheLastEntryAndPauseIsRefusedInTheFinalSecond) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 1.0f), Entry(2, eBlockType::Gold, 60.0f)};
    Begin(1, map);
    TapStart();
    StepToClock(59.9f);
    EXPECT_TRUE(Hud()->mIsCanControl);
    StepToClock(60.0f);
    EXPECT_FALSE(Hud()->mIsCanControl) << "the pause button stops working at the last entry";
    // The tap itself has to succeed, or the unchanged state and time scale below would only show
    // that the button was not found.
    ASSERT_TRUE(testing_support::Tap("Canvas/SafeArea/GunGameUILayer/topObj/btn_pause"));
    EXPECT_EQ(scene_->gameState, State::Gaming);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    // The end is due at 60 + 1 = 61, so at 60.95 the play must still be running.
    StepToClock(60.95f);
    EXPECT_EQ(scene_->gameState, State::Gaming);
    testing_support::StepUntil([&] { return scene_->gameState == State::End; }, 1);
    EXPECT_GE(scene_->musicPlayTime, 61.f);
    EXPECT_TRUE(scene_->session.GameEnd);
    // The result screen opens a second later, after the play's objects are gone.
    StepSeconds(0.9f);
    EXPECT_FALSE(LayerOpen(GunConsts::Layer::GameOverLayer));
    StepSeconds(0.2f);
    EXPECT_TRUE(LayerOpen(GunConsts::Layer::GameOverLayer));
    EXPECT_FALSE(GunGameScene::instance);
    EXPECT_TRUE(GunGameScene::lastPlay.finished);
    EXPECT_EQ(GunGameScene::lastPlay.songId, 1);
}

TEST_F(SessionTest, ReliveRewindsThreeSecondsOrToTheStart) {
    // A real song underneath, so the music's position is rewound with the clock.
    const auto song = testing_support::RenderScoreCached(testing_support::ShortScore(16));
    auto clip = LoadClip(song.mp3);
    ASSERT_TRUE(clip);
    struct Case {
        float dieTime, rewind;
    };
    // The rewind is the death time less three seconds, floored at zero: 2.2 - 3 is negative and
    // gives 0, while 10 - 3 gives 7. The only entry, at 14 s, keeps the song from ending before
    // either death.
    for (Case c : {Case{2.2f, 0.f}, Case{10.f, 7.f}}) {
        SCOPED_TRACE(c.dieTime);
        std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 14.0f)};
        GunGameData::GameSceneEnterCnt(5);  // the second play of a day opens on the skin panel
        Begin(1, map);
        auto* music = GunAudioScript::getAudioScript()->m_musicPlayer;
        music->SetClip(clip);
        TapStart();
        StepToClock(c.dieTime);
        scene_->GameDie(false, c.dieTime);
        EXPECT_EQ(scene_->gameState, State::Die);
        // The relive layer is due two seconds after the death: still closed at 1.9 s, open at 2.1
        // s, and the music stops in the same interval.
        StepSeconds(1.9f);
        EXPECT_FALSE(LayerOpen(GunConsts::Layer::GameReliveLayer));
        EXPECT_TRUE(music->isPlaying()) << "the music plays on while the play dies";
        StepSeconds(0.2f);
        EXPECT_TRUE(LayerOpen(GunConsts::Layer::GameReliveLayer));
        EXPECT_FALSE(music->isPlaying());
        // What the relive layer does when the player accepts.
        engine::Destroy(engine::GameObject::Find("Canvas_High/GameReliveLayer"));
        scene_->Relive();
        EXPECT_FLOAT_EQ(scene_->musicPlayTime, c.rewind);
        EXPECT_NEAR(music->time(), c.rewind, 1e-3);
        // The lead-in holds the rewound play and its music for three seconds of wall time.
        EXPECT_EQ(scene_->gameState, State::Pause);
        testing_support::StepWallSeconds(2.9f);
        EXPECT_EQ(scene_->gameState, State::Pause);
        EXPECT_FLOAT_EQ(scene_->musicPlayTime, c.rewind);
        EXPECT_FALSE(music->isPlaying());
        // 2.9 + 0.15 = 3.05 s takes the play just past the three-second hold.
        testing_support::StepWallSeconds(0.15f);
        EXPECT_EQ(scene_->gameState, State::Gaming);
        EXPECT_TRUE(music->isPlaying());
        EXPECT_FALSE(Hud()->mIsCanControl);
        // Half a second plus three frames of margin.
        StepSeconds(0.55f);
        EXPECT_TRUE(Hud()->mIsCanControl) << "the pause button returns half a second into the play";
        scene_->GameExit(GunConsts::Layer::GunMainLayer);
        StepFrames(1);
    }
}

// A sound card whose listener hears `lag` frames behind the mix (what the device reports),
// mixed in step with the frames as the null device does, but not the null device: the play
// steers toward it.
class LaggingDevice final : public engine::AudioDevice {
public:
    explicit LaggingDevice(int64_t lag) : lag_(lag) {}
    std::string name() const override { return "lagging"; }
    // The hook captures this, so Stop has to remove it before the device is destroyed. HeardFrame
    // also relies on the pointer stored here and must not be called before Start.
    void Start(engine::AudioSystem& system) override {
        system_ = &system;
        hook_ = engine::Engine::Instance().AddHook(engine::FrameStage::AudioClock, "lagging", [this] {
            // A frame's time rarely has to come to a whole number of samples, so the fraction is
            // carried over. At 735.25 a frame, three frames mix 735 and the fourth mixes 736;
            // without the carry the mix would slowly fall behind the frames.
            const double exact = engine::Time::unscaledDeltaTime() * engine::AudioSystem::kRate + carry_;
            const auto frames = static_cast<int>(exact);
            carry_ = exact - frames;
            // Two floats per audio frame, one for each stereo channel. A step of zero time gives
            // zero frames, and Mix is then skipped.
            buffer_.resize(static_cast<size_t>(frames) * 2);
            if (frames > 0) system_->Mix(buffer_.data(), frames);
        });
    }
    void Stop() override { engine::Engine::Instance().RemoveHook(hook_); }
    // Clamped because nothing has been heard until the mix is further along than the lag: with a
    // lag of 2048, 1000 mixed frames give 0 and 3000 give 952.
    int64_t HeardFrame() const override { return std::max<int64_t>(0, system_->dspFrames() - lag_); }

private:
    engine::AudioSystem* system_ = nullptr;
    int64_t lag_;
    int hook_ = 0;
    double carry_ = 0;
    std::vector<float> buffer_;
};

// On a real device the clock follows the song as the player hears it: the device's heard
// position (its own latency taken off), later again by the player's audio offset.
TEST_F(SessionTest, OnARealDeviceTheClockFollowsTheHeardSongLaterByThePlayersOffset) {
    struct Case {
        int offsetMs;
    };
    for (Case c : {Case{0}, Case{30}, Case{-40}}) {
        SCOPED_TRACE(c.offsetMs);
        engine::AudioSystem::Instance().SetDevice(std::make_unique<LaggingDevice>(2048));
        GunGameData::AudioOffsetMs(c.offsetMs);
        GunGameData::GameSceneEnterCnt(5);
        std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 20.0f)};
        Begin(1, map);
        auto* music = GunAudioScript::getAudioScript()->m_musicPlayer;
        // Thirty seconds of stereo silence, well beyond the five seconds played. Only positions
        // are compared, so the content does not matter.
        music->SetClip(engine::AudioClip::FromPcm("song", std::vector<float>(44100 * 2 * 30, 0.f), 2, 44100));
        TapStart();
        StepToClock(5);
        // What the next frame's Update reads (this device mixes at the end of each frame).
        const double heard = music->heardTime();
        EXPECT_NEAR(heard, music->time() - 2048.0 / 44100, 1e-3) << "the device's latency is taken off";
        StepFrames(1);
        // A positive offset puts the clock behind the heard song: 30 ms at a heard 5.000 gives
        // 4.970, and -40 ms gives 5.040. The 2 ms tolerance is far below a 16.7 ms frame, so heard
        // must be taken before the step.
        EXPECT_NEAR(scene_->musicPlayTime, heard - c.offsetMs / 1000.0, 0.002);
        scene_->GameExit(GunConsts::Layer::GunMainLayer);
        StepFrames(1);
        // Takes the lagging device out before the next case or test. The checks above are EXPECTs,
        // which do not return on failure, so this line is still reached.
        engine::AudioSystem::Instance().SetDevice(nullptr);
    }
}

TEST_F(SessionTest, BackdropsCycleThroughFiveOverSixPlays) {
    // Set once, outside the loop, so that the first play has a known backdrop and each later one
    // moves on from the play before it.
    GunGameData::SceneId(1);
    std::vector<std::string> seen;
    for (int play = 0; play < 6; ++play) {
        std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 10.0f)};
        Begin(1, map);
        ASSERT_TRUE(scene_->bgObj);
        seen.push_back(scene_->bgObj->name());
        EXPECT_TRUE(scene_->bgObj->transform()->Find("blink")) << "each backdrop flashes through its child";
        scene_->GameExit(GunConsts::Layer::GunMainLayer);
        StepFrames(1);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"bg1", "bg2", "bg3", "bg4", "bg5", "bg1"}));
}

// The road's picture spans the road across and the view along, and the backdrop's wash flows
// from its own shade toward the scene colour (by its mix) rather than jumping there.
TEST_F(SessionTest, TheRoadSpansTheViewAndTheBackdropFlowsTowardTheSceneColour) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 10.0f)};
    Begin(1, map);
    auto* grid = engine::GameObject::Find("Scene1/CameraRig/Grid")->GetComponent<engine::SpriteRenderer>();
    ASSERT_TRUE(grid && grid->sprite);
    const engine::Vec3 scale = grid->transform()->lossyScale();
    // roadWidth and orthographicSize both measure from the middle to an edge, hence the doubling.
    EXPECT_NEAR(grid->sprite->size().x / 100 * scale.x, 2 * scene_->roadWidth, 1e-3);
    EXPECT_NEAR(grid->sprite->size().y / 100 * scale.y, 2 * scene_->mCamera->orthographicSize, 1e-3);

    ASSERT_TRUE(scene_->bgObj);
    auto* fluid = scene_->bgObj->GetComponent<GunFluidTarget>();
    auto* wash =
        scene_->bgObj->transform()->Find("fluid")->gameObject()->GetComponent<engine::SpriteRenderer>();
    ASSERT_TRUE(fluid && wash);
    // Read before the colour is set, since the wash itself changes as it flows; the expectations
    // below are all relative to this starting shade.
    const engine::Color shade = wash->color;
    const engine::Color target = engine::Color::Bytes(255, 0, 0);
    GunMaterialColorManager::SetColor(target);
    StepFrames(1);
    // The limit is half of the way to the final red. With a shade of 0.2 and a mix of 0.5 the red
    // ends at 0.6 and must stay under 0.4 after one frame.
    EXPECT_LT(wash->color.r, shade.r + 0.5f * fluid->mix * (1 - shade.r)) << "no jump in one frame";
    StepSeconds(4);
    EXPECT_NEAR(wash->color.r, shade.r + fluid->mix * (1 - shade.r), 0.01);
    // The target has no green, so only the shade's unmixed share remains: 0.2 at a mix of 0.5
    // settles at 0.1.
    EXPECT_NEAR(wash->color.g, shade.g * (1 - fluid->mix), 0.01);
}

TEST_F(SessionTest, AGoodHitBreaksThePerfectRun) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 10.0f)};
    Begin(1, map);
    struct Step {
        int level, combo;
    };
    // Level 2 adds one to the run, while levels 1 and 0 both reset it to zero. The best run stays
    // at 5 after the resets, and all eight hits pay 100, even the one of level 0.
    for (Step s :
         {Step{2, 1}, Step{2, 2}, Step{2, 3}, Step{2, 4}, Step{2, 5}, Step{1, 0}, Step{2, 1}, Step{0, 0}}) {
        scene_->AddGold(s.level);
        EXPECT_EQ(scene_->comboCount, s.combo) << "after a hit of level " << s.level;
    }
    EXPECT_EQ(scene_->maxCombo, 5);
    EXPECT_EQ(scene_->goldCount, 8 * 100) << "gold per hit does not depend on the judgement";
}

// One combination of best gun level and worn charm (empty for none), with the gold a single hit
// should pay. The unlocked flag concerns charm 8001 only.
struct GoldCase {
    int gunLv;
    const char* charm;
    bool unlocked;
    int64_t gold;
};

// The best gun record is read once per process, so each case runs in its own.
class GoldPerHit : public SessionTest, public testing::WithParamInterface<GoldCase> {};

TEST_P(GoldPerHit, IsTheBestGunsBuffTimesTheWornCharmsBuff) {
    const GoldCase c = GetParam();
    // The tables give level 2 a buff of 1.5 and charm 8001 a buff of 1.2, so a hit worth 100 pays
    // 100 * 1.5 * 1.2 = 180. They have to be in place before Begin.
    testing_support::PutTable("gunTable",
                              "lv\tcost\tcoinBuff\tsizeBuff\ttocalCost\tskinId\tcolor\n"
                              "1\t50\t1.0\t1.0\t100\t6006_handgun1\t1\n"
                              "2\t90\t1.5\t1.0\t300\t6007_handgun2\t1\n");
    testing_support::PutTable(
        "charmTable", "id\tcolor\tcoinBuff\tdes\n8001\t1\t1.2\tcharm_des_1\n8002\t2\t1.3\tcharm_des_2\n");
    GunGameData::CurMaxGunLv(c.gunLv);
    GunGameData::CharmSkinId(c.charm);
    // A charm that is worn but not unlocked adds nothing: gun 2 with 8001 locked pays 150, not
    // 180.
    if (c.unlocked) GunGameData::UnlockCharm(8001);
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 10.0f)};
    Begin(1, map);
    scene_->AddGold(2);
    EXPECT_EQ(scene_->LastAddGold(), c.gold);
    scene_->AddGold(1);
    EXPECT_EQ(scene_->goldCount, 2 * c.gold);
}

INSTANTIATE_TEST_SUITE_P(Buffs, GoldPerHit,
                         testing::Values(GoldCase{1, "", false, 100}, GoldCase{2, "8001", true, 180},
                                         GoldCase{2, "8001", false, 150}, GoldCase{1, "8001", true, 120}),
                         [](const testing::TestParamInfo<GoldCase>& info) {
                             // Test names must be unique and made of letters and digits, so an
                             // empty charm becomes None, as in Gun1CharmNoneLocked.
                             return "Gun" + std::to_string(info.param.gunLv) + "Charm" +
                                    (info.param.charm[0] ? std::string(info.param.charm) : "None") +
                                    (info.param.unlocked ? "Owned" : "Locked");
                         });

TEST_F(SessionTest, AnEmptyBeatMapNeverStarts) {
    std::vector<NodeData> map;
    Begin(1, map);
    ASSERT_NE(scene_, nullptr);
    // GameStart is called directly to see its refusal, and the scene must still exist and stay in
    // WaitStart afterwards.
    EXPECT_FALSE(scene_->GameStart());
    EXPECT_EQ(scene_->gameState, State::WaitStart);
    StepFrames(5);
    EXPECT_TRUE(scene_->CurShowBlocks().empty());
}

TEST_F(SessionTest, GameOverAndGameExitActOnceWhicheverComesFirst) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 10.0f)};
    Begin(1, map);
    TapStart();
    scene_->GameExit(GunConsts::Layer::GunMainLayer);
    EXPECT_FALSE(GunGameScene::lastPlay.session.GameEnd);
    // No frame is stepped between the two calls, so GameOver reaches the scene that has just been
    // left.
    scene_->GameOver();
    EXPECT_FALSE(GunGameScene::lastPlay.session.GameEnd)
        << "a later natural end must not rewrite an abandoned play";
    // Longer than the one second after which a finished play opens its result screen, so a screen
    // still on its way would show up here.
    StepSeconds(1.5f);
    EXPECT_FALSE(LayerOpen(GunConsts::Layer::GameOverLayer));
    EXPECT_FALSE(GunGameScene::lastPlay.finished);
}

TEST_F(SessionTest, ASecondDeathInTheSameMomentIsIgnored) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 20.0f)};
    Begin(1, map);
    TapStart();
    StepToClock(5);
    scene_->GameDie(false, 5);
    // The earlier time makes the two deaths distinguishable: the rewind below lands on 5 - 3 = 2,
    // where an accepted second death would give 1.
    scene_->GameDie(false, 4);
    EXPECT_FLOAT_EQ(scene_->DieTime(), 5);
    StepSeconds(2.1f);
    scene_->Relive();
    EXPECT_FLOAT_EQ(scene_->musicPlayTime, 2);
}

TEST_F(SessionTest, TheClockAndBlocksStandStillOutsideThePlayingState) {
    // At 3 s the entry is inside the 3.5 s lead, so its block is on the road from the beginning
    // and can be inspected during the hold.
    std::vector<NodeData> map = {Entry(1, eBlockType::Normal, 3.0f, 0.0f)};
    Begin(1, map);
    StepSeconds(5);
    EXPECT_FLOAT_EQ(scene_->musicPlayTime, 0) << "before the start";
    TapStart();
    StepToClock(1);
    const float t = scene_->musicPlayTime;
    scene_->gameState = State::Guide;
    // Five more seconds from a clock of about 1 would carry a running play past the entry at 3 s,
    // so an untouched block shows that the hold stopped the judging.
    StepSeconds(5);
    EXPECT_FLOAT_EQ(scene_->musicPlayTime, t);
    EXPECT_EQ(Block(1)->state, eBlockState::eInit) << "nothing is judged during a hold";
}

TEST_F(SessionTest, TheTutorialsFirstPlayStartsOnTheFirstColourAndGetsFreeRelives) {
    // Both saved flags are set before Begin, so the play is built as the tutorial's first.
    // FreeReliveCnt is static and belongs to no single session object.
    GunGameData::IsGuide(1);
    GunGameData::SetInt("isFirstEnter", 1);
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 10.0f)};
    Begin(GunSongTable::GuideSongId, map);
    EXPECT_EQ(scene_->GetCurColorIndex(), 0);
    EXPECT_EQ(GunPlaySession::FreeReliveCnt, 3);
    EXPECT_TRUE(LayerOpen(GunConsts::Layer::GuideLayer));
}

}  // namespace
