// The song list's rows: their order at home and on the result screen, their sizes, and what each
// row offers and does for every unlock kind.
#include "game/song/UISongLayer.h"

#include "engine/assets/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/GunGameData.h"
#include "engine/text/Format.h"
#include "game/table/SongData.h"
#include "game/ui/GunConfirmLayer.h"
#include "tests/game/song/SongListFixture.h"

using namespace testing_support;
using namespace song_test;

namespace {

// Checks the song list by its row data, its visible widgets and what it changes elsewhere. Each
// test puts a song table in place, opens the list for a `from` that selects the home or the result
// layout, and reaches a row through Row, which scrolls it into view first. Taps and direct calls
// then act on the row, and the effects are read from the profile in GunGameData, the tips, the
// recorded analytics and the loads held by the fixture's loader. Ids turns every row that is not a
// song into 0, so the closing header at home reads the same as the card at the top.
std::vector<int> Ids(const UISongLayer* list) {
    std::vector<int> ids;
    for (const auto& row : list->_data) {
        if (const auto* s = std::get_if<const SongData*>(&row))
            ids.push_back((*s)->id);
        else
            ids.push_back(0);  // the chapter card
    }
    return ids;
}

class UISongLayerTest : public SongListTest {};

TEST_F(UISongLayerTest, ResultScreenListsLockedSongsFirstThenOpenOnesNewestFirst) {
    // A locked, B open, C locked, D open.
    PutTable("songTable", std::string(kSongHeader) + SongRow(1, 1, 0) + SongRow(2, 0, 0) + SongRow(3, 2, 10) +
                              SongRow(4, 0, 0));
    // With unlock type 0 as open, songs 1 and 3 are locked and keep their table order, while open
    // songs 2 and 4 come after them in reverse: 0, 1, 3, 4, 2.
    UISongLayer* list = Open("settlement_play");
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 3, 4, 2}));
    EXPECT_TRUE(Visible(list->songListOverContent));
    EXPECT_FALSE(Visible(list->songListContent));
    EXPECT_FLOAT_EQ(list->GetCellViewSize(*list->scroller, 0), 107);
    EXPECT_FLOAT_EQ(list->GetCellViewSize(*list->scroller, 1), 161);
    // Only the first song row of the result list is highlighted.
    EXPECT_TRUE(Row(list, 1)->effectObj->activeSelf());
    // Song 3 is locked like song 1 but is the second song row, so the highlight follows the
    // position and not the lock.
    EXPECT_FALSE(Row(list, 3)->effectObj->activeSelf());

    // The same layer is loaded again, so whatever the result layout set, such as the visible
    // content, the card's size and the highlight, has to be undone by this call.
    list->loadSongList("homepage");
    // At home the "My songs" header closes the list (with no songs of the player's own under it).
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 2, 3, 4, 0}));
    EXPECT_TRUE(Visible(list->songListContent));
    EXPECT_FALSE(Visible(list->songListOverContent));
    EXPECT_FLOAT_EQ(list->GetCellViewSize(*list->scroller, 0), 408);
    EXPECT_FALSE(Row(list, 1)->effectObj->activeSelf());
}

TEST_F(UISongLayerTest, LockedRowsOfferWhatTheirUnlockKindAllowsAndTheResultScreenNeverDiamonds) {
    // Types 0 to 3 are free, ad, diamonds, and diamonds or ad. Type 7 stands for a kind the row
    // does not know: it must offer no button at all.
    PutTable("songTable", std::string(kSongHeader) + SongRow(1, 0, 0) + SongRow(2, 1, 0) + SongRow(3, 2, 30) +
                              SongRow(4, 3, 40) + SongRow(5, 7, 50));
    struct Case {
        int id;
        const char* from;
        bool play, diamond, ad;
        const char* diamondText;
    };
    // On the result screen song 3 loses its only button, and song 4 keeps just the ad. The price
    // text is checked only where the diamond button shows.
    const Case cases[] = {
        {1, "homepage", true, false, false, ""},         {2, "homepage", false, false, true, ""},
        {3, "homepage", false, true, false, "30"},       {4, "homepage", false, true, true, "40"},
        {5, "homepage", false, false, false, ""},        {2, "settlement_play", false, false, true, ""},
        {3, "settlement_play", false, false, false, ""}, {4, "settlement_play", false, false, true, ""},
    };
    for (const char* from : {"homepage", "settlement_play"}) {
        UISongLayer* list = Open(from);
        for (const Case& c : cases) {
            if (std::string(c.from) != from) continue;
            SCOPED_TRACE(std::string(from) + " song " + std::to_string(c.id));
            UISongItem* row = Row(list, c.id);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->playBtn->gameObject()->activeSelf(), c.play);
            EXPECT_EQ(row->diamondBtn->gameObject()->activeSelf(), c.diamond);
            EXPECT_EQ(row->adBtn->gameObject()->activeSelf(), c.ad);
            // Stars appear exactly where the song can be played, so a locked row shows none.
            EXPECT_EQ(row->starRoot->activeSelf(), c.play);
            if (c.diamond) {
                EXPECT_EQ(row->diamondBtnTxt->text, c.diamondText);
            }
        }
        list->Close();
        StepFrames(1);
        engine::DestroyImmediate(list->gameObject());
    }
}

TEST_F(UISongLayerTest, RowShowsTheSongItsStarsDiamondsAndDifficulty) {
    // The last three arguments are tag, diamonds and difficulty: song 1 has tag 1, 5 diamonds and
    // difficulty 3, and song 3 has difficulty 9, which has no label.
    PutTable("songTable", std::string(kSongHeader) + SongRow(1, 0, 0, 1, 5, 3) + SongRow(2, 2, 10, 0, 4, 4) +
                              SongRow(3, 0, 0, 0, 2, 9));
    // The profile marks song 1 as unlocked with two stars, and the next line counts 4 of its 5
    // diamonds as collected. That gives two star2 sprites followed by one star5, and the text
    // "4/5".
    GunGameData::SetLocalSongData(1, LocalSongData(1, 1, 2, 900));
    GunGameData::SetSongZSCnt(1, 4);
    UISongLayer* list = Open("homepage");

    UISongItem* open = Row(list, 1);
    EXPECT_EQ(open->gameObject()->name(), "1");
    EXPECT_EQ(open->songNameTxt->text, "Song 1");
    EXPECT_EQ(open->iconImg->sprite->name, "1");
    EXPECT_EQ(open->difficlutTxt->text, "Hard");
    EXPECT_EQ(open->difficlutImg->sprite->name, "zjm_img_hard");
    EXPECT_TRUE(open->hotObj->activeSelf());
    EXPECT_EQ(open->zsText->text, "4/5");
    std::vector<std::string> stars;
    for (auto* s : open->starImgLst) stars.push_back(s->sprite->name);
    EXPECT_EQ(stars, (std::vector<std::string>{"zjm_icn_star2", "zjm_icn_star2", "zjm_icn_star5"}));

    UISongItem* locked = Row(list, 2);
    // A locked song shows only its total from the table, without a collected part.
    EXPECT_EQ(locked->zsText->text, "4");
    EXPECT_EQ(locked->difficlutTxt->text, "Crary");
    EXPECT_FALSE(locked->hotObj->activeSelf());
    // A difficulty outside the known ones leaves the label empty instead of failing.
    EXPECT_EQ(Row(list, 3)->difficlutTxt->text, "");
}

TEST_F(UISongLayerTest, DiamondUnlockSpendsTheExactPriceStoresTheSongAndEntersIt) {
    PutTable("songTable", std::string(kSongHeader) + SongRow(1, 0, 0) + SongRow(2, 2, 30));
    // The balance equals the price, the smallest amount that is enough; the test with 29 covers
    // the other side of that limit.
    GunGameData::ChangeMyDiamond(30, "test");
    UISongLayer* list = Open("homepage");
    UISongItem* row = Row(list, 2);
    ASSERT_TRUE(Visible(row->diamondBtn));
    // The price is asked first: Cancel spends nothing, the unlock button pays.
    TapAt(ScreenPointOf(*row->diamondBtn->gameObject()));
    ASSERT_TRUE(GunConfirmLayer::s_instance);
    StepSeconds(0.5f);  // its panel has come up
    EXPECT_EQ(GunConfirmLayer::s_instance->txt_question->text,
              engine::text::Format(Text("confirm_unlock_song"), row->songData->name, 30));
    TapAt(ScreenPointOf(*GunConfirmLayer::s_instance->btn_cancel->gameObject()));
    StepFrames(1);
    EXPECT_EQ(GunGameData::GetMyDiamond(), 30);
    // Diamonds and unlock are both checked after Cancel, so a change that pays or unlocks before
    // the answer is noticed.
    EXPECT_EQ(GunGameData::GetLocalSongData(2).isUnlock, 0);
    TapAt(ScreenPointOf(*row->diamondBtn->gameObject()));
    ASSERT_TRUE(GunConfirmLayer::s_instance);
    StepSeconds(0.5f);
    TapAt(ScreenPointOf(*GunConfirmLayer::s_instance->btn_ok->gameObject()));
    // 30 minus 30 leaves 0, which shows that the price was taken once and in full.
    EXPECT_EQ(GunGameData::GetMyDiamond(), 0);
    const LocalSongData stored = GunGameData::GetLocalSongData(2);
    EXPECT_EQ(stored.isUnlock, 1);
    EXPECT_EQ(stored.starNum, 0);
    // The last played song is set when a song is entered, so this tells that the unlock went
    // straight on into song 2.
    EXPECT_EQ(GunGameData::LastSongPlayId(), 2);
    // The row that was tapped is updated in place; the test does not reload the list.
    EXPECT_TRUE(Visible(row->playBtn));
    EXPECT_FALSE(Visible(row->diamondBtn));
    const auto* e = analytics_->Last("product", "click_main_songstart");
    ASSERT_TRUE(e);
    EXPECT_EQ(*FindProp(*e, "type"), AnalyticValue("diamond"));
    EXPECT_EQ(*FindProp(*e, "songname"), AnalyticValue(2));  // the id as a number
}

TEST_F(UISongLayerTest, DiamondUnlockWithTooFewOnlyShowsATip) {
    PutTable("songTable", std::string(kSongHeader) + SongRow(1, 0, 0) + SongRow(2, 2, 30));
    GunGameData::ChangeMyDiamond(29, "test");
    UISongLayer* list = Open("homepage");
    // Called without an argument this reads the last played song, and with one it sets it. Keeping
    // the old value lets the check below hold whatever the start value is.
    const int lastBefore = GunGameData::LastSongPlayId();
    TapAt(ScreenPointOf(*Row(list, 2)->diamondBtn->gameObject()));
    EXPECT_EQ(GunGameData::GetMyDiamond(), 29);
    EXPECT_EQ(GunGameData::GetLocalSongData(2).isUnlock, 0);
    EXPECT_EQ(GunGameData::LastSongPlayId(), lastBefore);
    EXPECT_EQ(Tips(), (std::vector<std::string>{Text("Not Enough Diamonds")}));
}

TEST_F(UISongLayerTest, AdAnswerUnlocksOnlyWhenRewarded) {
    PutTable("songTable", std::string(kSongHeader) + SongRow(1, 0, 0) + SongRow(2, 1, 0));
    UISongLayer* list = Open("settlement_play");
    UISongItem* row = Row(list, 2);
    // The ad's answer is handed to the row directly, so no ad has to run. A refusal leaves the
    // song locked and gives a tip, and the same row can still take a later reward.
    row->OnAdRewarded(false, AdType::UnlockSong);
    EXPECT_EQ(GunGameData::GetLocalSongData(2).isUnlock, 0);
    EXPECT_EQ(Tips(), (std::vector<std::string>{Text("Ads not ready")}));
    row->OnAdRewarded(true, AdType::UnlockSong);
    EXPECT_EQ(GunGameData::GetLocalSongData(2).isUnlock, 1);
    EXPECT_EQ(GunGameData::LastSongPlayId(), 2);
    EXPECT_TRUE(Visible(row->playBtn));
}

TEST_F(UISongLayerTest, SongStartIsReportedByWhereTheListIsShown) {
    PutTable("songTable", std::string(kSongHeader) + SongRow(1, 0, 0) + SongRow(2, 0, 0));
    struct Case {
        const char* from;
        const char* event;
    };
    // A null event means that no start may be reported at all, which is the case for
    // "settlement_next".
    for (const Case& c :
         {Case{"homepage", "click_main_songstart"}, Case{"settlement_play", "click_overpage_songstart"},
          Case{"settlement_next", nullptr}}) {
        SCOPED_TRACE(c.from);
        // Calls from the pass before would otherwise be counted again, and the comparison with
        // exactly one event would fail.
        analytics_->calls.clear();
        UISongLayer* list = Open(c.from);
        TapAt(ScreenPointOf(*Row(list, 1)->playBtn->gameObject()));
        // Other events may be recorded while the list opens, so only names containing "songstart"
        // are compared.
        std::vector<std::string> starts;
        for (const auto& e : Events())
            if (e.find("songstart") != std::string::npos) starts.push_back(e);
        if (c.event) {
            ASSERT_EQ(starts, std::vector<std::string>{c.event});
            EXPECT_EQ(*FindProp(*analytics_->Last("product", c.event), "type"), AnalyticValue("free"));
        } else {
            EXPECT_TRUE(starts.empty());
        }
        // Each pass opens a list of its own, so the one just used is removed first.
        engine::DestroyImmediate(list->gameObject());
    }
}

TEST_F(UISongLayerTest, PreviewSwitchesTheOtherRowsOffAndItsRingFollowsTheDownload) {
    PutTable("songTable", std::string(kSongHeader) + SongRow(1, 0, 0) + SongRow(2, 0, 0) + SongRow(3, 0, 0));
    // The home list opens with the preview of the last played song switched on, so row 1 starts as
    // the playing one.
    GunGameData::LastSongPlayId(1);
    // This makes the loader report song 3 as already loaded, the case without a ring at the end of
    // the test.
    loader_->loaded["Songs/3.mp3"] = true;
    UISongLayer* list = Open("homepage");
    UISongItem* one = Row(list, 1);
    UISongItem* two = Row(list, 2);
    ASSERT_TRUE(one->tryPlayToggle->isOn());
    EXPECT_EQ(one->playIcon->sprite->name, "zjm_btn_stop");
    EXPECT_EQ(two->playIcon->sprite->name, "zjm_btn_play");

    TapAt(ScreenPointOf(*two->tryPlayToggle->gameObject()));
    EXPECT_TRUE(two->tryPlayToggle->isOn());
    EXPECT_FALSE(one->tryPlayToggle->isOn());
    EXPECT_EQ(one->playIcon->sprite->name, "zjm_btn_play");
    EXPECT_EQ(two->playIcon->sprite->name, "zjm_btn_stop");
    ASSERT_TRUE(Visible(two->playProcess));
    ASSERT_FALSE(loader_->held.empty());
    // The newest request belongs to the row just tapped. This is a reference into the loader's
    // vector, so no further load may be requested while it is in use.
    const auto& load = loader_->held.back();
    EXPECT_EQ(load.file, "Songs/2.mp3");
    load.onProgress(0.25f);
    // The ring shows what is still to come: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(two->playProcess->fillAmount, 0.75f);
    load.onload(engine::Resources::Load<engine::AudioClip>("Audios/soundeff/coin"), "");
    EXPECT_FALSE(Visible(two->playProcess));
    // The fill goes back to 1 when the load ends, although the ring is hidden by then.
    EXPECT_FLOAT_EQ(two->playProcess->fillAmount, 1);

    // An already-loaded song shows no ring.
    UISongItem* three = Row(list, 3);
    // Row 2 is still switched on here, so this tap also has to switch it off, as checked below.
    TapAt(ScreenPointOf(*three->tryPlayToggle->gameObject()));
    EXPECT_FALSE(Visible(three->playProcess));
    EXPECT_FALSE(Row(list, 2)->tryPlayToggle->isOn());

    // Switching the playing preview off stops it.
    TapAt(ScreenPointOf(*three->tryPlayToggle->gameObject()));
    EXPECT_TRUE(GunAudioScript::getAudioScript()->mIsStop);
}

}  // namespace
