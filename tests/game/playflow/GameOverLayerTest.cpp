// The result screen: what it credits before its first frame, the order of its animations and end
// step, the next song it offers, the rating prompt and the tutorial rule when it goes.
#include "game/playflow/GameOverLayer.h"

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/analytics/FirebaseSDK.h"
#include "game/base/GunGlobalFunc.h"
#include "game/base/IAdRewarded.h"
#include "game/data/GunGameData.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunPlaySession.h"
#include "game/playflow/GameLoadLayer.h"
#include "game/song/GunMySongs.h"
#include "game/table/GunSongTable.h"
#include "game/ui/GunLayerManager.h"
#include "tests/game/playflow/SoundWatch.h"
#include "tests/support/AnalyticsCapture.h"
#include "tests/support/Pointer.h"
#include "tests/support/Tables.h"

using namespace testing_support;
using namespace playflow_test;
using L = GunConsts::Layer;

namespace {

// Checks the result screen from the totals a play leaves behind, without running a play. A Play
// holds those totals; Open copies them into GunGameScene::lastPlay and shows the layer, which
// credits them, runs its animations and then its end step. The tests step frames or seconds and
// look at the saved data, the child objects, the sounds, the analytics and the other layers that
// opened. Settings, ad hooks and session flags are shared state, so cases that depend on them set
// them again before Open, and looped cases close their layers and step a frame before the next
// one.
struct Play {
    int songId = 3;
    int stars = 0;
    int64_t gold = 0;
    int diamonds = 0;
    bool key = false;
    bool finished = true;
    float process = 1;
};

// Each test starts from the main scene, whose canvases hold the layers, and from the shipped
// tables, in which Open looks up its song.
class GameOverLayerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(LoadMainScene());
        ASSERT_GT(LoadShippedTables(), 0);
        GunGlobalFunc::adsTime = engine::DateTime::MinValue();  // the debounce starts afresh
        // Records the tag in place of showing an ad, so a test can tell both whether and when an
        // interstitial was asked for.
        GunGlobalFunc::adHooks.showInterstitialVideo = [this](AdType, const std::string& tag) {
            interstitials.push_back(tag);
        };
    }
    void TearDown() override {
        // The hooks hold a pointer to this fixture, and one test's hook refers to a local
        // variable, so they must not outlive the test.
        GunGlobalFunc::adHooks = {};
        EngineTest::TearDown();
    }
    // The totals a play leaves behind when it closes, then the screen as the session opens it.
    GameOverLayer* Open(const Play& p) {
        // Cleared as a whole first, so that fields not set below keep nothing from an earlier
        // case.
        GunGameScene::lastPlay = {};
        GunGameScene::lastPlay.songId = p.songId;
        GunGameScene::lastPlay.songData = GunSongTable::Instance()->GetDataBySongId(p.songId);
        GunGameScene::lastPlay.goldCount = p.gold;
        GunGameScene::lastPlay.diamondCount = p.diamonds;
        GunGameScene::lastPlay.mIsGetKey = p.key;
        GunGameScene::lastPlay.finished = p.finished;
        GunGameScene::lastPlay.session.GetGameStarCnt = p.stars;
        GunGameScene::lastPlay.session.GameEnd = p.finished;
        GunGameScene::lastPlay.session.GameProcess = p.process;
        // Fixed counts, which the crediting test reads back on screen as x7 and x2.
        GunGameScene::lastPlay.session.PerfectCnt = 7;
        GunGameScene::lastPlay.session.GoodCnt = 2;
        // lastPlay has to be complete by this call, because the screen credits the totals before
        // its first frame.
        auto* layer = dynamic_cast<GameOverLayer*>(GunLayerManager::ShowLayer(L::GameOverLayer));
        EXPECT_TRUE(layer);
        return layer;
    }
    static engine::GameObject* Child(GameOverLayer* l, const char* path) {
        return l->FindChild<engine::GameObject>(path);
    }
    // A layer can hang under either canvas, so both paths are tried; layerName is the name of its
    // game object.
    static bool IsOpen(const char* layerName) {
        for (const char* canvas : {"Canvas/SafeArea/", "Canvas_High/"})
            if (engine::GameObject::Find(std::string(canvas) + layerName)) return true;
        return false;
    }
    // Does nothing when the layer is not there, so callers need not check first.
    static void CloseIfOpen(const char* layerName) {
        for (const char* canvas : {"Canvas/SafeArea/", "Canvas_High/"})
            if (auto* g = engine::GameObject::Find(std::string(canvas) + layerName)) engine::Destroy(g);
    }
    std::vector<std::string> interstitials;
    // Tests that check sounds advance time with sounds.Step instead of StepFrames, so that what is
    // played in those frames is noted.
    SoundWatch sounds;
};

TEST_F(GameOverLayerTest, CreditsThePlayBeforeItsFirstFrame) {
    struct Case {
        const char* name;
        Play play;
        int bestBefore, keysBefore;
        int bestAfter, keysAfter;
        int64_t goldAfter, diamondsAfter;
        bool failedSound;
    };
    // The best result only rises: one star against a record of two leaves two. Keys stop at three,
    // so a play that brings one to a full set leaves three. Gold and diamonds are credited even
    // for an abandoned play.
    const Case cases[] = {
        {"abandoned at 40 % with one star", {3, 1, 500, 2, false, false, 0.4f}, 0, 0, 1, 0, 500, 2, true},
        {"a finished three-star play with the key", {3, 3, 900, 3, true, true, 1}, 1, 1, 3, 2, 900, 3, false},
        {"a worse play keeps the record", {3, 1, 0, 0, true, true, 1}, 2, 2, 2, 3, 0, 0, false},
        {"the fourth key is never credited", {3, 2, 100, 1, true, true, 1}, 0, 3, 2, 3, 100, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store starts gold and diamonds at zero, so the totals afterwards are exactly what
        // this play credited.
        engine::SettingsStore::SetCurrent(engine::SettingsStore::OpenInMemory());
        GunGameData::SetLocalSongData(3, LocalSongData(3, 1, c.bestBefore, 0));
        GunGameData::KeyCnt(c.keysBefore);
        sounds.heard.clear();
        GameOverLayer* layer = Open(c.play);
        sounds.Step(1);
        EXPECT_EQ(GunGameData::GetLocalSongData(3).starNum, c.bestAfter);
        EXPECT_EQ(GunGameData::GetLocalSongData(3).isUnlock, 1);
        EXPECT_EQ(GunGameData::KeyCnt(), c.keysAfter);
        EXPECT_EQ(GunGameData::GetMyGold(), c.goldAfter);
        EXPECT_EQ(GunGameData::GetMyDiamond(), c.diamondsAfter);
        // The song's own diamond count is expected to change only along with a new record: three
        // stars over one stores the play's 3 diamonds. The player's total above is credited
        // separately.
        EXPECT_EQ(GunGameData::GetSongZSCnt(3), c.bestAfter > c.bestBefore ? c.play.diamonds : 0);
        EXPECT_EQ(sounds.Count("settlement_failed"), c.failedSound ? 1 : 0);
        EXPECT_EQ(Child(layer, "result/text_gold")->GetComponent<engine::Text>()->text,
                  "+" + std::to_string(c.play.gold));
        EXPECT_EQ(Child(layer, "result/text_perfect")->GetComponent<engine::Text>()->text, "x7");
        EXPECT_EQ(Child(layer, "result/text_good")->GetComponent<engine::Text>()->text, "x2");
        // The default of 1 means that a 0 can only come from a stored value, which the screen must
        // have written into this new store.
        EXPECT_EQ(GunGameData::GetInt("isFirstEnter", 1), 0);
        layer->Close();
        StepFrames(1);
    }
}

TEST_F(GameOverLayerTest, StarsThenGoldThenButtonsThenTheKeyChests) {
    struct Case {
        const char* name;
        int stars;
        int64_t gold;
        float buttonsAt;  // seconds after the screen opened
    };
    // 1 s wait, 0.5 s a star, the blink at s × 0.5 + 1, 0.6 s more, then 0.819 s of gold.
    const Case cases[] = {
        {"no stars, no gold", 0, 0, 1.0f},
        {"two stars and gold", 2, 300, 1.0f + 2.0f + 0.6f + 0.819f},
        {"three stars, no gold", 3, 0, 1.0f + 2.5f + 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::SettingsStore::SetCurrent(engine::SettingsStore::OpenInMemory());
        // Two keys here and one from the play make the three that open the chest screen.
        GunGameData::KeyCnt(2);
        sounds.heard.clear();
        // Sounds are noted by absolute frame number, so the opening frame is needed to turn them
        // into times since the screen opened.
        const int opened = engine::Time::frameCount();
        GameOverLayer* layer = Open({3, c.stars, c.gold, 0, true, true, 1});
        engine::GameObject* buttons = Child(layer, "bottonRoot");
        auto* group = layer->GetComponent<engine::CanvasGroup>();
        // At 60 frames a second, two stars with gold give 4.419 s, or frame 265. The buttons must
        // still be hidden at frame 262 and be showing at 268, a tolerance of three frames each
        // way.
        const int buttonsFrame = static_cast<int>(c.buttonsAt * 60);
        sounds.Step(buttonsFrame - 3);
        EXPECT_FALSE(buttons->activeSelf());
        EXPECT_FALSE(group->blocksRaycasts) << "no touches while the credits play";
        sounds.Step(6);
        EXPECT_TRUE(buttons->activeSelf());
        EXPECT_FALSE(IsOpen("GunKeyCollectLayer"));
        // The chests must not come together with the buttons, but within the next half second,
        // when touches are accepted again.
        sounds.Step(30);
        EXPECT_TRUE(group->blocksRaycasts);
        EXPECT_TRUE(IsOpen("GunKeyCollectLayer")) << "the credited key made three";

        for (int i = 1; i <= 3; ++i) {
            const std::vector<int> frames = sounds.Frames("star" + std::to_string(i));
            // A star that was not earned must make no sound at all.
            if (i > c.stars) {
                EXPECT_TRUE(frames.empty());
                continue;
            }
            ASSERT_EQ(frames.size(), 1u);
            // Star 2 is due at 1 + 2 × 0.5 = 2 s, which is frame 120 after opening, give or take
            // two.
            EXPECT_NEAR(frames[0] - opened, (1.0f + i * 0.5f) * 60, 2) << "star " << i;
            EXPECT_TRUE(Child(layer, ("result/starLst/star" + std::to_string(i)).c_str())->activeSelf());
        }
        EXPECT_EQ(Child(layer, "result/huanhu")->activeSelf(), c.stars == 3);
        EXPECT_EQ(sounds.Count("cheer"), c.stars == 3 ? 1 : 0);

        // goldTr has one child at rest, so a higher count means that gold icons are still flying.
        engine::Transform* shower = layer->FindChild<engine::Transform>("goldTr");
        if (c.gold > 0) {
            EXPECT_GT(shower->childCount(), 1) << "gold icons still in flight";
            sounds.Step(120);
        }
        EXPECT_EQ(shower->childCount(), 1) << "every icon is gone on arrival";
        layer->Close();
        // The chest screen is a layer of its own; left open, it would fail the next case's check
        // that it is not there yet.
        CloseIfOpen("GunKeyCollectLayer");
        StepFrames(1);
    }
}

TEST_F(GameOverLayerTest, NextSongFollowsTheTableAndWrapsToTheFirst) {
    std::vector<const SongData*> songs;
    GunSongTable::Instance()->GetSongDatas(songs);
    // The cases below use the first three songs by index.
    ASSERT_GE(songs.size(), 3u);
    struct Case {
        int played;
        int next;
    };
    // The order is that of the table, not of the ids, and the last song leads back to the first.
    const Case cases[] = {
        {songs[0]->id, songs[1]->id},
        {songs[1]->id, songs[2]->id},
        {songs.back()->id, songs.front()->id},
        {424242, songs[1]->id},  // not in the table: the second song
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.played);
        const SongData* next = GameOverLayer::NextSongOf(c.played);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->id, c.next);
    }
}

TEST_F(GameOverLayerTest, NextButtonEntersTheNextSongAndALockedOneIsUnlockedByAnAd) {
    std::vector<const SongData*> songs;
    GunSongTable::Instance()->GetSongDatas(songs);
    const int played = songs[1]->id, next = songs[2]->id;
    struct Case {
        const char* name;
        bool locked;
    };
    // No reward hook is set in this test; the locked song is then unlocked without an ad, and both
    // cases end in the same loading screen.
    for (const Case& c : {Case{"unlocked", false}, Case{"locked, granted with no ad network", true}}) {
        SCOPED_TRACE(c.name);
        engine::SettingsStore::SetCurrent(engine::SettingsStore::OpenInMemory());
        // SetUp resets the debounce once for the whole test, so the second case has to start it
        // afresh itself.
        GunGlobalFunc::adsTime = engine::DateTime::MinValue();
        GunGameData::SetLocalSongData(next, LocalSongData(next, c.locked ? 0 : 1, 0, 0));
        GameOverLayer* layer = Open({played, 1, 0, 0, false, true, 1});
        StepFrames(1);
        EXPECT_EQ(Child(layer, "bottonRoot/nextBtn/nextAd")->activeSelf(), c.locked);
        StepSeconds(4);  // the credits end and the screen takes touches
        ASSERT_TRUE(Tap("Canvas/SafeArea/GameOverLayer/bottonRoot/nextBtn"));
        ASSERT_TRUE(GameLoadLayer::s_instance);
        EXPECT_EQ(GameLoadLayer::s_instance->songId, next);
        EXPECT_EQ(GameLoadLayer::s_instance->from, "settlement_next");
        EXPECT_EQ(GunGameData::GetLocalSongData(next).isUnlock, 1);
        StepFrames(1);
        EXPECT_FALSE(GameOverLayer::s_instance);
        // A loading screen left open would keep its own song, since EnterGame during a load only
        // remembers the new id.
        GameLoadLayer::s_instance->Close();
        StepFrames(1);
    }
}

TEST_F(GameOverLayerTest, RefusedUnlockAdKeepsTheSongLockedAndTheButtonWorking) {
    std::vector<const SongData*> songs;
    GunSongTable::Instance()->GetSongDatas(songs);
    const int played = songs[1]->id, next = songs[2]->id;
    GunGameData::SetLocalSongData(next, LocalSongData(next, 0, 0, 0));
    int asked = 0;
    // The refusal is delivered inside the call, before the hook returns, so its effects can be
    // checked straight after the tap.
    GunGlobalFunc::adHooks.showRewardAds = [&asked](AdType type, IAdRewarded* source) {
        ++asked;
        EXPECT_EQ(type, AdType::UnlockSong);
        source->OnAdRewarded(false, type);
        return true;
    };
    GameOverLayer* layer = Open({played, 1, 0, 0, false, true, 1});
    StepSeconds(4);
    ASSERT_TRUE(Tap("Canvas/SafeArea/GameOverLayer/bottonRoot/nextBtn"));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(engine::GameObject::Find("Canvas_High/GunTipWindow")) << "\"Ads not ready\"";
    EXPECT_EQ(GunGameData::GetLocalSongData(next).isUnlock, 0);
    EXPECT_FALSE(GameLoadLayer::s_instance);
    // The flag must be up again after a refusal, or the button would ignore later taps.
    EXPECT_TRUE(layer->isCanClickNext);
    // Moves the clock past the ad debounce, which could otherwise swallow the second request.
    engine::Clock::Advance(4);
    ASSERT_TRUE(Tap("Canvas/SafeArea/GameOverLayer/bottonRoot/nextBtn"));
    EXPECT_EQ(asked, 2) << "the button still asks";
}

TEST_F(GameOverLayerTest, TheLikelyChoiceTakesThePreferredPlace) {
    struct Case {
        float process;
        const char* preferred;
    };
    for (const Case& c : {Case{1.0f, "nextBtn"}, Case{0.6f, "replayBtn"}}) {
        SCOPED_TRACE(c.preferred);
        // finished follows from process here, so 0.6 stands for a play broken off at 60 %.
        GameOverLayer* layer = Open({3, 0, 0, 0, false, c.process >= 1, c.process});
        StepFrames(1);
        // The place is the button's order under bottonRoot: index 1 goes to the next song after a
        // full play and to the replay after a broken-off one.
        EXPECT_EQ(
            layer->FindChild<engine::Transform>(std::string("bottonRoot/") + c.preferred)->GetSiblingIndex(),
            1);
        layer->Close();
        StepFrames(1);
    }
}

// Both services hear the replayed song's id. (The debug line reads "song_id -1" for song 1: it
// writes each property as "key -value".)
TEST_F(GameOverLayerTest, ReplayReentersTheSameSongAndReportsItsId) {
    AnalyticsCapture capture;
    // The two services are brought up by hand, one by its flag and the other by adding its
    // component to a new object, so that both report the tap.
    AnalyticDataHelper::initialised = true;
    engine::GameObject::Create("Firebase")->AddComponent<FirebaseManager::FirebaseSDK>();
    GameOverLayer* layer = Open({1, 0, 0, 0, false, false, 0.3f});
    // With no stars and no gold the buttons come after 1 s, so two seconds are enough before
    // tapping.
    StepSeconds(2);
    ASSERT_TRUE(layer);
    ASSERT_TRUE(Tap("Canvas/SafeArea/GameOverLayer/bottonRoot/replayBtn"));
    ASSERT_TRUE(GameLoadLayer::s_instance);
    EXPECT_EQ(GameLoadLayer::s_instance->songId, 1);
    EXPECT_EQ(GameLoadLayer::s_instance->from, "settlement_replay");
    EXPECT_TRUE(GunPlaySession::IsReplay);
    const AnalyticsCall* event = capture.Last("event", "click_replay");
    ASSERT_NE(event, nullptr);
    ASSERT_NE(FindParam(*event, "song_id"), nullptr);
    // The id is compared as text in both reports, one through the string field and the other
    // through ToText.
    EXPECT_EQ(FindParam(*event, "song_id")->s, "1");
    const AnalyticsCall* product = capture.Last("product", "click_overpage_replay");
    ASSERT_NE(product, nullptr);
    ASSERT_NE(FindProp(*product, "song_id"), nullptr);
    EXPECT_EQ(FindProp(*product, "song_id")->ToText(), "1");
}

TEST_F(GameOverLayerTest, RatingPromptAtTheFirstThreeStarsInGroupAAndTheSecondElsewhere) {
    struct Case {
        const char* group;
        std::vector<int> stars;       // one result screen each
        std::vector<bool> rateShown;  // the rating layer at that screen's end step
    };
    // Only three-star results count towards the prompt. In the second group the two-star screen is
    // passed over, so the second three-star result is the third screen; after the prompt has been
    // shown once, further three-star results bring none.
    const Case cases[] = {
        {"1.0.0_A", {3, 3, 3}, {true, false, false}},
        {"1.0.0_B", {3, 2, 3, 3}, {false, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // Renewed for each group but not for each screen: the prompt depends on what earlier
        // results in the same group have stored.
        engine::SettingsStore::SetCurrent(engine::SettingsStore::OpenInMemory());
        engine::SettingsStore::Current().SetString("ab_test_name", c.group);
        for (size_t i = 0; i < c.stars.size(); ++i) {
            SCOPED_TRACE(i);
            interstitials.clear();
            GameOverLayer* layer = Open({3, c.stars[i], 0, 0, false, true, 1});
            // Three stars without gold end at about 4.1 s, so after five seconds the end step has
            // run.
            StepSeconds(5);
            EXPECT_EQ(IsOpen("GunRateLayer"), c.rateShown[i]);
            // The interstitial gives way to the prompt and comes when the prompt closes.
            EXPECT_EQ(interstitials.size(), c.rateShown[i] ? 0u : 1u);
            if (c.rateShown[i]) {
                // The message alone stands for the prompt closing. The interstitial is asked for
                // while it is being posted, as no frame is stepped before the check; the layer
                // itself is then removed by hand.
                engine::Messages::Post("RateLayerClose");
                EXPECT_EQ(interstitials, std::vector<std::string>{"overNative"});
                CloseIfOpen("GunRateLayer");
            }
            layer->Close();
            StepFrames(1);
        }
    }
}

// The key chests' big reward closes over the result and the end step runs again for its
// buttons; the rating prompt and the chests are offered once.
TEST_F(GameOverLayerTest, ARewardClosingAfterTheEndStepOffersNothingASecondTime) {
    engine::SettingsStore::Current().SetString("ab_test_name", "1.0.0_A");
    // Three keys are already saved and the play brings none, so the chests open because of the
    // stored count alone.
    GunGameData::KeyCnt(3);
    GameOverLayer* layer = Open({3, 3, 0, 5, false, true, 1});
    StepSeconds(5);
    // Counts the direct children of both canvases, because Find can tell that a layer is there but
    // not that it was opened twice.
    auto count = [](const char* name) {
        int n = 0;
        for (const char* canvas : {"Canvas/SafeArea", "Canvas_High"}) {
            engine::Transform* root = engine::GameObject::Find(canvas)->transform();
            for (int i = 0; i < root->childCount(); ++i) n += root->GetChild(i)->gameObject()->name() == name;
        }
        return n;
    };
    ASSERT_EQ(count("GunRateLayer"), 1);
    ASSERT_EQ(count("GunKeyCollectLayer"), 1);
    GunGameData::KeyCnt(3);  // as many keys again: still no second chest screen
    // Stands for the reward layer closing and sets off the second end step; no reward layer has to
    // be opened for it.
    engine::Messages::Post("RewardLayerClose");
    StepSeconds(2);
    EXPECT_EQ(count("GunRateLayer"), 1);
    EXPECT_EQ(count("GunKeyCollectLayer"), 1);
    // The repeated end step must still leave the buttons showing and the screen open to touches.
    EXPECT_TRUE(Child(layer, "bottonRoot")->activeSelf());
    EXPECT_TRUE(layer->GetComponent<engine::CanvasGroup>()->blocksRaycasts);
}

TEST_F(GameOverLayerTest, LeavingAfterAStarEndsTheTutorialAndItsFreeRelives) {
    struct Case {
        int stars;
        bool tutorialOver;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{3, true}}) {
        SCOPED_TRACE(c.stars);
        // The settings and the static counter carry over from case to case, so both are set again
        // each time; the call with an argument writes and the one without reads.
        GunGameData::IsGuide(1);
        GunPlaySession::FreeReliveCnt = 2;
        GameOverLayer* layer = Open({1008, c.stars, 0, 0, false, c.stars > 0, 1});
        StepFrames(1);
        EXPECT_EQ(GunGameData::IsGuide(), 1) << "only leaving the screen decides";
        layer->Close();
        StepFrames(1);
        // Without a star the tutorial and its two free relives stay for another try; a single star
        // is enough to end both.
        EXPECT_EQ(GunGameData::IsGuide(), c.tutorialOver ? 0 : 1);
        EXPECT_EQ(GunPlaySession::FreeReliveCnt, c.tutorialOver ? 0 : 2);
    }
}

// A song of the player's own has no picture of its id: the result showed a blank white square.
TEST_F(GameOverLayerTest, TheSongsPictureShowsForAShippedSongAndForOneOfThePlayers) {
    // The offset of 4 picks one of the player's own songs other than the first; its picture goes
    // by the shared name "mysong" and not by its id.
    for (const auto& [id, sprite] : {std::pair{3, "3"}, std::pair{GunMySongs::kFirstId + 4, "mysong"}}) {
        SCOPED_TRACE(id);
        GameOverLayer* layer = Open({id, 1, 0, 0, false, true, 1});
        StepFrames(1);
        auto* icon = layer->FindChild<engine::Image>("result/songIcon");
        // An image without a sprite is the blank square, so this is checked before the name is
        // read.
        ASSERT_TRUE(icon->sprite);
        EXPECT_EQ(icon->sprite->name, sprite);
        layer->Close();
        StepFrames(1);
    }
}

TEST_F(GameOverLayerTest, BackOpensTheMainScreen) {
    GameOverLayer* layer = Open({3, 0, 0, 0, false, true, 1});
    // Nothing is animated for a play without stars or gold, so the back button takes touches well
    // within two seconds.
    StepSeconds(2);
    ASSERT_TRUE(layer);
    ASSERT_TRUE(Tap("Canvas/SafeArea/GameOverLayer/bottonRoot/backBtn"));
    // The result screen is gone one frame after the tap, so its instance is looked at only then.
    StepFrames(1);
    EXPECT_FALSE(GameOverLayer::s_instance);
    EXPECT_TRUE(IsOpen("GunMainLayer"));
}

}  // namespace
