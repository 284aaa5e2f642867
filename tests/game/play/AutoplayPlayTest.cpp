// Whole plays driven by the autoplay bot through real pointer input: every shipped song (beat map
// and MP3 from our synthesiser) played perfectly ends with three stars, from pools filled for its
// beat map before the play that never have to build an object during it; a careless bot dies and
// relives; and a recorded input log replayed over a small beat map gives the same totals.
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/autoplay/AutoplayBot.h"
#include "game/platform/PoolManager.h"
#include "game/play/GunPlayPools.h"
#include "game/resource/GunResourceManager.h"
#include "game/table/GunSongTable.h"
#include "tests/game/play/PlayFixture.h"
#include "tests/support/AudioFixtures.h"

using namespace play_test;
using engine::autoplay::AutoplayBot;
using engine::autoplay::AutoplayPointerEvent;
using testing_support::StepFrames;

namespace {

const std::filesystem::path kGolden = testing_support::SourceDir() / "tests/game/play/golden";

struct Outcome {
    GunPlayTotals totals;
    int deaths = 0;
};

class AutoplayPlayTest : public PlayTest {
protected:
    // Loads the beat map through the loader and fills the pools for it as the loading screen does,
    // with the song's audio in the music player, then lets the bot (or a replayed log) play it to
    // the end.
    void Prepare(int songId, const std::string& notesJson) {
        const SongData* song = GunSongTable::Instance()->GetDataBySongId(songId);
        ASSERT_NE(song, nullptr);
        GunResourceManager::Instance()
            ->loadedTexts[GunResourceManager::StoredName("Notes/" + song->configNote + ".json")] = notesJson;
        GunGameData::LastSongPlayId(songId);
        bool loaded = false;
        GunNodeTable::Instance()->GetNodeData(
            song->configNote,
            [&](std::vector<NodeData>* nodes, const std::string&) { loaded = nodes != nullptr; });
        ASSERT_TRUE(loaded);
        GunPlayPools::FillPools(GunPlayPools::Plan(GunNodeTable::Instance()->list, song->diamond, song->bpm));
        Begin(songId, GunNodeTable::Instance()->list, GunNodeTable::Instance()->speed);
    }
    AutoplayBot* AddBot(float accuracy, uint32_t seed) {
        auto* bot = engine::GameObject::Create("bot")->AddComponent<AutoplayBot>();
        bot->accuracy = accuracy;
        bot->seed = seed;
        bot->SetSource(&source_);
        return bot;
    }
    // Steps to the end of the play; a death is answered as the relive layer's accept would be.
    Outcome PlayToEnd(float maxSeconds, const std::function<void(int deaths)>& onRelive = {}) {
        Outcome out;
        testing_support::StepUntil(
            [&] {
                if (engine::GameObject* relive = engine::GameObject::Find("Canvas_High/GameReliveLayer")) {
                    engine::DestroyImmediate(relive);
                    ++out.deaths;
                    Hud()->AddHp();
                    scene_->Relive();
                    if (onRelive) onRelive(out.deaths);
                }
                return !GunGameScene::instance;
            },
            maxSeconds);
        EXPECT_FALSE(GunGameScene::instance) << "the play did not end";
        out.totals = GunGameScene::lastPlay;
        return out;
    }
    static uint64_t Hash(const GunPlayTotals& t) {
        uint64_t h = 1469598103934665603ull;
        for (int64_t v : {t.goldCount, int64_t{t.maxCombo}, int64_t{t.perfect}, int64_t{t.good},
                          int64_t{t.miss}, int64_t{t.diamondCount}, int64_t{t.stars}, int64_t{t.mIsGetKey}}) {
            for (int i = 0; i < 8; ++i) {
                h ^= static_cast<uint64_t>(v >> (8 * i)) & 0xff;
                h *= 1099511628211ull;
            }
        }
        return h;
    }
    static std::string Describe(const GunPlayTotals& t) {
        std::ostringstream s;
        s << "gold " << t.goldCount << " combo " << t.maxCombo << " perfect " << t.perfect << " good "
          << t.good << " miss " << t.miss << " diamonds " << t.diamondCount << " stars " << t.stars << " key "
          << t.mIsGetKey;
        return s.str();
    }

    GunAutoplaySource source_;
};

class ShippedSong : public AutoplayPlayTest, public testing::WithParamInterface<int> {};

TEST_P(ShippedSong, APerfectBotFinishesWithThreeStarsAndEveryDiamond) {
    const int id = GetParam();
    const auto song = testing_support::RenderScoreCached(testing_support::SongScore(id));
    Prepare(id, testing_support::ReadFile(song.notes));
    GunAudioScript::getAudioScript()->m_musicPlayer->SetClip(LoadClip(song.mp3));
    AddBot(1, 1);
    const size_t built = PoolManager::ObjectsBuilt();
    const Outcome o = PlayToEnd(GunNodeTable::Instance()->list.back().time + 30);
    EXPECT_EQ(PoolManager::ObjectsBuilt(), built)
        << "a pool built objects during the play: its fill from the beat map came up short";
    EXPECT_TRUE(o.totals.finished);
    EXPECT_EQ(o.deaths, 0);
    EXPECT_EQ(o.totals.miss, 0) << Describe(o.totals);
    EXPECT_EQ(o.totals.good, 0) << "the bot is on every block before its moment";
    EXPECT_EQ(o.totals.stars, 3);
    EXPECT_TRUE(o.totals.mIsGetKey);
    EXPECT_EQ(o.totals.diamondCount, GunSongTable::Instance()->GetDataBySongId(id)->diamond);
}

INSTANTIATE_TEST_SUITE_P(Songs, ShippedSong, testing::Values(1008, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12),
                         [](const auto& info) { return "Song" + std::to_string(info.param); });

TEST_F(AutoplayPlayTest, ACarelessBotDiesAndRelivesAndStillReachesTheEnd) {
    const auto song = testing_support::RenderScoreCached(testing_support::SongScore(6));  // 3 hearts
    Prepare(6, testing_support::ReadFile(song.notes));
    GunAudioScript::getAudioScript()->m_musicPlayer->SetClip(LoadClip(song.mp3));
    AutoplayBot* bot = AddBot(0.8f, 7);
    const size_t built = PoolManager::ObjectsBuilt();
    // With one heart back per relive a careless player dies again and again; after the second
    // death this one pulls itself together.
    const Outcome o = PlayToEnd(GunNodeTable::Instance()->list.back().time + 60, [bot](int deaths) {
        if (deaths >= 2) bot->accuracy = 1;
    });
    EXPECT_GE(o.deaths, 2);
    EXPECT_TRUE(o.totals.finished);
    EXPECT_GE(o.totals.miss, 3 + (o.deaths - 1))
        << "three hearts before the first death, one before each other";
    EXPECT_GT(bot->missesChosen(), 0);
    EXPECT_EQ(PoolManager::ObjectsBuilt(), built) << "misses, deaths and relives are within the fill too";
}

// The golden run's input: pointer events with the frame (counted from the play's creation) at
// which they were sent.
std::vector<AutoplayPointerEvent> ReadLog(const std::filesystem::path& file) {
    std::vector<AutoplayPointerEvent> events;
    std::ifstream in(file);
    AutoplayPointerEvent e;
    while (in >> e.frame >> e.kind >> e.position.x >> e.position.y) events.push_back(e);
    return events;
}

TEST_F(AutoplayPlayTest, GoldenRunReplaysToTheRecordedTotals) {
    const auto events = ReadLog(kGolden / "small_input.txt");
    ASSERT_GT(events.size(), 10u);
    std::ifstream expected(kGolden / "small_expected.txt");
    uint64_t expectedHash = 0;
    expected >> std::hex >> expectedHash;
    ASSERT_NE(expectedHash, 0u);
    const std::string map = testing_support::ReadFile(kGolden / "small_map.json");

    std::vector<uint64_t> hashes;
    for (int run = 0; run < 2; ++run) {
        GunGameData::GameSceneEnterCnt(5);
        GunGameData::KeyCnt(0);
        Prepare(2, map);
        const int frame0 = engine::Time::frameCount();
        size_t next = 0;
        testing_support::StepUntil(
            [&] {
                const int now = engine::Time::frameCount() - frame0;
                for (; next < events.size() && events[next].frame <= now; ++next) {
                    auto& es = engine::EventSystem::current();
                    const auto& e = events[next];
                    if (e.kind == 'd')
                        es.PointerDown(AutoplayBot::kPointerId, e.position);
                    else if (e.kind == 'u')
                        es.PointerUp(AutoplayBot::kPointerId, e.position);
                    else
                        es.PointerMove(AutoplayBot::kPointerId, e.position);
                }
                return !GunGameScene::instance;
            },
            40);
        ASSERT_FALSE(GunGameScene::instance);
        SCOPED_TRACE(Describe(GunGameScene::lastPlay));
        EXPECT_TRUE(GunGameScene::lastPlay.finished);
        hashes.push_back(Hash(GunGameScene::lastPlay));
        StepFrames(2);
    }
    EXPECT_EQ(hashes[0], hashes[1]) << "the same input gives the same play";
    EXPECT_EQ(hashes[0], expectedHash) << "a change that moves the golden run must say so and re-record it";
}

// Re-records the golden run (run with --gtest_also_run_disabled_tests): a bot missing some
// blocks on purpose, so the log covers hits, goods, misses and a hold.
TEST_F(AutoplayPlayTest, DISABLED_RecordGoldenRun) {
    GunGameData::GameSceneEnterCnt(5);
    GunGameData::KeyCnt(0);
    Prepare(2, testing_support::ReadFile(kGolden / "small_map.json"));
    const int frame0 = engine::Time::frameCount();
    std::vector<AutoplayPointerEvent> log;
    AutoplayBot* bot = AddBot(0.75f, 3);
    bot->SetRecorder(&log);
    const Outcome o = PlayToEnd(40);
    ASSERT_EQ(o.deaths, 0) << "the replay answers no relive: pick a seed that lives";
    std::ofstream out(kGolden / "small_input.txt");
    out << std::setprecision(9);
    for (const auto& e : log)
        out << (e.frame - frame0) << ' ' << e.kind << ' ' << e.position.x << ' ' << e.position.y << '\n';
    std::ofstream hash(kGolden / "small_expected.txt");
    hash << std::hex << Hash(o.totals) << '\n' << Describe(o.totals) << '\n';
}

}  // namespace
