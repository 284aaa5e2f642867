// The main screen: tabs, their pages, icons, tints, sounds and analytics; the top panel's
// figures; the daily login offer on the way back from a result.
#include "game/mainui/GunMainLayer.h"

#include "engine/core/Clock.h"
#include "engine/text/Culture.h"
#include "engine/ui/Image.h"
#include "game/data/GunGameData.h"
#include "game/mainui/GunTopPanel.h"
#include "game/song/UISongLayer.h"
#include "game/ui/GunLayerManager.h"
#include "tests/game/mainui/ScreensFixture.h"

using namespace testing_support;
using L = GunConsts::Layer;

namespace {

// Scene path of the main screen; the tests append the names of tabs and child objects to it.
constexpr const char* kMain = "Canvas/SafeArea/GunMainLayer";

class GunMainLayerTest : public screens_test::ScreensTest {
protected:
    GunMainLayer* OpenMain() {
        auto* main = dynamic_cast<GunMainLayer*>(GunLayerManager::ShowLayer(L::GunMainLayer));
        EXPECT_NE(main, nullptr);
        StepFrames(2);
        return main;
    }
    // Gives an empty string for an image without a sprite. The tab itself must exist, since the
    // results of Find and GetComponent are used unchecked.
    static std::string IconOf(const char* tab) {
        auto* img = engine::GameObject::Find(std::string(kMain) + "/bottomTrans/" + tab + "/Image")
                        ->GetComponent<engine::Image>();
        return img->sprite ? img->sprite->name : "";
    }
    // Reads the tab's own image, not the child "Image" that holds the icon: 1 when tinted as
    // chosen, 0 when not.
    static float AlphaOf(const char* tab) {
        return engine::GameObject::Find(std::string(kMain) + "/bottomTrans/" + tab)
            ->GetComponent<engine::Image>()
            ->color.a;
    }
    // Counts every switch sound still playing, so a caller that wants the sound of one tap stops
    // the others first.
    static int SwitchSounds() {
        int n = 0;
        for (const auto& s : PlayingSounds()) n += s.find("switch_page") != std::string::npos;
        return n;
    }
    // A page is null until its tab is first opened, and such a page counts as not shown.
    static bool Shown(const engine::Ref<LayerBase>& page) {
        return page && page->gameObject()->activeInHierarchy();
    }
};

TEST_F(GunMainLayerTest, OpensOnTheSongListWithoutThePageSoundThenEveryTapSoundsIncludingTheSameTab) {
    GunMainLayer* main = OpenMain();
    ASSERT_TRUE(main->songLayer);
    EXPECT_EQ(main->songLayer->curFrom, "homepage");
    EXPECT_EQ(SwitchSounds(), 0);
    EXPECT_TRUE(engine::GameObject::Find("PrefCamera")->activeSelf());

    // btn_set comes twice on purpose: the second tap hits the tab already chosen and must sound as
    // well.
    for (const char* tab : {"btn_song", "btn_set", "btn_set"}) {
        SCOPED_TRACE(tab);
        StopSounds();
        ASSERT_TRUE(Tap(std::string(kMain) + "/bottomTrans/" + tab));
        EXPECT_EQ(SwitchSounds(), 1);
    }
}

TEST_F(GunMainLayerTest, EachTabShowsOnlyItsPageMadeOnceWithItsIconAndTint) {
    GunMainLayer* main = OpenMain();
    struct Case {
        const char* button;
        const char* songIcon;
        const char* gunIcon;
        const char* setIcon;
        float songA, gunA, setA;
    };
    // Shop and search expect 0 for all three tints, because just the song, gun and set tabs are
    // compared here. The song tab comes last, so the checks after the loop see the shop and search
    // icons after another tab was chosen.
    const Case cases[] = {
        {"btn_gun", "zjm_icn_zy2", "hc_icn_gun_xz", "zjm_icn_set", 0, 1, 0},
        {"btn_set", "zjm_icn_zy2", "hc_icn_gun", "zjm_icn_set2", 0, 0, 1},
        {"btn_shop", "zjm_icn_zy2", "hc_icn_gun", "zjm_icn_set", 0, 0, 0},
        {"btn_search", "zjm_icn_zy2", "hc_icn_gun", "zjm_icn_set", 0, 0, 0},
        {"btn_song", "zjm_icn_zy", "hc_icn_gun", "zjm_icn_set", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(Tap(std::string(kMain) + "/bottomTrans/" + c.button));
        EXPECT_EQ(IconOf("btn_song"), c.songIcon);
        EXPECT_EQ(IconOf("btn_gun"), c.gunIcon);
        EXPECT_EQ(IconOf("btn_set"), c.setIcon);
        EXPECT_EQ(AlphaOf("btn_song"), c.songA);
        EXPECT_EQ(AlphaOf("btn_gun"), c.gunA);
        EXPECT_EQ(AlphaOf("btn_set"), c.setA);
        // Each term adds 0 or 1, so a sum of 1 means exactly one page is visible: the old page was
        // hidden and the new one shown.
        const int shown = Shown(main->shopLayer) + Shown(main->gunLayer) + Shown(main->setLayer) +
                          Shown(main->searchLayer) +
                          (main->songLayer && main->songLayer->gameObject()->activeSelf());
        EXPECT_EQ(shown, 1);
    }
    // The shop and search icons are set when chosen and stay so.
    EXPECT_EQ(IconOf("btn_shop"), "sc_bn_shop_l");
    EXPECT_EQ(IconOf("btn_search"), "sc_bn_sou_l");

    // The gun page is remembered before a second visit. The same pointer, and still five children
    // for five tabs, show that pages are reused and not built again.
    LayerBase* gun = main->gunLayer.get();
    ASSERT_TRUE(Tap(std::string(kMain) + "/bottomTrans/btn_gun"));
    EXPECT_EQ(main->gunLayer.get(), gun);
    EXPECT_EQ(engine::GameObject::Find(std::string(kMain) + "/childRoot")->transform()->childCount(), 5);
}

TEST_F(GunMainLayerTest, GunTabIsReportedEveryTimeItIsChosen) {
    OpenMain();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Tap(std::string(kMain) + "/bottomTrans/btn_gun"));
        // Going back to the songs makes the next gun tap a real change of tab, so two rounds must
        // give two events.
        ASSERT_TRUE(Tap(std::string(kMain) + "/bottomTrans/btn_song"));
    }
    int merge = 0;
    for (const auto& e : Events()) merge += e == "click_main_mergeTab";
    EXPECT_EQ(merge, 2);
}

TEST_F(GunMainLayerTest, TopPanelShowsCompactBalancesStarsAndLevelAndFollowsTheProfile) {
    GunMainLayer* main = OpenMain();
    GunTopPanel* top = main->top;
    // The screen is already open and no frame is stepped, so the labels must follow the profile at
    // once. Figures are rounded to one decimal: 1240 gives "1.2k" and 3456789 gives "3.5m".
    GunGameData::ChangeMyDiamond(1240, "test");
    GunGameData::ChangeMyGold(3'456'789);
    GunGameData::CurMaxGunLv(7);
    EXPECT_EQ(top->text_diamond->text, "1.2k");
    EXPECT_EQ(top->text_gold->text, "3.5m");
    EXPECT_EQ(top->text_lv->text, "Lv.7");

    // The third value is the song's stars: 3 and 2 make the 5 expected once the message makes the
    // panel read them again.
    GunGameData::SetLocalSongData(1, LocalSongData(1, 1, 3, 0));
    GunGameData::SetLocalSongData(2, LocalSongData(2, 1, 2, 0));
    EXPECT_EQ(top->text_star->text, "0");  // stars change without a message of their own
    engine::Messages::Post("RewardLayerClose");
    EXPECT_EQ(top->text_star->text, "5");
}

class DailyLoginOnReturn : public GunMainLayerTest {
protected:
    // Opens the main screen as the result screen's close does, and says whether the login
    // rewards came up.
    bool ReturnFromResult() {
        // A main screen left from an earlier call is closed first, and given a frame to go, so
        // that OpenMain goes through a fresh opening.
        if (auto* live = GunMainLayer::s_instance.get()) {
            live->Close();
            StepFrames(1);
        }
        // Set after the close above, so that the opening sees the result screen here whatever
        // closing left behind.
        GunLayerManager::curLastLayer = L::GameOverLayer;
        OpenMain();
        engine::GameObject* login = engine::GameObject::Find("Canvas_High/UIDailyLoginLayer");
        const bool opened = login != nullptr;
        // Destroyed at once, since a screen still present would be found by the next call and
        // taken for a new offer.
        if (login) engine::DestroyImmediate(login);
        return opened;
    }
};

TEST_F(DailyLoginOnReturn, OffersOncePerDayAndNotAfterTodaysRewardWasTaken) {
    // The calls build on each other: the first uses up today's offer, so the second must find
    // none.
    EXPECT_TRUE(ReturnFromResult());
    EXPECT_FALSE(ReturnFromResult());  // same day, already offered

    engine::Clock::Advance(86400);
    // Stores today's date as a claim would. The clock has just moved on a day, so yesterday's
    // offer is no longer the reason for the refusal.
    GunGameData::dailyLoginDate(engine::text::ToShortDateString(engine::Clock::Now()));
    EXPECT_FALSE(ReturnFromResult());  // today's reward already taken

    // A further day on, there is neither an offer nor a claim for the date, and the rewards come
    // up again.
    engine::Clock::Advance(86400);
    EXPECT_TRUE(ReturnFromResult());
}

TEST_F(DailyLoginOnReturn, NotOfferedWhenTheLastClosedScreenWasNotTheResult) {
    // The day is as fresh as in the first call of the test above; just the last closed screen
    // differs.
    GunLayerManager::curLastLayer = L::GunSetLayer;
    OpenMain();
    EXPECT_EQ(engine::GameObject::Find("Canvas_High/UIDailyLoginLayer"), nullptr);
}

}  // namespace
