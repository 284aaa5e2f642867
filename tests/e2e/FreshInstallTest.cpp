// A fresh install played in-process over the packed content, every screen reached by pointer
// taps through the real event system: start-up, the tutorial song (the autoplay bot steering),
// its result, the main screen's tabs, settings switches, a language change re-labelling live
// texts, ratings, unlocking a song with exactly its price in diamonds and playing it from the
// local content server, an unlock refused for too few diamonds, and a star reward claimed.
#include "engine/autoplay/AutoplayBot.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunGameUILayer.h"
#include "game/playflow/GameLoadLayer.h"
#include "game/playflow/GameOverLayer.h"
#include "game/playflow/GunAutoplaySource.h"
#include "game/resource/GunResourceManager.h"
#include "game/reward/GunRewardLayer.h"
#include "game/settings/GunRateLayer.h"
#include "game/song/GunSongChapter.h"
#include "game/song/UISongItem.h"
#include "game/song/UISongLayer.h"
#include "game/table/ChapterData.h"
#include "game/table/SongData.h"
#include "game/ui/GunConfirmLayer.h"
#include "game/ui/GunLayerManager.h"
#include "tests/e2e/HomeList.h"
#include "tests/game/boot/PackedGame.h"

using namespace testing_support;

namespace {

constexpr const char* kMain = "Canvas/SafeArea/GunMainLayer";

class FreshInstallTest : public packed_test::PackedGameTest {
protected:
    void StartBot() {
        engine::GameObject* go = engine::GameObject::Create("Autoplay");
        engine::Engine::Instance().MarkPersistent(go);
        go->AddComponent<engine::autoplay::AutoplayBot>()->SetSource(&source_);
    }
    // Plays on until the result screen shows, then leaves it by its back button.
    void PlayToResultAndBack() {
        // The tutorial's welcome card is continued by a tap, as a player would.
        ASSERT_TRUE(StepUntilReal(
            [] {
                const char* card = "Canvas_High/GuideLayer/root/continueBtn";
                if (engine::GameObject* go = engine::GameObject::Find(card); go && go->activeInHierarchy())
                    Tap(card);
                // The second play opens on the skin panel; its button puts it away again.
                GunGameUILayer* hud = GunGameUILayer::s_instance.get();
                if (hud && hud->_isShowSkin && GunGameScene::instance &&
                    GunGameScene::instance->gameState == GunGameScene::eGameState::WaitStart)
                    TapAt(ScreenPointOf(*hud->btn_skin->gameObject()));
                return static_cast<bool>(GameOverLayer::s_instance);
            },
            240));
        // The result shows its figures (and may ask for a rating first) before its buttons.
        const char* back = "Canvas/SafeArea/GameOverLayer/bottonRoot/backBtn";
        ASSERT_TRUE(StepUntilReal(
            [&] {
                if (engine::GameObject::Find("Canvas_High/GunRateLayer"))
                    Tap("Canvas_High/GunRateLayer/root/closeBtn");
                engine::GameObject* b = engine::GameObject::Find(back);
                return b && b->activeInHierarchy();
            },
            60));
        // The rating prompt may come up a moment after the buttons: the player closes it first.
        for (int i = 0; i < 30; ++i) {
            if (engine::GameObject::Find("Canvas_High/GunRateLayer"))
                Tap("Canvas_High/GunRateLayer/root/closeBtn");
            StepSeconds(0.1f);
        }
        ASSERT_TRUE(Tap(back));
        ASSERT_TRUE(StepUntilReal([] { return static_cast<bool>(GunMainLayer::s_instance); }, 60));
        StepFrames(2);
        if (auto* login = engine::GameObject::Find("Canvas_High/UIDailyLoginLayer"))
            engine::DestroyImmediate(login);
    }
    static UISongLayer* List() { return GunMainLayer::s_instance->songLayer.get(); }
    static UISongItem* Row(int id) { return e2e_test::SongRow(id); }
    static GunSongChapter* Chapter() { return e2e_test::ChapterCard(); }
    static void Press(engine::Component* c) { TapAt(ScreenPointOf(*c->gameObject())); }
    static std::string Tab(const char* name) { return std::string(kMain) + "/bottomTrans/" + name; }

    GunAutoplaySource source_;
};

TEST_F(FreshInstallTest, TutorialThenEveryScreenByTapsThenAnUnlockedSongDownloadedAndPlayed) {
    ASSERT_EQ(GunGameData::IsGuide(), 1);
    ASSERT_TRUE(Boot());
    StartBot();
    PlayToResultAndBack();
    EXPECT_EQ(GunGameData::IsGuide(), 0);
    EXPECT_EQ(GunGameData::GetLocalSongData(1008).starNum, 3);

    // Tabs: each shows its page.
    for (const char* tab : {"btn_gun", "btn_shop", "btn_search", "btn_set", "btn_song"}) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(Tap(Tab(tab)));
    }
    EXPECT_TRUE(List()->gameObject()->activeInHierarchy());

    // Settings page: the vibration switch, then French and back, re-labelling the page live.
    ASSERT_TRUE(Tap(Tab("btn_set")));
    const std::string set = std::string(kMain) + "/childRoot/GunSetLayer/panel";
    ASSERT_TRUE(Tap(set + "/btn_vibrate"));
    EXPECT_EQ(GunGameData::GetIsVibrate(), 0);
    auto* title = engine::GameObject::Find(set + "/title")->GetComponent<engine::Text>();
    auto* songsTab = engine::GameObject::Find(Tab("btn_song") + "/label")->GetComponent<engine::Text>();
    const std::string englishTitle = title->text, englishTab = songsTab->text;
    ASSERT_TRUE(Tap(set + "/btn_language"));
    ASSERT_TRUE(Tap("Canvas_High/GunLanguageLayer/panel/root/French"));
    StepFrames(1);
    EXPECT_EQ(GunGameData::Language(), "French");
    EXPECT_NE(title->text, englishTitle);
    EXPECT_NE(songsTab->text, englishTab);
    EXPECT_EQ(songsTab->text, GunLanguagesTable::Instance()->Name("tab_songs"));
    ASSERT_TRUE(Tap(set + "/btn_language"));
    ASSERT_TRUE(Tap("Canvas_High/GunLanguageLayer/panel/root/English"));
    StepFrames(1);
    EXPECT_EQ(title->text, englishTitle);

    // Ratings: 3 stars only closes; 5 stars twice within the month reviews once.
    for (int stars : {3, 5, 5}) {
        SCOPED_TRACE(stars);
        ASSERT_TRUE(Tap(set + "/btn_rate"));
        ASSERT_TRUE(Tap("Canvas_High/GunRateLayer/root/content/stars/star" + std::to_string(stars - 1)));
        ASSERT_TRUE(Tap("Canvas_High/GunRateLayer/root/ensureBtn"));
        StepFrames(1);
    }
    EXPECT_EQ(GunGameData::ReviewTime(), engine::Clock::Now().AddMonths(1).Ticks());
    ASSERT_TRUE(Tap(Tab("btn_song")));

    // Star reward: the tutorial's three stars reach the first milestone.
    const int64_t diamondsBefore = GunGameData::GetMyDiamond();
    GunSongChapter* card = Chapter();
    ASSERT_TRUE(card && card->_isCanStarClick);
    Press(card->btn_starReward);
    ASSERT_TRUE(StepUntilReal([] { return static_cast<bool>(GunRewardLayer::s_instance); }, 60));
    EXPECT_EQ(GunGameData::GetChapterStarState(1, card->list.front()->star), 1);
    StepSeconds(2.5f);
    GunRewardLayer::s_instance->OnClickClose();
    StepSeconds(1);
    EXPECT_GT(GunGameData::GetMyDiamond(), diamondsBefore);

    // Too few diamonds for song 7: only a tip.
    GunGameData::ChangeMyDiamond(-GunGameData::GetMyDiamond(), "test");
    GunGameData::ChangeMyDiamond(60, "test");
    UISongItem* seven = Row(7);
    ASSERT_TRUE(seven && seven->diamondBtn->gameObject()->activeInHierarchy());
    Press(seven->diamondBtn);
    EXPECT_EQ(GunGameData::GetMyDiamond(), 60);
    EXPECT_EQ(GunGameData::GetLocalSongData(7).isUnlock, 0);

    // Song 4 costs exactly 60: unlocked, entered, downloaded, played, back.
    UISongItem* four = Row(4);
    ASSERT_TRUE(four);
    Press(four->diamondBtn);
    ASSERT_TRUE(GunConfirmLayer::s_instance) << "the price is asked first";
    StepSeconds(0.5f);  // its panel has come up
    Press(GunConfirmLayer::s_instance->btn_ok);
    EXPECT_EQ(GunGameData::GetMyDiamond(), 0);
    EXPECT_EQ(GunGameData::GetLocalSongData(4).isUnlock, 1);
    EXPECT_TRUE(GameLoadLayer::s_instance);
    PlayToResultAndBack();
    EXPECT_EQ(GunGameData::GetLocalSongData(4).starNum, 3);
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "vercache/resources" /
                                        GunResourceManager::StoredAudioName("Songs/4.mp3")));
    UISongItem* played = Row(4);
    ASSERT_TRUE(played);
    EXPECT_TRUE(played->playBtn->gameObject()->activeInHierarchy());
    EXPECT_EQ(played->starImgLst[2]->sprite->name, "zjm_icn_star2");
}

}  // namespace
