// The HUD of a play: hearts and the death they cause, star progress, floating gold labels reused
// in order, judgement labels with the combo, keys, pause, and the ready panel's buttons.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Text.h"
#include "game/language/GunLanguagesTable.h"
#include "game/play/GunPlaySession.h"
#include "game/ui/GunBackKey.h"
#include "game/ui/GunCommonUtil.h"
#include "game/ui/GunQuitLayer.h"
#include "tests/game/play/PlayFixture.h"
#include "tests/support/AudioFixtures.h"

using namespace play_test;
using testing_support::StepFrames;
using testing_support::StepSeconds;
using State = GunGameScene::eGameState;

namespace {

// HudTest adds only a suite name to PlayTest. Each test sets its table rows and profile values
// first and then calls Begin, so that the hearts, key slots and opening panel already reflect them
// when Begin returns.
class HudTest : public PlayTest {};

// Entries at x = 1 are out of reach of a mark at -3, so each of the first three costs a heart. The
// gold entry at 30 s keeps the map from running out before the death.
TEST_F(HudTest, TheLastHeartLostEndsThePlayAtTheMissedEntrysTime) {
    // Song 6 has 3 hearts.
    std::vector<NodeData> map = {Entry(1, eBlockType::Normal, 2.f, 1.f),
                                 Entry(2, eBlockType::Normal, 3.f, 1.f),
                                 Entry(3, eBlockType::Normal, 4.5f, 1.f), Entry(4, eBlockType::Gold, 30.f)};
    Begin(6, map);
    ASSERT_EQ(Hud()->curHp, 3);
    EXPECT_EQ(Hud()->hpItems.size(), 3u);
    TapStart();
    PlaceMark(-3);
    // By 3.5 s the entries at 2 s and 3 s are missed and the one at 4.5 s is still to come: 3 - 2
    // = 1 heart. Hearts go out from the highest index down, so item 0 is the last one lit.
    StepToClock(3.5f);
    EXPECT_EQ(Hud()->curHp, 1);
    EXPECT_EQ(Hud()->hpItems[2]->sprite->name, "yxn_icn_ax2");
    EXPECT_EQ(Hud()->hpItems[1]->sprite->name, "yxn_icn_ax2");
    EXPECT_EQ(Hud()->hpItems[0]->sprite->name, "yxn_icn_ax1");
    EXPECT_EQ(scene_->gameState, State::Gaming);
    // The clock stands still once the play dies, so wait for the death itself.
    testing_support::StepUntil([&] { return scene_->gameState == State::Die; }, 2);
    EXPECT_EQ(Hud()->curHp, 0);
    EXPECT_EQ(scene_->gameState, State::Die);
    EXPECT_FLOAT_EQ(scene_->DieTime(), 4.5f) << "the death is placed at the missed entry's time";
    EXPECT_FALSE(Hud()->mIsCanControl);
    // Adding a heart works from zero as well, and it refills from the lowest index, the reverse of
    // the order in which hearts are lost.
    Hud()->AddHp();
    EXPECT_EQ(Hud()->curHp, 1);
    EXPECT_EQ(Hud()->hpItems[0]->sprite->name, "yxn_icn_ax1");
}

TEST_F(HudTest, MoreHeartsThanTheTemplateHoldsAreCappedToItsImages) {
    // Song 1 gets 50 hearts here, and the table must be replaced before Begin sets up the HUD. The
    // expected count is read from the template's own children, so the test still holds if heart
    // images are added or removed.
    testing_support::PutTable("songTable",
                              "id\tname\tconfigNote\tspeed\thp\tdiamond\tbpm\n"
                              "1\tOne\t1\t6\t50\t3\t120\n2\tTwo\t2\t6\t3\t3\t120\n");
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 30.f)};
    Begin(1, map);
    EXPECT_EQ(Hud()->curHp, Hud()->hpRoot->childCount());
}

TEST_F(HudTest, StarProgressRunsOnTimeTowardTheNextStarAndJumpsInThirds) {
    const std::map<int, float> stars = {{1, 10.f}, {2, 20.f}, {3, 30.f}};
    struct Case {
        int taken;
        float clock, p;
    };
    // Up to the last star's time, p = (taken + share of the time between the previous star and the
    // next) / 3. One star at 15 s gives (1 + 5/10) / 3 = 0.5, two at 25 s give (2 + 5/10) / 3 =
    // 5/6. With none taken the run starts at 0 s, so 5 s gives 1/6. Past the last star's time the
    // bar is full however few were taken, as at 40 s with none.
    for (Case c : {Case{0, 5, 1.f / 6}, Case{1, 15, 0.5f}, Case{1, 10, 1.f / 3}, Case{2, 25, 5.f / 6},
                   Case{3, 31, 1}, Case{0, 40, 1}, Case{1, 35, 1}}) {
        EXPECT_NEAR(GunGameUILayer::StarProgress(stars, c.taken, c.clock), c.p, 1e-4)
            << c.taken << " stars at " << c.clock;
    }
    EXPECT_EQ(GunGameUILayer::StarProgress({{1, 10.f}, {2, 20.f}}, 0, 5), 0)
        << "fewer than three stars show nothing";
}

TEST_F(HudTest, TheBarFollowsThePlayAndTheProfileKeepsItsProgress) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Star, 10.f, 0.5f),
                                 Entry(2, eBlockType::Star, 20.f, 0.5f),
                                 Entry(3, eBlockType::Star, 30.f, 0.5f), Entry(4, eBlockType::Gold, 40.f)};
    Begin(1, map);
    EXPECT_EQ(Hud()->_processStarTimeDic.size(), 3u);
    TapStart();
    PlaceMark(3);
    StepToClock(5);
    EXPECT_NEAR(scene_->session.GameProcess, 1.f / 6, 1e-3);
    EXPECT_NEAR(Hud()->progressTrans->sizeDelta().x, 328.f / 6 + 20, 0.5f);
    PlaceMark(0);
    StepToClock(15);
    EXPECT_EQ(scene_->session.GetGameStarCnt, 1);
    EXPECT_NEAR(scene_->session.GameProcess, 0.5f, 1e-3);
    EXPECT_TRUE(Hud()->progress_bg->transform()->Find("star1/on")->gameObject()->activeSelf());
    StepToClock(30.5f);
    EXPECT_EQ(scene_->session.GetGameStarCnt, 3);
    EXPECT_FLOAT_EQ(scene_->session.GameProcess, 1);
}

TEST_F(HudTest, FloatingGoldLabelsAreReusedInOrder) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 30.f)};
    Begin(1, map);
    TapStart();
    auto& labels = Hud()->list_addScore;
    // The loop below makes five hits, one more than there are labels, so that exactly one label
    // has to be reused. A different pool size would change which label that is.
    ASSERT_EQ(labels.size(), 4u);
    for (int hit = 0; hit < 5; ++hit) {
        scene_->AddGold(2);
        StepFrames(3);  // five hits well within the half second a label shows
    }
    for (auto* l : labels) EXPECT_TRUE(l->gameObject()->activeSelf());
    // A label shows the gain of its own hit, 100, while the gold text shows the running total of 5
    // x 100.
    EXPECT_EQ(labels[0]->text, "+100");
    EXPECT_EQ(Hud()->txt_Gold->text, GunCommonUtil::NumberFormat(500, 1));
    // The fifth hit found every label busy and restarted the first one: it is the freshest, still
    // nearest its start below the others' rising paths.
    EXPECT_NEAR(labels[0]->transform()->localPosition().y, -50, 5);
    // The fourth hit started label 3 three frames before label 0 was restarted, so label 3 has
    // climbed further.
    EXPECT_GT(labels[3]->transform()->localPosition().y, labels[0]->transform()->localPosition().y);
    StepSeconds(0.6f);
    for (auto* l : labels) EXPECT_FALSE(l->gameObject()->activeSelf()) << "each label hides after its flight";
}

TEST_F(HudTest, APerfectLabelShowsTheLocalisedWordAndTheCombo) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 30.f)};
    Begin(1, map);
    for (int i = 0; i < 7; ++i) scene_->AddGold(2);
    // The newest of the labels on the top canvas.
    engine::GameObject* label = nullptr;
    engine::GameObject* high = engine::GameObject::Find("Canvas_High");
    for (int i = 0; i < high->childCount(); ++i)
        if (high->child(i)->name() == "perfect_ui" && high->child(i)->activeSelf()) label = high->child(i);
    ASSERT_NE(label, nullptr) << "judgement labels go on the top canvas";
    auto* text = label->transform()->Find("hit_text")->gameObject()->GetComponent<engine::Text>();
    EXPECT_EQ(text->text, GunLanguagesTable::Instance()->Name("perfect") + " x7");
    EXPECT_EQ(scene_->session.PerfectCnt, 7);
    // Seven hits inside the labels' lifetime: one label stands, the newest, not seven drawn on
    // top of one another.
    auto showing = [high](const char* name) {
        int n = 0;
        for (int i = 0; i < high->childCount(); ++i)
            n += high->child(i)->name() == name && high->child(i)->activeSelf();
        return n;
    };
    EXPECT_EQ(showing("perfect_ui"), 1);
    scene_->AddGold(1);
    EXPECT_EQ(scene_->session.GoodCnt, 1);
    EXPECT_NE(engine::GameObject::Find("Canvas_High/good_ui"), nullptr);
    EXPECT_EQ(showing("perfect_ui"), 0) << "the good label takes the perfect one's place";
    StepSeconds(1);
    EXPECT_EQ(engine::GameObject::Find("Canvas_High/good_ui"), nullptr)
        << "labels return to their pool by themselves";
}

TEST_F(HudTest, TheKeyFliesToItsSlotOncePerPlay) {
    GunGameData::KeyCnt(1);
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 30.f)};
    Begin(1, map);
    ASSERT_EQ(Hud()->keyItems.size(), 3u);
    // One key in the profile lights the first of the three slots: ys2 is the image of a held key,
    // ys1 that of an empty slot.
    EXPECT_EQ(Hud()->keyItems[0]->sprite->name, "yxn_icn_ys2");
    EXPECT_EQ(Hud()->keyItems[1]->sprite->name, "yxn_icn_ys1");
    Hud()->AddKey();
    EXPECT_TRUE(scene_->mIsGetKey);
    // The count rises at once, but the slot's image changes only when the flying key lands about a
    // second later. The effect then shows for about another second, so each wait of 1.05 s ends
    // just past one stage.
    EXPECT_EQ(Hud()->keyCnt, 2);
    EXPECT_TRUE(Hud()->keyObj->activeSelf());
    StepSeconds(1.05f);
    EXPECT_FALSE(Hud()->keyObj->activeSelf());
    EXPECT_EQ(Hud()->keyItems[1]->sprite->name, "yxn_icn_ys2");
    EXPECT_TRUE(Hud()->keyEffect->activeSelf());
    StepSeconds(1.05f);
    EXPECT_FALSE(Hud()->keyEffect->activeSelf());
    // A second key in the same play is ignored: the count stays at 2 and nothing flies.
    Hud()->AddKey();
    EXPECT_EQ(Hud()->keyCnt, 2);
    EXPECT_FALSE(Hud()->keyObj->activeSelf());
    EXPECT_EQ(GunGameData::KeyCnt(), 1) << "the profile is credited by the result screen, not here";
}

TEST_F(HudTest, PauseStopsTimeAndTheGunAndGoingToTheBackgroundPauses) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 30.f)};
    Begin(1, map);
    TapStart();
    StepToClock(1);
    ASSERT_TRUE(testing_support::Tap("Canvas/SafeArea/GunGameUILayer/topObj/btn_pause"));
    EXPECT_EQ(scene_->gameState, State::Pause);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    EXPECT_FLOAT_EQ(Gun()->handAnimator->speed, 0);
    EXPECT_FALSE(Hud()->btn_pause->interactable);
    EXPECT_TRUE(LayerOpen(GunConsts::Layer::GunGamePauseLayer));
    // Frames keep being stepped while the time scale is 0, so an unchanged clock shows that the
    // play itself stands still.
    const float t = scene_->musicPlayTime;
    StepSeconds(1);
    EXPECT_FLOAT_EQ(scene_->musicPlayTime, t);

    // What the pause layer's resume does; then the same through the application going away.
    engine::Time::SetTimeScale(1);
    // Time scale, state and button are put back by hand, so the checks after the application pause
    // cannot pass on values left by the first pause.
    scene_->gameState = State::Gaming;
    Hud()->btn_pause->interactable = true;
    engine::Engine::Instance().SetApplicationPaused(true);
    StepFrames(1);
    EXPECT_EQ(scene_->gameState, State::Pause);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
}

TEST_F(HudTest, BackFromTheReadyPanelAbandonsThePlayForTheMainScreen) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 30.f)};
    Begin(1, map);
    EXPECT_EQ(Hud()->txt_diamond->text, "0/3");
    ASSERT_TRUE(testing_support::Tap("Canvas/SafeArea/GunGameUILayer/readyPanel/btn_back"));
    StepFrames(1);
    EXPECT_FALSE(GunGameScene::instance);
    EXPECT_FALSE(GunGameUILayer::s_instance);
    EXPECT_FALSE(GunGameScene::lastPlay.session.GameEnd);
    EXPECT_TRUE(LayerOpen(GunConsts::Layer::GunMainLayer));
}

// The back key in a play: before the start it first puts the skin panel away, then leaves as the
// back button does; while playing it pauses, and on the pause screen it resumes.
TEST_F(HudTest, TheBackKeyPausesAPlayAndResumesItFromThePauseScreen) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 30.f)};
    Begin(1, map);
    TapStart();
    StepToClock(1);
    ASSERT_TRUE(GunBackKey::Back());
    StepFrames(1);
    EXPECT_EQ(scene_->gameState, State::Pause);
    EXPECT_TRUE(LayerOpen(GunConsts::Layer::GunGamePauseLayer));
    EXPECT_FALSE(GunQuitLayer::s_instance) << "a play is paused, never quit";
    GunBackKey::Back();
    StepFrames(2);
    EXPECT_FALSE(LayerOpen(GunConsts::Layer::GunGamePauseLayer));
    // The play goes on after its 3-2-1 lead-in, which the back key does not cut short.
    EXPECT_TRUE(scene_->InLeadIn());
    // A press during the lead-in does not open the pause layer again. The wait is slightly longer
    // than the three counts.
    GunBackKey::Back();
    testing_support::StepWallSeconds(3.1f);
    EXPECT_EQ(scene_->gameState, State::Gaming);
    EXPECT_FALSE(LayerOpen(GunConsts::Layer::GunGamePauseLayer));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(HudTest, TheBackKeyBeforeTheStartClosesTheSkinPanelThenLeaves) {
    GunGameData::GameSceneEnterCnt(1);  // the second play opens on the skin panel
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 30.f)};
    Begin(1, map);
    ASSERT_TRUE(Hud()->_isShowSkin);
    // Each press undoes one step: the first closes only the skin panel and leaves the play
    // standing, the second abandons the play.
    GunBackKey::Back();
    EXPECT_FALSE(Hud()->_isShowSkin);
    EXPECT_TRUE(GunGameScene::instance);
    GunBackKey::Back();
    StepFrames(1);
    EXPECT_FALSE(GunGameScene::instance);
    EXPECT_TRUE(LayerOpen(GunConsts::Layer::GunMainLayer));
}

TEST_F(HudTest, TheSecondPlayOfTheDayOpensOnTheSkinPanelAndLiftsTheGunView) {
    GunGameData::GameSceneEnterCnt(1);
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 30.f)};
    Begin(1, map);
    EXPECT_TRUE(Hud()->_isShowSkin);
    EXPECT_FALSE(Hud()->readyPanel->activeSelf());
    // With the skin panel open the camera's rect sits at 0.3 of its initial height, so a height of
    // 1 gives y = 0.3. Closing the panel restores the initial y.
    EXPECT_NEAR(scene_->mPlayerCamera->rect.y, Hud()->_initRect.height * 0.3f, 1e-5);
    ASSERT_TRUE(testing_support::Tap("Canvas/SafeArea/GunGameUILayer/skinBtns/btn_charmSkin"));
    EXPECT_FALSE(Hud()->_isShowSkin);
    EXPECT_TRUE(Hud()->readyPanel->activeSelf());
    EXPECT_FLOAT_EQ(scene_->mPlayerCamera->rect.y, Hud()->_initRect.y);
}

// Keys and a pad steer the mark only while the play runs, at one steady pace a second of the
// play's time, to the ends of its travel and no further; meanwhile the menus' focus stands aside
// and the cursor may hide. Paused, the focus has the keys back.
TEST_F(HudTest, KeysAndAPadSteerTheMarkWhileThePlayRunsAndOnlyThen) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 30.f)};
    Begin(1, map);
    auto& in = engine::input::Input::current();
    double t = 100;
    auto key = [&](engine::input::Key k, bool down) {
        in.Push({down ? engine::input::Sample::Kind::KeyDown : engine::input::Sample::Kind::KeyUp, t,
                 static_cast<int>(k)},
                t);
    };
    const float start = Panel()->markX();
    key(engine::input::Key::Right, true);
    StepSeconds(0.2f);
    EXPECT_FLOAT_EQ(Panel()->markX(), start) << "before the start the keys are the menus'";
    EXPECT_TRUE(engine::Focus::current().enabled);
    EXPECT_FALSE(in.cursorHiddenWhenIdle());
    key(engine::input::Key::Right, false);

    TapStart();
    StepFrames(1);
    EXPECT_FALSE(engine::Focus::current().enabled);
    EXPECT_TRUE(in.cursorHiddenWhenIdle());
    const float speed = DragPlayerPanel::kSteerSpeed * GunGameData::DragSensitivity();
    struct Case {
        engine::input::Key key;
        float stick;  // the left stick, when no key
        float seconds;
        float moved;  // UI units, before clamping to the mark's travel
    };
    for (const Case& c : {Case{engine::input::Key::D, 0, 0.1f, speed * 0.1f},
                          Case{engine::input::Key::Left, 0, 0.2f, -speed * 0.2f},
                          Case{engine::input::Key::None, 0.6f, 0.2f, speed * 0.5f * 0.2f},
                          Case{engine::input::Key::None, 0.1f, 0.2f, 0},  // the stick's dead zone
                          Case{engine::input::Key::Right, 0, 2.f, speed * 2.f}}) {
        const float before = Panel()->markX();
        if (c.key != engine::input::Key::None)
            key(c.key, true);
        else
            in.Push({engine::input::Sample::Kind::PadMove, t, static_cast<int>(engine::input::PadAxis::LeftX),
                     c.stick},
                    t);
        StepSeconds(c.seconds);
        if (c.key != engine::input::Key::None)
            key(c.key, false);
        else
            in.Push(
                {engine::input::Sample::Kind::PadMove, t, static_cast<int>(engine::input::PadAxis::LeftX), 0},
                t);
        const float want = std::clamp(before + c.moved, -Panel()->sizeX(), Panel()->sizeX());
        EXPECT_NEAR(Panel()->markX(), want, speed / 60 + 0.5f) << "one frame of travel either way";
        EXPECT_NEAR(Gun()->GetPosX(), Panel()->GetRoadPosX(), 1e-5f) << "the gun follows the mark";
        const float after = Panel()->markX();
        StepSeconds(0.1f);
        EXPECT_FLOAT_EQ(Panel()->markX(), after) << "let go, the mark stays";
    }
    EXPECT_FLOAT_EQ(Panel()->markX(), Panel()->sizeX()) << "held long, it stops at the end of its travel";

    ASSERT_TRUE(GunBackKey::Back());
    StepFrames(1);
    EXPECT_EQ(scene_->gameState, State::Pause);
    EXPECT_TRUE(engine::Focus::current().enabled) << "the pause screen's buttons have the keys";
    EXPECT_FALSE(in.cursorHiddenWhenIdle());
}

// Another window taking the keyboard pauses a running play, unless the player switched that off;
// a minimised window always does. The music stops with it, and the hearts wait.
TEST_F(HudTest, LosingTheKeyboardPausesAPlayUnlessSwitchedOffAndMinimisingAlwaysDoes) {
    const auto song = testing_support::RenderScoreCached(testing_support::ShortScore(16));
    auto clip = LoadClip(song.mp3);
    ASSERT_TRUE(clip);
    struct Case {
        bool pauseOnFocusLoss;
        bool minimise;
        bool pauses;
    };
    for (const Case& c : {Case{true, false, true}, Case{false, false, false}, Case{false, true, true},
                          Case{true, true, true}}) {
        SCOPED_TRACE(std::string(c.minimise ? "minimised" : "focus lost") +
                     (c.pauseOnFocusLoss ? ", switch on" : ", switch off"));
        GunGameData::PauseOnFocusLoss(c.pauseOnFocusLoss);
        GunGameData::GameSceneEnterCnt(5);  // the second play of a day would open on the skin panel
        std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 14.f)};
        Begin(1, map);
        auto* music = GunAudioScript::getAudioScript()->m_musicPlayer;
        music->SetClip(clip);
        TapStart();
        music->Play();
        StepToClock(1);
        ASSERT_TRUE(music->isPlaying());
        if (c.minimise)
            engine::Engine::Instance().SetApplicationPaused(true);
        else
            engine::Engine::Instance().SetApplicationFocus(false);
        StepSeconds(1);
        EXPECT_EQ(scene_->gameState, c.pauses ? State::Pause : State::Gaming);
        EXPECT_EQ(LayerOpen(GunConsts::Layer::GunGamePauseLayer), c.pauses);
        EXPECT_EQ(music->isPlaying(), !c.pauses);
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), c.pauses ? 0.f : 1.f);
        if (c.minimise)
            engine::Engine::Instance().SetApplicationPaused(false);
        else
            engine::Engine::Instance().SetApplicationFocus(true);
        StepFrames(2);
        EXPECT_EQ(scene_->gameState, c.pauses ? State::Pause : State::Gaming)
            << "it comes back on the pause screen";
        scene_->GameExit(GunConsts::Layer::GunMainLayer);
        engine::Time::SetTimeScale(1);
        StepFrames(2);
        if (auto* pause = engine::GameObject::Find("Canvas_High/GunGamePauseLayer"))
            engine::DestroyImmediate(pause);
    }
}

// Away in the middle of the 3-2-1 lead-in after a resume: the count would run out behind the other
// window and the music with it, so the play holds on the pause screen; resuming counts in anew.
TEST_F(HudTest, GoingAwayDuringTheLeadInHoldsThePlayOnThePauseScreen) {
    const auto song = testing_support::RenderScoreCached(testing_support::ShortScore(16));
    auto clip = LoadClip(song.mp3);
    ASSERT_TRUE(clip);
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 14.f)};
    Begin(1, map);
    auto* music = GunAudioScript::getAudioScript()->m_musicPlayer;
    music->SetClip(clip);
    TapStart();
    music->Play();
    StepToClock(1);
    GunBackKey::Back();
    StepFrames(1);
    GunBackKey::Back();  // resume: the lead-in counts
    StepFrames(2);
    ASSERT_TRUE(scene_->InLeadIn());
    testing_support::StepWallSeconds(1);
    engine::Engine::Instance().SetApplicationFocus(false);
    StepFrames(1);
    EXPECT_FALSE(scene_->InLeadIn());
    EXPECT_TRUE(LayerOpen(GunConsts::Layer::GunGamePauseLayer));
    testing_support::StepWallSeconds(3);
    EXPECT_EQ(scene_->gameState, State::Pause) << "the count did not run out behind the other window";
    EXPECT_FALSE(music->isPlaying());
    engine::Engine::Instance().SetApplicationFocus(true);
    GunBackKey::Back();  // resume from the pause screen
    StepFrames(2);
    EXPECT_TRUE(scene_->InLeadIn());
    testing_support::StepWallSeconds(2.5f);
    EXPECT_EQ(scene_->gameState, State::Pause) << "a whole count again";
    testing_support::StepWallSeconds(0.7f);
    EXPECT_EQ(scene_->gameState, State::Gaming);
    EXPECT_TRUE(music->isPlaying());
}

}  // namespace
