// A scripted session over a real profile file, in steps that each hold at most one grant: a song
// unlocked with diamonds, a play's result credited, the key chests opened by the result and one
// chest paid, a merge on the board that reaches a new gun level, a daily login claim. The steps
// drive the real screens; the crash tests run them again and again in child processes, closing
// the store between steps so that each child starts from a profile of its own.
// Main thread only.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreFaults.h"
#include "engine/ui/Button.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/login/GunDailyLoginRewardItem.h"
#include "game/login/UIDailyLoginLayer.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunPlaySession.h"
#include "game/playflow/GameLoadLayer.h"
#include "game/playflow/GameOverLayer.h"
#include "game/reward/GunKeyCollectLayer.h"
#include "game/reward/GunKeyRewardItem.h"
#include "game/reward/GunProgressWiring.h"
#include "game/reward/GunRewardLayer.h"
#include "game/reward/GunSpecialRewardLayer.h"
#include "game/reward/RandomPool.h"
#include "game/table/GunSongTable.h"
#include "game/ui/GunConfirmLayer.h"
#include "game/ui/ProfileNotices.h"
#include "tests/game/song/SongListFixture.h"
#include "tests/support/StoreFiles.h"

namespace profile_test {

using Rows = std::map<std::string, std::string>;

// Keys the session changes outside any grant: the song last entered, stamped when a song is entered
// right after its unlock. When a crash lands between it and the grant beside it, the profile is
// still a whole one; everything else the session changes belongs to a grant.
inline const std::set<std::string> kBookkeeping = {"LastSongPlay"};

struct Step {
    const char* name;
    std::function<bool()> run;  // false: the screens did not go as scripted
};

class ProfileSession : public song_test::SongListTest {
protected:
    void SetUp() override {
        SongListTest::SetUp();
        // Stores opened from now on write through the hooked file layer; this hook lets all pass.
        engine::store_faults::SetWriteHook(
            [](const engine::store_faults::Write&) { return engine::store_faults::Verdict::Proceed; });
        GunProgressWiring::Install();
        ProfileNotices::Install();
        RandomPool::Seed(7);
        testing_support::PutTable(
            "songTable",
            std::string(song_test::kSongHeader) + song_test::SongRow(1, 0, 0) + song_test::SongRow(2, 2, 60));
        MakeProfile(live_);
    }
    void TearDown() override {
        engine::SettingsStore::SetCurrent(nullptr);
        ProfileNotices::Uninstall();
        engine::store_faults::SetWriteHook(nullptr);
        SongListTest::TearDown();
    }

    // A player past the tutorial, with diamonds for the unlock, two keys (the chests never opened),
    // two guns ready to merge into a new best level and a daily login card waiting. Markers that would
    // otherwise be stamped on first sight are set, so the session writes only what it is about.
    static void MakeProfile(const std::filesystem::path& dir) {
        auto s = engine::SettingsStore::Open(dir / "settings.sqlite");
        engine::SettingsStore::Transaction t(*s);
        const std::map<std::string, std::string> texts = {{"diamond", "500"},
                                                          {"gold", "100000"},
                                                          {"ab_test_name", "1.0_B"},
                                                          {"dailyLoginDate", "3/14/2026"},
                                                          {"DailyLoginDate", "3/15/2026"},
                                                          {"LoginScene", "3/15/2026"},
                                                          {"UserFirstGamePlayedDate", "3/1/2026"}};
        for (const auto& [k, v] : texts) s->SetString(k, v);
        const std::map<std::string, int> ints = {
            {"KetCount", 2},      {"IsGuide", 0},     {"isFirstEnter", 0}, {"FirstOpenKeyReward", 0},
            {"DailyLoginDay", 1}, {"CurMaxGunLv", 3}, {"CurBuyGunLv", 1},  {"DefaultGunSet", 1},
            {"IsNewUserTag", 0},  {"ShowRate", 0}};
        for (const auto& [k, v] : ints) s->SetInt(k, v);
        for (int slot = 0; slot < GunCompositionUtil::SlotCount; ++slot) {
            s->SetInt("GunData_" + std::to_string(slot), slot < 2 ? 3 : -1);
            s->SetInt("GunUnlock_" + std::to_string(slot), 0);
        }
    }

    static void OpenStore(const std::filesystem::path& dir) {
        engine::SettingsStore::SetCurrent(engine::SettingsStore::Open(dir / "settings.sqlite"));
    }
    static void CloseStore() { engine::SettingsStore::SetCurrent(nullptr); }
    // The profile's files as they lie between steps (the store closed), for a child of its own.
    static void CopyProfile(const std::filesystem::path& from, const std::filesystem::path& to) {
        std::filesystem::create_directories(to);
        for (const auto& e : std::filesystem::directory_iterator(from))
            if (e.is_regular_file())
                std::filesystem::copy_file(e.path(), to / e.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
    }
    static Rows Stored(const std::filesystem::path& dir) {
        return testing_support::StoredRows(dir / "settings.sqlite");
    }

    std::vector<Step> Steps() {
        using L = GunConsts::Layer;
        return {
            {"diamond unlock",
             [this] {
                 UISongLayer* list = Open("homepage");
                 UISongItem* row = list ? Row(list, 2) : nullptr;
                 if (!row || !Visible(row->diamondBtn)) return false;
                 testing_support::TapAt(testing_support::ScreenPointOf(*row->diamondBtn->gameObject()));
                 if (!GunConfirmLayer::s_instance) return false;  // the price is asked first
                 GunConfirmLayer::s_instance->Confirm();
                 // The song's loading screen waits for audio that never comes; it is not part of this.
                 if (GameLoadLayer::s_instance) GameLoadLayer::s_instance->Close();
                 testing_support::StepFrames(1);
                 return true;
             }},
            {"result credited",
             [] {
                 GunGameScene::lastPlay = {};
                 GunGameScene::lastPlay.songId = 1;
                 GunGameScene::lastPlay.songData = GunSongTable::Instance()->GetDataBySongId(1);
                 GunGameScene::lastPlay.goldCount = 18000;
                 GunGameScene::lastPlay.diamondCount = 3;
                 GunGameScene::lastPlay.mIsGetKey = true;
                 GunGameScene::lastPlay.finished = true;
                 GunGameScene::lastPlay.session.GetGameStarCnt = 3;
                 GunGameScene::lastPlay.session.GameEnd = true;
                 GunGameScene::lastPlay.session.GameProcess = 1;
                 if (!GunLayerManager::ShowLayer(L::GameOverLayer)) return false;
                 testing_support::StepFrames(2);
                 return true;
             }},
            {"key chests opened by the result",
             [] {
                 const bool opened = testing_support::StepUntil(
                     [] { return engine::FindObjectOfType<GunKeyCollectLayer>() != nullptr; }, 15, 0.1f);
                 testing_support::StepFrames(1);  // its chests are laid out before its first frame
                 return opened;
             }},
            {"one chest paid",
             [] {
                 auto* chests = engine::FindObjectOfType<GunKeyCollectLayer>();
                 if (!chests || chests->rewardItems.empty()) return false;
                 chests->rewardItems[0]->OnRewardBtnClick();
                 testing_support::StepSeconds(1.2f, 0.1f);
                 if (GunRewardLayer::s_instance) GunRewardLayer::s_instance->OnClickClose();
                 chests->Leave();
                 if (GameOverLayer::s_instance) GameOverLayer::s_instance->Close();
                 testing_support::StepFrames(2);
                 return true;
             }},
            {"merge to a new gun level",
             [] {
                 engine::Transform* page = engine::GameObject::Find("Canvas/SafeArea")->transform();
                 if (!GunLayerManager::ShowLayer(L::GunCompositionLayer, page)) return false;
                 testing_support::StepFrames(2);
                 const std::string board = "Canvas/SafeArea/GunCompositionLayer/gunItemRoot/item";
                 testing_support::Drag(testing_support::ScreenPointOf(board + "1"),
                                       testing_support::ScreenPointOf(board + "0"), 6);
                 const GunData* merged = GunCompositionUtil::GetGun(0);
                 return merged && merged->lv == 4;
             }},
            {"the new gun level announced and worn",
             [] {
                 // Half a second after the merge; the announcement puts the new gun on.
                 testing_support::StepSeconds(0.7f, 0.1f);
                 if (!GunSpecialRewardLayer::s_instance) return false;
                 GunSpecialRewardLayer::s_instance->OnClickClose();
                 testing_support::StepFrames(2);
                 return true;
             }},
            {"daily login claim",
             [] {
                 auto* login =
                     dynamic_cast<UIDailyLoginLayer*>(GunLayerManager::ShowLayer(L::UIDailyLoginLayer));
                 if (!login) return false;
                 testing_support::StepFrames(2);
                 if (login->rewardItems.size() < 2) return false;
                 login->rewardItems[1]->OnRewardBtnClick();  // day 2: today's card
                 testing_support::StepFrames(2);
                 return true;
             }},
        };
    }

    // Runs a step in this process on the live profile and returns the profile as it then lies.
    Rows RunHere(const Step& step) {
        OpenStore(live_);
        const bool ok = step.run();
        CloseStore();
        EXPECT_TRUE(ok) << step.name << " did not go as scripted";
        return Stored(live_);
    }

    // Runs `child` in a child process and returns its wait status; the child's return value is
    // its exit code. A child that fails (2 and up, below 10) shows its last log lines on stderr.
    int InChild(const std::function<int()>& child) {
        const pid_t pid = fork();
        if (pid == 0) {
            int code = 2;
            try {
                code = child();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "exception: %s\n", e.what());
            }
            if (code >= 2 && code < 10) {
                const auto lines = log_.Lines();
                for (size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i)
                    std::fprintf(stderr, "  child: %s\n", lines[i].c_str());
            }
            _exit(code);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }

    testing_support::TempDir work_;
    const std::filesystem::path live_ = work_ / "live";
};

// The keys two profiles are compared on: every key either holds, but bookkeeping.
inline std::set<std::string> GrantKeys(std::initializer_list<const Rows*> profiles) {
    std::set<std::string> keys;
    for (const Rows* p : profiles)
        for (const auto& [k, v] : *p)
            if (!kBookkeeping.count(k)) keys.insert(k);
    return keys;
}

// The keys on which `got` differs from `want` (absent counts as a value of its own).
inline std::vector<std::string> Differences(const Rows& got, const Rows& want,
                                            const std::set<std::string>& keys) {
    std::vector<std::string> out;
    for (const std::string& k : keys) {
        auto g = got.find(k), w = want.find(k);
        const std::string gv = g == got.end() ? "(absent)" : g->second;
        const std::string wv = w == want.end() ? "(absent)" : w->second;
        if (gv != wv) out.push_back(k + ": " + gv + " instead of " + wv);
    }
    return out;
}

}  // namespace profile_test
