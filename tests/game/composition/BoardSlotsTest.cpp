// The merge board's slot rules over small fixture tables: a slot's lock and the starting guns.
#include "engine/store/SettingsStore.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/data/GunGameData.h"
#include "game/table/GunBlankTable.h"
#include "tests/support/Tables.h"

using testing_support::PutTable;

namespace {

class BoardSlotsTest : public testing_support::EngineTest {};

struct SlotCase {
    const char* type;
    int bestLv;
    eGunItemUnlockType expected;
};

// Readable case names in test listings instead of the bytes of the struct.
void PrintTo(const SlotCase& c, std::ostream* os) {
    *os << c.type << " best " << c.bestLv;
}

class SlotRuleTest : public testing_support::EngineTest, public testing::WithParamInterface<SlotCase> {};

TEST_P(SlotRuleTest, SlotLockRule) {
    const SlotCase& c = GetParam();
    PutTable("gunTable", "lv\tskinId\n1\ta\n4\tb\n5\tc\n");
    PutTable("blankTable", std::string("index\ttype\tdefaultLv\n0\t") + c.type + "\t0\n1\t0\t0\n");
    GunGameData::CurMaxGunLv(c.bestLv);
    EXPECT_EQ(GunCompositionUtil::CheckUnlockState(0), c.expected);
    EXPECT_EQ(GunCompositionUtil::CheckUnlockState(7), eGunItemUnlockType::eOpen);  // no such slot
}

INSTANTIATE_TEST_SUITE_P(Rules, SlotRuleTest,
                         testing::Values(SlotCase{"lv_5", 4, eGunItemUnlockType::eClose},
                                         SlotCase{"lv_5", 5, eGunItemUnlockType::eOpen},
                                         SlotCase{"lv_5", 0, eGunItemUnlockType::eClose},  // no best gun yet
                                         SlotCase{"a_5_b", 1, eGunItemUnlockType::eOpen},
                                         SlotCase{"1", 5, eGunItemUnlockType::eAdClose},
                                         SlotCase{"0", 0, eGunItemUnlockType::eOpen}));

TEST_F(BoardSlotsTest, StartingGunsArePlacedOncePerInstall) {
    testing_support::TempDir dir;
    engine::SettingsStore::SetCurrent(engine::SettingsStore::Open(dir / "settings.sqlite"));
    PutTable("gunTable", "lv\tskinId\n1\ta\n2\tb\n");
    PutTable("blankTable", "index\ttype\tdefaultLv\n0\t0\t1\n1\t0\t2\n2\t0\t9\n3\t1\t0\n");
    GunCompositionUtil::SeedDefaultGuns();
    EXPECT_EQ(GunGameData::DefaultGunSet(), 1);
    EXPECT_EQ(GunCompositionUtil::gunDatas().size(), 2u);
    EXPECT_EQ(GunCompositionUtil::gunDatas().at(1)->lv, 2);

    // The next launch reads the same file: the board stays as the player left it.
    engine::SettingsStore::SetCurrent(engine::SettingsStore::Open(dir / "settings.sqlite"));
    EXPECT_EQ(GunGameData::GetCompositionData(0), 1);
    EXPECT_EQ(GunGameData::GetCompositionData(1), 2);
    EXPECT_EQ(GunGameData::GetCompositionData(2), -1);  // level 9 is no gun
    GunGameData::SetCompositionData(0, -1);
    GunCompositionUtil::SeedDefaultGuns();  // a start-up after the first must not seed again
    EXPECT_EQ(GunGameData::GetCompositionData(0), -1);
}

}  // namespace
