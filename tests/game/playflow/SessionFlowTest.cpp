// The screens around a real play of a packed song: death to the relive offer and on to the
// result or back into the play, pause and resume, and the entry refused while a play runs.
#include <string>

#include "engine/autoplay/AutoplayBot.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/ads/AdMax.h"
#include "game/ads/AdsEventExecutor.h"
#include "game/ads/AdsManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/GunGlobalFunc.h"
#include "game/data/GunGameData.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunGameUILayer.h"
#include "game/language/GunLanguagesTable.h"
#include "game/play/GunPlaySession.h"
#include "game/playflow/GameLoadLayer.h"
#include "game/playflow/GameOverLayer.h"
#include "game/playflow/GameReliveLayer.h"
#include "game/playflow/GunAutoplaySource.h"
#include "game/song/UISongLayer.h"
#include "game/table/SongData.h"
#include "game/ui/GunCommonUtil.h"
#include "tests/game/ads/ScriptedSdk.h"
#include "tests/game/playflow/PlayFlowFixture.h"

using namespace playflow_test;
using State = GunGameScene::eGameState;

namespace {

class SessionFlowTest : public PlayFlowTest {
protected:
    // Song 1 from the package, loaded through the loading screen and started from the HUD.
    // `freeRelives` is what the play grants; the tutorial's own grant is out of the way.
    GunGameScene* StartPlay(int freeRelives = 0) {
        GunGameData::IsGuide(0);
        loader_->hold = false;
        GunGlobalFunc::EnterGame(1, "test");
        EXPECT_TRUE(StepUntilReal([] { return GunGameScene::instance.get() != nullptr; }));
        GunGameScene* scene = GunGameScene::instance.get();
        GunGameUILayer* hud = GunGameUILayer::s_instance.get();
        if (!scene || !hud) return nullptr;
        GunPlaySession::FreeReliveCnt = freeRelives;
        StepFrames(1);
        hud->btn_start->Press();
        StepSeconds(0.5f);
        EXPECT_EQ(scene->gameState, State::Gaming);
        return scene;
    }
    // The HUD's call when the last heart goes; the relive offer follows 2 s later.
    GameReliveLayer* Die(GunGameScene* scene) {
        scene->GameDie(false, scene->musicPlayTime);
        const float died = engine::Time::time();
        StepSeconds(1.9f);
        EXPECT_FALSE(GameReliveLayer::s_instance);
        EXPECT_TRUE(StepUntil([] { return GameReliveLayer::s_instance.get() != nullptr; }, 0.2f));
        EXPECT_NEAR(engine::Time::time() - died, 2.0f, 0.02f);
        return GameReliveLayer::s_instance.get();
    }
    void ReliveAccepted(int freeRelives, int freeAfter) {
        GunGameScene* scene = StartPlay(freeRelives);
        ASSERT_TRUE(scene);
        GunGameUILayer* hud = GunGameUILayer::s_instance.get();
        hud->curHp = 0;  // the miss that emptied the last heart
        ASSERT_TRUE(Die(scene));
        EXPECT_EQ(scene->gameState, State::Die);
        ASSERT_TRUE(Tap("Canvas_High/GameReliveLayer/content/btn_ad"));
        StepFrames(1);
        EXPECT_FALSE(GameReliveLayer::s_instance);
        EXPECT_EQ(hud->curHp, 1);
        EXPECT_EQ(GunPlaySession::FreeReliveCnt, freeAfter);
        // The lead-in first, then the play goes on.
        EXPECT_TRUE(scene->InLeadIn());
        testing_support::StepWallSeconds(3.05f);
        EXPECT_EQ(scene->gameState, State::Gaming);
        EXPECT_EQ(scene->reliveCount, 1);
    }
};

TEST_F(SessionFlowTest, AnUnansweredReliveOfferEndsThePlayOnTheResultScreenAfterFiveSeconds) {
    GunGameScene* scene = StartPlay();
    ASSERT_TRUE(scene);
    GunGameData::ChangeMyGold(1500);
    GameReliveLayer* relive = Die(scene);
    ASSERT_TRUE(relive);
    StepFrames(1);
    EXPECT_EQ(
        relive->transform()->Find("top/gold/text_gold")->gameObject()->GetComponent<engine::Text>()->text,
        "1.5k")
        << "the offer shows the balance";
    StepWallSeconds(4.9f);  // the countdown runs in wall time
    EXPECT_TRUE(GameReliveLayer::s_instance);
    EXPECT_FALSE(GameOverLayer::s_instance);
    StepWallSeconds(0.2f);
    EXPECT_FALSE(GameReliveLayer::s_instance);
    ASSERT_TRUE(GameOverLayer::s_instance);
    EXPECT_FALSE(GunGameScene::instance) << "the play closed";
    EXPECT_FALSE(GunGameScene::lastPlay.session.GameEnd) << "an abandoned play";
    EXPECT_EQ(GameOverLayer::s_instance->songData->id, 1);
}

// With no ad network the rewarded relive is granted at once, as a free one is.
TEST_F(SessionFlowTest, FreeReliveGivesAHeartBackAndResumesThePlay) {
    ReliveAccepted(2, 1);
}
TEST_F(SessionFlowTest, RewardedReliveGivesAHeartBackAndResumesThePlay) {
    ReliveAccepted(0, 0);
}

// A relive paid with a rewarded ad: the network grants the reward when the ad's countdown ends,
// with the ad still on screen; the play waits under it, frozen, and its lead-in starts only when
// the ad is closed. An ad closed before it paid leaves the offer counting down again, saying so.
TEST_F(SessionFlowTest, APaidReliveLeadsInOnlyOnceTheAdHasClosed) {
    auto owned = std::make_unique<ScriptedSdk>();
    ScriptedSdk* sdk = owned.get();
    IMediationSdk::Set(std::move(owned));
    AdsEventExecutor::Initialize();
    auto* adsObject = engine::GameObject::Create("AdsManager");
    adsObject->AddComponent<AdMax>();
    adsObject->AddComponent<AdsManager>();
    StepFrames(1);
    sdk->cb.onSdkInitialized();
    StepFrames(2);
    const MediationAdInfo info{"unit", "REWARDED", "house", "", 0.01};
    auto fire = [](auto& callback, auto&&... args) {
        callback(args...);
        StepFrames(1);
    };

    GunGameScene* scene = StartPlay();
    ASSERT_TRUE(scene);
    GunGameUILayer::s_instance->curHp = 0;
    ASSERT_TRUE(Die(scene));
    sdk->ready[MediationFormat::Rewarded] = true;

    // Closed early: no reward, no lead-in, the countdown goes on and the tip says why.
    engine::Clock::Advance(5);
    ASSERT_TRUE(Tap("Canvas_High/GameReliveLayer/content/btn_ad"));
    ASSERT_EQ(sdk->Count("show", MediationFormat::Rewarded), 1);
    fire(sdk->cb.rewarded.onHidden, "unit", info);
    ASSERT_TRUE(GameReliveLayer::s_instance);
    EXPECT_TRUE(GameReliveLayer::s_instance->isUpdate);
    auto* tip = engine::GameObject::Find("Canvas_High/GunTipWindow/Text");
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->GetComponent<engine::Text>()->text, GunLanguagesTable::Instance()->Name("ad_closed_early"));
    EXPECT_FALSE(scene->InLeadIn());

    // Watched: the reward comes at the countdown's end, the ad still up.
    engine::Clock::Advance(5);
    ASSERT_TRUE(Tap("Canvas_High/GameReliveLayer/content/btn_ad"));
    ASSERT_EQ(sdk->Count("show", MediationFormat::Rewarded), 2);
    fire(sdk->cb.rewarded.onReceivedReward, "unit", MediationReward{"coin", 1}, info);
    EXPECT_FALSE(scene->InLeadIn()) << "no lead-in behind the ad";
    testing_support::StepWallSeconds(3.5f);
    EXPECT_EQ(scene->gameState, State::Die) << "the play does not run on under the ad";
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    fire(sdk->cb.rewarded.onHidden, "unit", info);
    EXPECT_FALSE(GameReliveLayer::s_instance);
    EXPECT_TRUE(scene->InLeadIn()) << "the lead-in starts as the ad closes";
    testing_support::StepWallSeconds(3.05f);
    EXPECT_EQ(scene->gameState, State::Gaming);
    EXPECT_EQ(scene->reliveCount, 1);
    IMediationSdk::Set(nullptr);
}

// Another window taking the keyboard holds the play in every state: dying, the music stops at
// once instead of running on to the relive offer; just after a relive's lead-in, while the
// player's own pause is still refused, the play holds on the pause screen all the same.
TEST_F(SessionFlowTest, LeavingTheWindowHoldsThePlayWhileDyingAndJustAfterARelive) {
    GunGameScene* scene = StartPlay(1);
    ASSERT_TRUE(scene);
    GunGameUILayer* hud = GunGameUILayer::s_instance.get();
    auto* music = GunAudioScript::getAudioScript()->m_musicPlayer;
    ASSERT_TRUE(music->isPlaying());
    hud->curHp = 0;
    scene->GameDie(false, scene->musicPlayTime);
    StepSeconds(0.5f);
    ASSERT_EQ(scene->gameState, State::Die);
    ASSERT_TRUE(music->isPlaying()) << "dying, the music runs on to the offer";
    engine::Engine& engine = engine::Engine::Instance();
    engine.SetApplicationFocus(false);
    EXPECT_FALSE(music->isPlaying()) << "the music played on behind the other window";
    engine.SetApplicationFocus(true);
    ASSERT_TRUE(StepUntil([] { return GameReliveLayer::s_instance.get() != nullptr; }, 2));
    ASSERT_TRUE(Tap("Canvas_High/GameReliveLayer/content/btn_ad"));  // the free relive
    testing_support::StepWallSeconds(3.05f);
    ASSERT_EQ(scene->gameState, State::Gaming);
    ASSERT_FALSE(hud->mIsCanControl) << "the moment after the lead-in when a pause is refused";
    hud->btn_pause->Press();
    EXPECT_EQ(scene->gameState, State::Gaming) << "the player's own pause waits";
    engine.SetApplicationFocus(false);
    EXPECT_EQ(scene->gameState, State::Pause) << "the play went on behind the other window";
    EXPECT_FALSE(music->isPlaying());
    EXPECT_TRUE(engine::GameObject::Find("Canvas_High/GunGamePauseLayer"));
    engine.SetApplicationFocus(true);
}

TEST_F(SessionFlowTest, ResumeFromPauseGivesThePauseButtonBackOnlyAfterASecond) {
    GunGameScene* scene = StartPlay();
    ASSERT_TRUE(scene);
    GunGameUILayer* hud = GunGameUILayer::s_instance.get();
    hud->btn_pause->Press();
    EXPECT_EQ(engine::Time::timeScale(), 0);
    EXPECT_EQ(scene->gameState, State::Pause);
    StepFrames(1);
    // Read one frame after the pause and compared exactly later, since at a time scale of 0
    // nothing may be added to it.
    const float clock = scene->musicPlayTime;
    StepSeconds(2);
    EXPECT_EQ(scene->musicPlayTime, clock) << "the play is frozen";

    ASSERT_TRUE(Tap("Canvas_High/GunGamePauseLayer/panel/btn_back"));
    EXPECT_FALSE(engine::GameObject::Find("Canvas_High/GunGamePauseLayer"));
    // A 3-2-1 lead-in in wall time: the play stays frozen, however many frames go by.
    StepSeconds(5);
    EXPECT_EQ(scene->musicPlayTime, clock);
    EXPECT_EQ(engine::Time::timeScale(), 0);
    std::vector<std::string> shown;
    // Runs until the lead-in itself ends. A pass moves 0.1 s of wall time, so about thirty
    // readings shrink to three entries, because a hidden label and a repeated number are skipped.
    while (scene->InLeadIn()) {
        const auto* count = hud->txt_leadIn;
        if (count->gameObject()->activeInHierarchy() && (shown.empty() || shown.back() != count->text))
            shown.push_back(count->text);
        EXPECT_EQ(scene->gameState, State::Pause);
        EXPECT_FALSE(GunAudioScript::getAudioScript()->m_musicPlayer->isPlaying());
        testing_support::StepWallSeconds(0.1f);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_FALSE(hud->txt_leadIn->gameObject()->activeInHierarchy());
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_EQ(scene->gameState, State::Gaming);
    EXPECT_FALSE(hud->btn_pause->interactable);
    // The second is counted from the end of the lead-in, not from the tap on the back button: 0.9
    // s falls short of it and 0.2 s more passes it.
    StepSeconds(0.9f);
    EXPECT_FALSE(hud->btn_pause->interactable);
    EXPECT_GT(scene->musicPlayTime, clock);
    StepSeconds(0.2f);
    EXPECT_TRUE(hud->btn_pause->interactable);

    // Leaving from the pause ends the play on the result screen.
    hud->btn_pause->Press();
    StepFrames(1);
    ASSERT_TRUE(Tap("Canvas_High/GunGamePauseLayer/panel/btn_exit"));
    StepFrames(1);
    // Leaving must also undo the pause's time scale of 0, which would otherwise carry over to the
    // result screen.
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_FALSE(GunGameScene::instance);
    EXPECT_TRUE(GameOverLayer::s_instance);
}

TEST_F(SessionFlowTest, AFinishedPlayIsCreditedOnceAndNextLeadsToTheFollowingSong) {
    GunGameData::IsGuide(0);
    loader_->hold = false;
    GunAutoplaySource source;
    auto* bot = engine::GameObject::Create("bot")->AddComponent<engine::autoplay::AutoplayBot>();
    bot->SetSource(&source);
    GunGlobalFunc::EnterGame(1, "songlist");
    ASSERT_TRUE(StepUntilReal([] { return GameOverLayer::s_instance.get() != nullptr; }, 60));
    const GunGameScene::PlayTotals& play = GunGameScene::lastPlay;
    EXPECT_TRUE(GunGameScene::lastPlay.session.GameEnd);
    EXPECT_GT(play.goldCount, 0);
    StepFrames(1);
    EXPECT_EQ(GunGameData::GetMyGold(), play.goldCount);
    EXPECT_EQ(GunGameData::GetMyDiamond(), play.diamondCount);
    EXPECT_EQ(GunGameData::GetLocalSongData(1).starNum, GunGameScene::lastPlay.session.GetGameStarCnt);
    StepSeconds(2);
    EXPECT_EQ(GunGameData::GetMyGold(), play.goldCount) << "credited once";
    // The result's bar shows the credited balance, and its song list is loaded below.
    auto* over = GameOverLayer::s_instance.get();
    EXPECT_EQ(over->transform()->Find("top/gold/text_gold")->gameObject()->GetComponent<engine::Text>()->text,
              GunCommonUtil::NumberFormat(static_cast<double>(play.goldCount), 1));
    auto* list =
        over->transform()->Find("songListContent")->gameObject()->GetComponentInChildren<UISongLayer>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->curFrom, "settlement_play");
    EXPECT_GT(list->_data.size(), 1u);

    engine::Destroy(bot->gameObject());
    GunGameData::SetLocalSongData(5, LocalSongData(5, 1, 0, 0));
    ASSERT_TRUE(StepUntil([] {
        auto* next = engine::GameObject::Find("Canvas/SafeArea/GameOverLayer/bottonRoot/nextBtn");
        return next && next->activeInHierarchy();
    }));
    StepSeconds(1);
    ASSERT_TRUE(Tap("Canvas/SafeArea/GameOverLayer/bottonRoot/nextBtn"));
    ASSERT_TRUE(GameLoadLayer::s_instance);
    EXPECT_EQ(GameLoadLayer::s_instance->songId, 5);
    EXPECT_EQ(GameLoadLayer::s_instance->from, "settlement_next");
}

TEST_F(SessionFlowTest, EnterGameDuringAPlayOnlyRemembersTheSong) {
    GunGameScene* scene = StartPlay();
    ASSERT_TRUE(scene);
    // Song 5 differs from the running song 1, so the remembered id shows that the call was noted,
    // while the absent loading screen and the unchanged scene pointer show that no entry began.
    GunGlobalFunc::EnterGame(5, "elsewhere");
    EXPECT_EQ(GunGameData::LastSongPlayId(), 5);
    EXPECT_FALSE(GameLoadLayer::s_instance);
    EXPECT_EQ(GunGameScene::instance.get(), scene);
}

}  // namespace
