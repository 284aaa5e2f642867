// The chapter card: star and key figures and bars, the next unclaimed milestone, claiming it,
// and the key and login shortcuts.
#include "game/song/GunSongChapter.h"

#include <map>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/data/GunGameData.h"
#include "game/reward/GunRewardLayer.h"
#include "tests/game/song/SongListFixture.h"

using namespace testing_support;
using namespace song_test;

namespace {

// Opens the song list on three songs and a small chapter table, finds the chapter card in its
// first cell and checks figures, bars, red dots and claims. Stars, keys and claimed milestones go
// into GunGameData before the card is opened, since it draws itself from them; a later change is
// followed by the RewardLayerClose message. Buttons are tapped on screen rather than called. The
// card is opened both from the home page and from the result screen, and a test that opens it
// again destroys the earlier list first.
class GunSongChapterTest : public SongListTest {
protected:
    void SetUp() override {
        SongListTest::SetUp();
        PutTable("songTable",
                 std::string(kSongHeader) + SongRow(1, 0, 0) + SongRow(2, 0, 0) + SongRow(3, 0, 0));
        // Chapter 1 has milestones at 5, 10 and 20 stars; the number after the underscore is the
        // amount paid, so 2_20 gives 20 diamonds. The row of chapter 2 must not turn up on the
        // card of chapter 1.
        PutTable(
            "chapter",
            "index\tchapter\tstar\treward\n1\t1\t5\t2_20\n2\t1\t10\t2_50\n3\t1\t20\t2_40\n4\t2\t30\t2_99\n");
    }
    // One star count for each of the three songs; the card shows their sum, so 3, 3 and 1 read as
    // 07.
    static void Stars(int a, int b, int c) {
        GunGameData::SetLocalSongData(1, LocalSongData(1, 1, a, 0));
        GunGameData::SetLocalSongData(2, LocalSongData(2, 1, b, 0));
        GunGameData::SetLocalSongData(3, LocalSongData(3, 1, c, 0));
    }
    // Looks through the direct children of the first cell for the card. Without one the test is
    // marked failed and null comes back.
    GunSongChapter* Card(const std::string& from = "homepage") {
        list_ = Open(from);
        engine::GameObject* cell = list_->scroller->GetCellViewAtDataIndex(0);
        for (int i = 0; cell && i < cell->transform()->childCount(); ++i)
            if (auto* c = cell->transform()->GetChild(i)->gameObject()->GetComponent<GunSongChapter>())
                return c;
        ADD_FAILURE() << "no chapter card";
        return nullptr;
    }
    static void Press(engine::Button* b) { TapAt(ScreenPointOf(*b->gameObject())); }
    // The reward pop-up grants, offers its close button after a moment, and closing it redraws
    // the card.
    static void CloseReward() {
        ASSERT_TRUE(GunRewardLayer::s_instance);
        StepSeconds(2.5f);
        GunRewardLayer::s_instance->OnClickClose();
        StepSeconds(1);
    }
    UISongLayer* list_ = nullptr;
};

TEST_F(GunSongChapterTest, ShowsTheFirstUnclaimedMilestoneWithItsBar) {
    Stars(3, 3, 1);
    GunGameData::ChangeChapterStarState(1, 5, 1);
    GunSongChapter* card = Card();
    EXPECT_EQ(card->starTxt->text, " 07");
    EXPECT_EQ(card->progressStarTxt->text, " 07/ 10");
    // The full bar is 192 wide: 7 of 10 stars give 0.7 * 192 = 134.4. The milestone of 5 is
    // already claimed, so the bar counts towards 10.
    EXPECT_FLOAT_EQ(card->starSlider->sizeDelta().x, 134.4f);
    EXPECT_FLOAT_EQ(card->starSlider->sizeDelta().y, 12);
    EXPECT_FALSE(card->starRed->activeSelf());
    EXPECT_EQ(card->starRewardAni->GetCurrentAnimatorStateInfo().name, "empty");

    Press(card->btn_starReward);
    EXPECT_EQ(Tips(), (std::vector<std::string>{Text("Not Enough Stars")}));
    EXPECT_EQ(GunGameData::GetChapterStarState(1, 10), 0);
}

TEST_F(GunSongChapterTest, KeyCounterAndBarFollowTheKeysAndThreeOpenTheChests) {
    struct Case {
        int keys;
        const char* progress;
        float width;
        bool red;
    };
    for (const Case& c :
         {Case{0, "00/03", 0, false}, Case{2, "02/03", 128, false}, Case{3, "03/03", 192, true}}) {
        SCOPED_TRACE(c.keys);
        GunGameData::KeyCnt(c.keys);
        GunSongChapter* card = Card();
        EXPECT_EQ(card->progressKeyTxt->text, c.progress);
        EXPECT_EQ(card->keyTxt->text, "0" + std::to_string(c.keys));
        // The same 192 is shared out over three keys: 2 / 3 * 192 = 128.
        EXPECT_FLOAT_EQ(card->keySlider->sizeDelta().x, c.width);
        EXPECT_EQ(card->keyRed->activeSelf(), c.red);
        EXPECT_EQ(card->keyRewardAni->GetCurrentAnimatorStateInfo().name, c.red ? "wiggle" : "empty");
        Press(card->btn_keyReward);
        const bool opened = engine::GameObject::Find("Canvas/SafeArea/GunKeyCollectLayer") != nullptr;
        EXPECT_EQ(opened, c.red);
        if (!c.red) {
            EXPECT_EQ(Tips().back(), Text("Not Enough Keys"));
        }
        // Only the case with three keys opens the chests. They and the list are removed so that no
        // pass leaves objects for a later search to find.
        if (auto* chests = engine::GameObject::Find("Canvas/SafeArea/GunKeyCollectLayer"))
            engine::DestroyImmediate(chests);
        engine::DestroyImmediate(list_->gameObject());
    }
}

TEST_F(GunSongChapterTest, ClaimingPaysTheRewardOnceAndMovesToTheNextMilestone) {
    Stars(3, 3, 3);
    GunSongChapter* card = Card();
    ASSERT_TRUE(card->_isCanStarClick);
    EXPECT_TRUE(card->starRed->activeSelf());
    EXPECT_EQ(card->starRewardAni->GetCurrentAnimatorStateInfo().name, "wiggle");

    Press(card->btn_starReward);  // 5 stars: 20 diamonds
    // The press itself marks the milestone as claimed, before the pop-up closes.
    EXPECT_EQ(GunGameData::GetChapterStarState(1, 5), 1);
    CloseReward();
    EXPECT_EQ(GunGameData::GetMyDiamond(), 20);
    EXPECT_EQ(card->progressStarTxt->text, " 09/ 10");
    EXPECT_FALSE(card->_isCanStarClick);
    // The card now stands at 9 of 10, so a second press must leave the diamonds as they are.
    Press(card->btn_starReward);
    EXPECT_EQ(GunGameData::GetMyDiamond(), 20);

    // 3 + 3 + 4 = 10 reaches the next milestone, and the message makes the open card take in the
    // new stars without a reward pop-up.
    Stars(3, 3, 4);
    engine::Messages::Post("RewardLayerClose");
    Press(card->btn_starReward);  // 10 stars: 50 diamonds
    CloseReward();
    EXPECT_EQ(GunGameData::GetMyDiamond(), 70);
    EXPECT_EQ(card->progressStarTxt->text, " 10/ 20");

    // The first claim is logged under the nu_ name and the second under the plain one, which is
    // why the last event carries star 10. The refused press in between adds neither.
    const std::vector<std::string> want = {"nu_click_starreward", "click_starreward"};
    std::vector<std::string> got;
    for (const auto& e : Events())
        if (e.find("starreward") != std::string::npos) got.push_back(e);
    EXPECT_EQ(got, want);
    EXPECT_EQ(*FindProp(*analytics_->Last("product", "click_starreward"), "star"), AnalyticValue(10));
    EXPECT_EQ(GunGameData::IsFirstGetStarReward(), 0);
}

TEST_F(GunSongChapterTest, EveryMilestoneClaimedLeavesTheLastOneShown) {
    Stars(3, 3, 3);
    for (int star : {5, 10, 20}) GunGameData::ChangeChapterStarState(1, star, 1);
    GunSongChapter* card = Card();
    EXPECT_EQ(card->starTxt->text, " 09");
    EXPECT_FALSE(card->_isCanStarClick);
    // No milestone of chapter 1 is left, and the card must not move on to the 30 stars of chapter
    // 2.
    EXPECT_EQ(card->_curChapterData, nullptr);
}

TEST_F(GunSongChapterTest, LoginShortcutOpensTheLoginRewardsAndTheResultCardHasNone) {
    GunSongChapter* home = Card();
    ASSERT_NE(home->btn_dailyLogin, nullptr);
    Press(home->btn_dailyLogin);
    EXPECT_NE(engine::GameObject::Find("Canvas_High/UIDailyLoginLayer"), nullptr);
    engine::DestroyImmediate(list_->gameObject());
    EXPECT_EQ(Card("settlement_play")->btn_dailyLogin, nullptr);
}

// The result screen's card is the home card without its title and login shortcut: its reward
// buttons carry the same pictures (the key, the red dots that say a reward waits).
TEST_F(GunSongChapterTest, TheResultsCardShowsTheHomeCardsPicturesOnItsRewardButtons) {
    GunSongChapter* home = Card();
    std::map<std::string, std::string> pictures;
    for (const char* button : {"star/btn_starReward", "key/btn_keyReward"}) {
        engine::Transform* b = home->transform()->Find(button);
        ASSERT_NE(b, nullptr);
        for (int i = 0; i < b->childCount(); ++i)
            if (auto* img = b->GetChild(i)->gameObject()->GetComponent<engine::Image>())
                pictures[std::string(button) + "/" + b->GetChild(i)->gameObject()->name()] =
                    img->sprite ? img->sprite->name : "";
    }
    // With an empty map the loop below would check nothing.
    ASSERT_GE(pictures.size(), 4u);
    // The map holds copies of the names, so it outlives the home card; home must not be used after
    // this.
    engine::DestroyImmediate(list_->gameObject());
    GunSongChapter* over = Card("settlement_play");
    for (const auto& [path, sprite] : pictures) {
        SCOPED_TRACE(path);
        engine::Transform* part = over->transform()->Find(path);
        ASSERT_NE(part, nullptr) << "missing on the result's card";
        auto* img = part->gameObject()->GetComponent<engine::Image>();
        ASSERT_NE(img, nullptr);
        ASSERT_TRUE(img->sprite) << "a plain square where a picture belongs";
        EXPECT_EQ(img->sprite->name, sprite);
    }
}

}  // namespace
