// A damaged profile is never used silently: opening finds the damage, keeps the damaged file aside
// under a dated name and puts the newest good copy in its place, or starts a new profile when no
// copy is left. Good copies come in two generations and stand alone as plain files.
#include <functional>

#include "engine/store/SettingsStore.h"
#include "engine/store/SqliteFile.h"
#include "tests/support/Harness.h"
#include "tests/support/StoreFiles.h"

using namespace engine;
using namespace testing_support;
using Outcome = store::Recovery::Outcome;

namespace {

constexpr int kKeys = 1500;  // enough rows for inner pages in the key's tree

class DamagedProfile : public EngineTest {
protected:
    // A profile with `gold` and many song records; a good copy of it when asked; then one more set
    // that only the live file has.
    void MakeProfile(const std::filesystem::path& file, bool withCopy, const std::string& gold = "25500") {
        auto s = SettingsStore::Open(file);
        {
            SettingsStore::Transaction t(*s);
            s->SetString("gold", gold);
            for (int i = 0; i < kKeys; ++i) s->SetString(std::to_string(i), std::to_string(i) + "_1_3_0");
        }
        if (withCopy) TakeCopy(*s);
        s->SetString("after_copy", "1");
    }
    static void TakeCopy(SettingsStore& s) {
        s.KeepGoodCopy();
        ASSERT_TRUE(s.WaitForWorker(std::chrono::seconds(30)));
    }
    static bool HoldsTheCopy(SettingsStore& s) {
        if (s.GetString("gold") != "25500" || s.HasKey("after_copy")) return false;
        for (int i = 0; i < kKeys; ++i)
            if (s.GetString(std::to_string(i)) != std::to_string(i) + "_1_3_0") return false;
        return true;
    }
    std::vector<std::filesystem::path> DamagedFiles(const std::filesystem::path& dir) const {
        std::vector<std::filesystem::path> out;
        for (auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().find(".damaged-") != std::string::npos) out.push_back(e.path());
        return out;
    }
};

struct Damage {
    const char* name;
    std::function<void(const std::filesystem::path&)> apply;
};
const Damage kDamages[] = {
    {"a damaged inner page", [](const std::filesystem::path& f) { DamagePage(f, 2); }},
    {"a damaged header", [](const std::filesystem::path& f) { DamageHeader(f); }},
    {"a file cut to half", [](const std::filesystem::path& f) { Truncate(f, 0.5); }},
    {"a file cut to nothing", [](const std::filesystem::path& f) { Truncate(f, 0); }},
};

TEST_F(DamagedProfile, IsRestoredFromTheGoodCopyAndTheDamagedFileIsKeptWithTheDate) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        TempDir dir;
        const auto file = dir / "settings.sqlite";
        MakeProfile(file, true);
        d.apply(file);
        const std::string damagedBytes = ReadFile(file);
        log_.Clear();

        auto s = SettingsStore::Open(file);
        EXPECT_EQ(s->recovery().outcome, Outcome::Restored);
        EXPECT_EQ(s->recovery().restoredFrom, store::GoodCopies(file)[0]);
        EXPECT_FALSE(s->recovery().problem.empty());
        EXPECT_TRUE(HoldsTheCopy(*s));
        ASSERT_EQ(DamagedFiles(dir.path()).size(), 1u);
        EXPECT_EQ(s->recovery().keptAs, dir / "settings.sqlite.damaged-2026-03-15-100000");
        EXPECT_EQ(ReadFile(s->recovery().keptAs), damagedBytes);
        EXPECT_TRUE(log_.Contains(file.string() + " was damaged"));
        EXPECT_TRUE(log_.Contains(s->recovery().keptAs.string()));
        s->SetString("gold", "1");  // and it takes writes again
        s.reset();
        EXPECT_EQ(StoredRows(file).at("gold"), "1");
    }
}

TEST_F(DamagedProfile, WithoutAGoodCopyIsKeptAsideAndANewProfileStartsNamingTheFile) {
    for (const Damage& d : kDamages) {
        if (std::string(d.name) == "a file cut to nothing") continue;  // nothing to keep: a new profile
        SCOPED_TRACE(d.name);
        TempDir dir;
        const auto file = dir / "settings.sqlite";
        MakeProfile(file, false);
        d.apply(file);
        const std::string damagedBytes = ReadFile(file);
        log_.Clear();

        auto s = SettingsStore::Open(file);
        EXPECT_EQ(s->recovery().outcome, Outcome::StartedFresh);
        EXPECT_FALSE(s->HasKey("gold"));
        EXPECT_FALSE(s->HasKey("1"));
        EXPECT_EQ(ReadFile(s->recovery().keptAs), damagedBytes);
        EXPECT_TRUE(log_.Contains(file.string() + " was damaged"));
        EXPECT_TRUE(log_.Contains("no good copy was left; it is kept as " + s->recovery().keptAs.string()));
    }
}

TEST_F(DamagedProfile, ADamagedNewestCopyGivesWayToTheOlderOne) {
    const auto file = data_ / "settings.sqlite";
    MakeProfile(file, true);
    {
        auto s = SettingsStore::Open(file);
        s->SetString("gold", "30000");
        TakeCopy(*s);
    }
    const auto copies = store::GoodCopies(file);
    EXPECT_EQ(StoredRows(copies[0]).at("gold"), "30000");
    EXPECT_EQ(StoredRows(copies[1]).at("gold"), "25500");
    DamagePage(copies[0], 2);
    DamageHeader(file);
    auto s = SettingsStore::Open(file);
    EXPECT_EQ(s->recovery().outcome, Outcome::Restored);
    EXPECT_EQ(s->recovery().restoredFrom, copies[1]);
    EXPECT_TRUE(HoldsTheCopy(*s));
}

TEST_F(DamagedProfile, GoodCopiesKeepTwoGenerationsEachAPlainFileOfItsOwn) {
    const auto file = data_ / "settings.sqlite";
    auto s = SettingsStore::Open(file);
    for (const char* gold : {"1", "2", "3"}) {
        s->SetString("gold", gold);
        TakeCopy(*s);
    }
    const auto copies = store::GoodCopies(file);
    EXPECT_EQ(StoredRows(copies[0]).at("gold"), "3");
    EXPECT_EQ(StoredRows(copies[1]).at("gold"), "2");
    for (const auto& c : copies) {
        EXPECT_FALSE(std::filesystem::exists(c.string() + "-wal"));
        EXPECT_EQ(store::QuickCheck(c), "");
    }
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".bak-new"));
}

// Damage that appears while the game runs: the store says so once, takes no good copy from the
// damaged file (the last good one must survive for the next start), and that start restores it.
TEST_F(DamagedProfile, FoundWhileInUseIsToldAndNeverCopiedOverTheGoodCopy) {
    const auto file = data_ / "settings.sqlite";
    MakeProfile(file, true);
    std::vector<SettingsStore::Notice> notices;
    SettingsStore::SetNoticeListener(
        [&](SettingsStore::Notice n, const SettingsStore&) { notices.push_back(n); });
    {
        auto s = SettingsStore::Open(file);
        DamagePage(file, 2);
        EXPECT_EQ(s->GetString("700", "lost"), "lost");
        EXPECT_EQ(s->GetString("701", "lost"), "lost");
        EXPECT_EQ(notices, std::vector<SettingsStore::Notice>{SettingsStore::Notice::Damaged});
        EXPECT_TRUE(log_.Contains(file.string() + " is damaged"));
        s->KeepGoodCopy();
        ASSERT_TRUE(s->WaitForWorker(std::chrono::seconds(30)));
    }
    SettingsStore::SetNoticeListener(nullptr);
    EXPECT_TRUE(StoredRows(store::GoodCopies(file)[0]).count("700")) << "the good copy was replaced";
    auto s = SettingsStore::Open(file);
    EXPECT_EQ(s->recovery().outcome, Outcome::Restored);
    EXPECT_TRUE(HoldsTheCopy(*s));
}

TEST_F(DamagedProfile, ASoundProfileIsOpenedAsItIs) {
    const auto file = data_ / "settings.sqlite";
    MakeProfile(file, true);
    auto s = SettingsStore::Open(file);
    EXPECT_EQ(s->recovery().outcome, Outcome::Healthy);
    EXPECT_EQ(s->GetString("after_copy"), "1");
    EXPECT_TRUE(DamagedFiles(data_.path()).empty());
}

}  // namespace
