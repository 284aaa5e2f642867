// The search tab: what the player types finds songs by title or artist in any case and script,
// the rows are the song list's own and work the same, and a search that finds nothing says so.
#include "game/song/SearchLayer.h"

#include "engine/messages/Messages.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/playflow/GameLoadLayer.h"
#include "game/table/GunSongTable.h"
#include "tests/game/song/SongListFixture.h"

using namespace testing_support;
using namespace song_test;

namespace {

// Drives the search page through simulated typing and taps and checks which songs its rows hold.
// SetUp puts a four-song table in place and only then shows the page, so the page lists ids 3 to
// 6. Type and Erase send input to the focused field and step a frame, after which Shown reads the
// ids from the page's row data. A test that searches more than once empties the field with SetText
// in between.
class SearchLayerTest : public SongListTest {
protected:
    void SetUp() override {
        SongListTest::SetUp();
        // Song 5 is the only one with an unlock type other than 0: type 2 at a price of 30.
        // "Skyline" stands in the title of song 3 and in the artist of song 5, so one word can
        // test both fields.
        PutTable("songTable",
                 std::string(kSongHeader) +
                     "3\tCopper Skyline\tRue Calder & The Hum\t2\t0\t0\t0\t0\t3\t6\t5\t20\t35\t3\t120\n" +
                     "4\tMidnight Arcade\tPixel Orchard\t2\t0\t0\t0\t0\t4\t6\t5\t20\t35\t3\t120\n" +
                     "5\tÉté Électrique\tSkyline Choir\t2\t2\t30\t0\t0\t5\t6\t5\t20\t35\t3\t120\n" +
                     "6\tНочной город\tКино Бенд\t2\t0\t0\t0\t0\t6\t6\t5\t20\t35\t3\t120\n");
        engine::Transform* page = engine::GameObject::Find("Canvas/SafeArea")->transform();
        search = dynamic_cast<SearchLayer*>(GunLayerManager::ShowLayer(GunConsts::Layer::SearchLayer, page));
        ASSERT_NE(search, nullptr);
        StepFrames(2);
    }
    std::vector<int> Shown() const {
        std::vector<int> ids;
        // Rows that are not songs are skipped, so an empty result here means no song rows, not
        // necessarily no rows.
        for (const auto& row : search->songLayer->_data)
            if (const auto* s = std::get_if<const SongData*>(&row)) ids.push_back((*s)->id);
        return ids;
    }
    void Type(const std::string& text) {
        engine::EventSystem::current().TypeText(text);
        StepFrames(1);
    }
    void Erase(int letters) {
        for (int i = 0; i < letters; ++i)
            engine::EventSystem::current().PressEditKey(engine::EditKey::Backspace);
        StepFrames(1);
    }
    SearchLayer* search = nullptr;
};

TEST_F(SearchLayerTest, TypingFindsSongsByTitleOrArtistInAnyCaseAndScript) {
    EXPECT_EQ(Shown(), (std::vector<int>{3, 4, 5, 6})) << "an empty search shows every song";
    EXPECT_TRUE(search->inputField->isFocused()) << "the tab opens ready for typing";
    struct Case {
        const char* typed;
        std::vector<int> found;
    };
    const Case cases[] = {
        {"sky", {3, 5}},                       // a title, and an artist
        {"SKYLINE", {3, 5}},                   // any case
        {"été", {5}},                          // accents, typed small
        {"ÉTÉ", {5}},        {"ночной", {6}},  // Cyrillic
        {"КИНО", {6}},       {"orchard", {4}}, {"zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Without this the next word would be typed after the last one, as in "skySKYLINE", and
        // find nothing.
        search->inputField->SetText("");
        Type(c.typed);
        EXPECT_EQ(Shown(), c.found);
        EXPECT_EQ(search->emptyHint->activeSelf(), c.found.empty());
    }
    // The last case leaves "zzz" in the field, so three Backspaces empty it; a different last case
    // needs its own count.
    Erase(3);
    EXPECT_EQ(Shown(), (std::vector<int>{3, 4, 5, 6})) << "erased back to nothing: everything";
}

TEST_F(SearchLayerTest, AResultRowIsTheSongListsRowAndPlaysItsSong) {
    Type("midnight");
    ASSERT_EQ(Shown(), (std::vector<int>{4}));
    UISongItem* row = Row(search->songLayer.get(), 4);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->songNameTxt->text, "Midnight Arcade");
    EXPECT_EQ(row->songSingerTxt->text, "Pixel Orchard");
    search->inputField->SetText("");
    Type("ete");  // no accent typed: nothing (accents count)
    EXPECT_TRUE(Shown().empty());
    search->inputField->SetText("");
    Type("Été");
    UISongItem* locked = Row(search->songLayer.get(), 5);
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->diamondBtn->gameObject()->activeInHierarchy()) << "unlocks as in the list";
    search->inputField->SetText("");
    Type("midnight");
    // Looked up again because the searches in between replaced the results, so the earlier pointer
    // may no longer stand for song 4.
    row = Row(search->songLayer.get(), 4);
    TapAt(ScreenPointOf(*row->playBtn->gameObject()));
    StepFrames(1);
    ASSERT_TRUE(GameLoadLayer::s_instance);
    EXPECT_EQ(GameLoadLayer::s_instance->songId, 4);
    EXPECT_EQ(GameLoadLayer::s_instance->from, "search");
}

}  // namespace

namespace {

// The player's own songs (imported MP3s) are found like the others, also one added while the
// search tab is open.
TEST_F(SearchLayerTest, ThePlayersOwnSongsAreFoundToo) {
    // The word stays in the field, so the message posted below has to repeat this search without
    // any new typing.
    Type("tune");
    EXPECT_TRUE(Shown().empty());
    SongData own;
    own.id = 900001;
    own.name = "My Own Tune";
    own.singer = "Me";
    // The table must hold the song before the message goes out, since the page searches the table
    // when it hears it.
    GunSongTable::Instance()->SetPlayerSongs({own});
    engine::Messages::Post("MySongsChanged");
    StepFrames(1);
    EXPECT_EQ(Shown(), (std::vector<int>{900001}));
    EXPECT_FALSE(search->emptyHint->activeSelf());
}

}  // namespace
