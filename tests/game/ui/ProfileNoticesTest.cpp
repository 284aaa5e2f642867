// What the player is told about their saved progress: a tip when the disk refuses a write and one
// when it is saved after all; at start-up, a tip for a profile restored from its good copy or one
// started anew, naming where the damaged file was kept - shown as soon as the game can show tips.
#include "game/ui/ProfileNotices.h"

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreFaults.h"
#include "engine/ui/Text.h"
#include "game/language/GunLanguagesTable.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/StoreFiles.h"
#include "tests/support/Tables.h"

using namespace testing_support;
using engine::SettingsStore;
using engine::store_faults::Verdict;

namespace {

class ProfileNoticesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_GT(LoadShippedTables(), 0);
        ASSERT_TRUE(LoadMainScene());
        engine::store_faults::SetWriteHook([this](const engine::store_faults::Write&) {
            return full_ ? Verdict::DiskFull : Verdict::Proceed;
        });
    }
    void TearDown() override {
        ProfileNotices::Uninstall();
        SettingsStore::SetCurrent(nullptr);
        engine::store_faults::SetWriteHook(nullptr);
        EngineTest::TearDown();
    }
    static std::vector<std::string> Tips() {
        std::vector<std::string> out;
        engine::Transform* high = engine::GameObject::Find("Canvas_High")->transform();
        for (int i = 0; i < high->childCount(); ++i)
            if (engine::Transform* t = high->GetChild(i)->Find("Text"))
                out.push_back(t->gameObject()->GetComponent<engine::Text>()->text);
        return out;
    }
    static std::string Text(const std::string& key) { return GunLanguagesTable::Instance()->Name(key); }
    // A profile with gold in `dir`, its good copy beside it when asked, then its header destroyed.
    static void DamagedProfile(const std::filesystem::path& dir, bool withCopy) {
        {
            auto s = SettingsStore::Open(dir / "settings.sqlite");
            s->SetString("gold", "25500");
            if (withCopy) s->KeepGoodCopy();
        }
        DamageHeader(dir / "settings.sqlite");
    }

    std::atomic<bool> full_{false};
};

TEST_F(ProfileNoticesTest, AFullDiskIsToldOnceAndTheSaveAfterSpaceIsFreed) {
    GunLanguagesTable::Instance()->InitLanguage();
    SettingsStore::SetCurrent(SettingsStore::Open(data_ / "settings.sqlite"));
    ProfileNotices::Install();
    full_ = true;
    SettingsStore::Current().SetString("gold", "18000");
    SettingsStore::Current().SetString("diamond", "3");
    EXPECT_EQ(Tips(), std::vector<std::string>{Text("progress_save_later")});
    StepSeconds(1.5f);  // the tip has risen and gone
    full_ = false;
    engine::Clock::Advance(1.1);
    StepFrames(1);
    EXPECT_EQ(Tips(), std::vector<std::string>{Text("progress_saved")});
    EXPECT_NE(Text("progress_save_later"), "progress save later") << "the key has a text";
}

TEST_F(ProfileNoticesTest, ARestoredProfileIsToldOnceTheTipsCanBeRead) {
    DamagedProfile(data_.path(), true);
    SettingsStore::SetCurrent(SettingsStore::Open(data_ / "settings.sqlite"));
    ASSERT_EQ(SettingsStore::Current().recovery().outcome, engine::store::Recovery::Outcome::Restored);
    ProfileNotices::Install();
    StepFrames(2);
    EXPECT_TRUE(Tips().empty()) << "no tip before the language is known";
    GunLanguagesTable::Instance()->InitLanguage();
    StepFrames(1);
    EXPECT_EQ(Tips(), std::vector<std::string>{Text("progress_restored")});
    StepFrames(2);
    EXPECT_EQ(Tips().size(), 1u) << "told once";
}

TEST_F(ProfileNoticesTest, ANewProfileInPlaceOfADamagedOneNamesWhereTheOldOneIsKept) {
    const auto dir = data_ / "my_profile";  // "_" stays "_" in a file name, not a space
    std::filesystem::create_directories(dir);
    DamagedProfile(dir, false);
    SettingsStore::SetCurrent(SettingsStore::Open(dir / "settings.sqlite"));
    const auto kept = SettingsStore::Current().recovery().keptAs.string();
    GunLanguagesTable::Instance()->InitLanguage();
    ProfileNotices::Install();
    const std::vector<std::string> tips = Tips();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0], GunLanguagesTable::Instance()->Name("progress_reset", kept));
    EXPECT_NE(tips[0].find(kept), std::string::npos) << tips[0];
}

}  // namespace
