// The collection book on the first scene with the shipped tables: counters, covers and arrows of
// each group as the profile says, opened the way the merge board opens it.
#include "game/book/GunIllustratedLayer.h"

#include <fstream>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/book/GunIllustratedGroup.h"
#include "game/book/GunIllustratedItem.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/table/GunTable.h"
#include "game/ui/GunLayerManager.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/Tables.h"

using namespace testing_support;

namespace {
const std::string kBook = "Canvas/SafeArea/GunIllustratedLayer";

// The first `rows` records of the shipped gun table.
std::string GunTableHead(int rows) {
    // The bound is inclusive because the first line of the file is not a record: for 12 rows the
    // loop copies 13 lines. A shorter file ends it early through getline.
    std::istringstream in(ReadFile(SourceDir() / "assets/content/tables/gunTable.txt"));
    std::string line, out;
    for (int i = 0; i <= rows && std::getline(in, line); ++i) out += line + "\n";
    return out;
}
}  // namespace

// Tables are loaded before the scene, and each test edits the profile or swaps a table before it
// calls Open, so the book is built from the final state.
class GunIllustratedLayerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LoadShippedTables();
        ASSERT_TRUE(LoadMainScene());
        GunLanguagesTable::Instance()->InitLanguage();
        GunGameData::DefaultGunSet(1);
    }
    GunIllustratedLayer* Open() {
        auto* book = static_cast<GunIllustratedLayer*>(
            GunLayerManager::ShowLayer(GunConsts::Layer::GunIllustratedLayer));
        // One frame runs before the caller gets the book, so the tests read groups and counters
        // after an update.
        StepFrames(1);
        return book;
    }
    static GunIllustratedGroup* Group(GunIllustratedLayer* book, size_t i) {
        // A missing group comes back as null, which lets a test stop on its assertion instead of
        // reading past the end of the vector.
        return i < book->illustratedGroups.size() ? book->illustratedGroups[i] : nullptr;
    }
    static bool Owned(const GunIllustratedItem* item) {
        // Both conditions are needed: an entry whose root is hidden does not count as owned even
        // if its mask is off.
        return item->root->activeSelf() && !item->mask->activeSelf();
    }
};

TEST_F(GunIllustratedLayerTest, GunsUpToTheBestAreShownAndTheRestCovered) {
    // Cutting the table to 12 records fixes the total in the counter and the number of entries,
    // however long the shipped table is.
    PutTable("gunTable", GunTableHead(12));
    GunCompositionUtil::SetGun(0, GunTable::Instance()->GetGunData(4));
    GunGameData::CurMaxGunLv(4);
    GunIllustratedLayer* book = Open();
    ASSERT_TRUE(book);
    ASSERT_EQ(book->illustratedGroups.size(), 3u);
    GunIllustratedGroup* guns = Group(book, 0);
    EXPECT_EQ(guns->cnt->text, "4/12");
    EXPECT_EQ(guns->title->text, GunLanguagesTable::Instance()->Name("weapon"));
    ASSERT_EQ(guns->IllustratedItems.size(), 12u);
    // Entries are numbered from 1. With a best level of 4, entries 1 to 4 are open and 5 to 12
    // covered; 4 and 5 carry an arrow, while 6 ends its row and has none.
    for (GunIllustratedItem* item : guns->IllustratedItems) {
        const int index = item->ItemData.index;
        SCOPED_TRACE(index);
        EXPECT_EQ(Owned(item), index <= 4);
        // Three to a row: the arrow links an entry to its right-hand neighbour only.
        EXPECT_EQ(item->upObj->activeSelf(), index % 3 != 0 && index != 12);
    }
    // Position 1 holds entry 2, whose number is written with two digits.
    GunIllustratedItem* second = guns->IllustratedItems[1];
    EXPECT_EQ(second->context->text, "02");
    ASSERT_TRUE(second->icon->sprite);
    ASSERT_TRUE(second->frame->sprite);
}

TEST_F(GunIllustratedLayerTest, WithoutAnyGunTheCounterStartsAtZero) {
    PutTable("gunTable", GunTableHead(12));
    GunIllustratedLayer* book = Open();
    GunIllustratedGroup* guns = Group(book, 0);
    ASSERT_TRUE(guns);
    EXPECT_EQ(guns->cnt->text, "0/12");
    for (GunIllustratedItem* item : guns->IllustratedItems) EXPECT_FALSE(Owned(item)) << item->ItemData.index;
}

// The cases share one profile and unlocks add up, so the empty case has to come first. Entry 7001
// counts without being unlocked: alone it gives 1/8, and with 7003 and 7008 it gives 3/8.
TEST_F(GunIllustratedLayerTest, GunFireSevenThousandOneIsAlwaysOwnedAndUnlocksCount) {
    struct Case {
        std::vector<int> unlocked;
        std::string counter;
    } cases[] = {{{}, "1/8"}, {{7003, 7008}, "3/8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        for (int id : c.unlocked) GunGameData::UnlockGunFire(id);
        GunIllustratedLayer* book = Open();
        GunIllustratedGroup* fires = Group(book, 1);
        ASSERT_TRUE(fires);
        EXPECT_EQ(fires->cnt->text, c.counter);
        EXPECT_EQ(fires->title->text, GunLanguagesTable::Instance()->Name("gunfire"));
        for (GunIllustratedItem* item : fires->IllustratedItems) {
            // The icon name doubles as the numeric id here; stoi throws if it does not start with
            // a number.
            const int id = std::stoi(item->ItemData.icon);
            const bool expected =
                id == 7001 || std::find(c.unlocked.begin(), c.unlocked.end(), id) != c.unlocked.end();
            EXPECT_EQ(Owned(item), expected) << id;
            // No entry of this group has an arrow, whether owned or covered.
            EXPECT_FALSE(item->upObj->activeSelf());
            if (expected) {
                EXPECT_FALSE(item->contextRoot->activeSelf());
            }
        }
        // The book is destroyed at once, so the next case opens a new one that reads the enlarged
        // set of unlocks.
        engine::DestroyImmediate(book->gameObject());
    }
}

// Unlike the gunfire group, no charm is owned from the start: one unlock gives 1/6, and only 8002
// is uncovered.
TEST_F(GunIllustratedLayerTest, CharmsCountOnlyWhatTheProfileOwns) {
    GunGameData::UnlockCharm(8002);
    GunIllustratedLayer* book = Open();
    GunIllustratedGroup* charms = Group(book, 2);
    ASSERT_TRUE(charms);
    EXPECT_EQ(charms->cnt->text, "1/6");
    ASSERT_EQ(charms->IllustratedItems.size(), 6u);
    for (GunIllustratedItem* item : charms->IllustratedItems)
        EXPECT_EQ(Owned(item), item->ItemData.icon == "8002") << item->ItemData.icon;
    EXPECT_EQ(charms->IllustratedItems[1]->ItemData.frame, "frame_2");
}

TEST_F(GunIllustratedLayerTest, CloseButtonTakesTheBookAway) {
    Open();
    ASSERT_TRUE(Tap(kBook + "/closeBtn"));
    StepFrames(1);
    EXPECT_EQ(engine::GameObject::Find(kBook), nullptr);
}

TEST_F(GunIllustratedLayerTest, DraggingScrollsTheGroupsWithinTheirExtent) {
    GunIllustratedLayer* book = Open();
    // Without room to scroll, the zero offset expected after the first drag would prove nothing.
    ASSERT_GT(book->maxScroll(), 0.0f) << "three groups do not fit on one screen";
    const engine::Vec2 at = ScreenPointOf(kBook + "/title");
    Drag(at, at + engine::Vec2{0, -300}, 6);  // pulling down at the top goes nowhere
    EXPECT_EQ(book->scrollOffset(), 0.0f);
    // Moving the pointer up by 600, from -900 to -300 relative to the title, scrolls towards the
    // later groups.
    Drag(at + engine::Vec2{0, -900}, at + engine::Vec2{0, -300}, 6);
    EXPECT_GT(book->scrollOffset(), 0.0f);
    // Each pass drags up by 1500, 9000 in all, so the equality below holds only while the scroll
    // extent is shorter than the distance covered.
    for (int i = 0; i < 6; ++i) Drag(at + engine::Vec2{0, -1500}, at, 6);
    EXPECT_FLOAT_EQ(book->scrollOffset(), book->maxScroll()) << "and stops at the last row";
}
