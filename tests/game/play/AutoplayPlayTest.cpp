// Whole plays driven by the autoplay bot through real pointer input: every shipped song (beat map
// and MP3 from our synthesiser) played perfectly ends with three stars, with the same judgement
// counts whatever the frame rate, from pools filled for its beat map before the play that never
// have to build an object during it; a careless bot dies and relives; and a recorded input log
// replayed over a small beat map gives the same totals at every frame rate.
#include <fstream>
#include <functional>
#include <iomanip>
#include <optional>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/autoplay/AutoplayBot.h"
#include "engine/core/Clock.h"
#include "engine/ui/Button.h"
#include "game/base/PoolManager.h"
#include "game/play/GunPlayPools.h"
#include "game/play/GunPlaySession.h"
#include "game/playflow/GameReliveLayer.h"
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

// How a run steps the engine: a fixed rate, or about 60 Hz with every frame up to 40 % longer or
// shorter than the last (a seeded draw, so a failure replays).
struct Steps {
    const char* name;
    float hz;
    bool jitter = false;
};
const Steps kStepRates[] = {
    {"30 Hz", 30}, {"60 Hz", 60}, {"144 Hz", 144}, {"240 Hz", 240}, {"jittered 60 Hz", 60, true}};

class Stepper {
public:
    explicit Stepper(Steps s) : steps_(s) { Draw(); }
    // The length of the coming frame.
    float next() const { return next_; }
    // Steps that frame, the wall clock moving along as in a window; returns its length.
    float Step() {
        const float dt = next_;
        engine::Clock::Advance(dt);
        engine::Engine::Instance().Step(dt);
        Draw();
        return dt;
    }

private:
    void Draw() {
        next_ = 1.f / steps_.hz;
        if (steps_.jitter) next_ *= std::uniform_real_distribution<float>(0.6f, 1.4f)(rng_);
    }
    Steps steps_;
    std::mt19937 rng_{11};
    float next_ = 0;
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
    // `beforeFrame` runs before every frame with the game time stepped so far and the coming
    // frame's length.
    Outcome PlayToEnd(float maxSeconds, const std::function<void(int deaths)>& onRelive = {},
                      Steps steps = kStepRates[1],
                      const std::function<void(double elapsed, float next)>& beforeFrame = {}) {
        Outcome out;
        Stepper stepper(steps);
        for (double t = 0; t <= maxSeconds && GunGameScene::instance;) {
            if (engine::GameObject* relive = engine::GameObject::Find("Canvas_High/GameReliveLayer")) {
                engine::DestroyImmediate(relive);
                ++out.deaths;
                Hud()->AddHp();
                scene_->Relive();
                if (onRelive) onRelive(out.deaths);
            }
            if (beforeFrame) beforeFrame(t, stepper.next());
            t += stepper.Step();
        }
        EXPECT_FALSE(GunGameScene::instance) << "the play did not end";
        out.totals = GunGameScene::lastPlay;
        // The result screen the play opened would lie over the next play's start button.
        StepFrames(2);
        for (const char* path : {"Canvas/SafeArea/GameOverLayer", "Canvas_High/GameOverLayer"})
            if (engine::GameObject* result = engine::GameObject::Find(path)) engine::DestroyImmediate(result);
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

// Played at every step rate in turn: the judgement counts, holds included, are the same at each.
TEST_P(ShippedSong, APerfectBotFinishesWithThreeStarsAndEveryDiamondAtEveryFrameRate) {
    const int id = GetParam();
    const auto song = testing_support::RenderScoreCached(testing_support::SongScore(id));
    const std::string notes = testing_support::ReadFile(song.notes);
    const auto clip = LoadClip(song.mp3);
    std::optional<GunPlayTotals> reference;
    for (const Steps& steps : kStepRates) {
        SCOPED_TRACE(steps.name);
        GunGameData::GameSceneEnterCnt(5);
        GunGameData::KeyCnt(0);
        Prepare(id, notes);
        GunAudioScript::getAudioScript()->m_musicPlayer->SetClip(clip);
        AutoplayBot* bot = AddBot(1, 1);
        const size_t built = PoolManager::ObjectsBuilt();
        const Outcome o = PlayToEnd(GunNodeTable::Instance()->list.back().time + 30, {}, steps);
        engine::DestroyImmediate(bot->gameObject());
        EXPECT_EQ(PoolManager::ObjectsBuilt(), built)
            << "a pool built objects during the play: its fill from the beat map came up short";
        EXPECT_TRUE(o.totals.finished);
        EXPECT_EQ(o.deaths, 0);
        EXPECT_EQ(o.totals.miss, 0) << Describe(o.totals);
        EXPECT_EQ(o.totals.good, 0) << "the bot is on every block before its moment";
        EXPECT_EQ(o.totals.stars, 3);
        EXPECT_TRUE(o.totals.mIsGetKey);
        EXPECT_EQ(o.totals.diamondCount, GunSongTable::Instance()->GetDataBySongId(id)->diamond);
        if (!reference) reference = o.totals;
        EXPECT_EQ(Describe(o.totals), Describe(*reference)) << "against " << kStepRates[0].name;
    }
}

INSTANTIATE_TEST_SUITE_P(Songs, ShippedSong, testing::Values(1008, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12),
                         [](const auto& info) { return "Song" + std::to_string(info.param); });

class ImperfectBot : public AutoplayPlayTest, public testing::WithParamInterface<float> {};

// A bot that misses some blocks and comes late to others judges the same at every step rate:
// each block is judged at the moment the aim came over it, not at the frame that saw it there.
TEST_P(ImperfectBot, JudgesTheSameAtEveryStepRate) {
    const int id = 2;
    const auto song = testing_support::RenderScoreCached(testing_support::SongScore(id));
    const std::string notes = testing_support::ReadFile(song.notes);
    const auto clip = LoadClip(song.mp3);
    std::optional<Outcome> reference;
    for (const Steps& steps : kStepRates) {
        if (steps.jitter) continue;
        SCOPED_TRACE(steps.name);
        GunGameData::GameSceneEnterCnt(5);
        GunGameData::KeyCnt(0);
        Prepare(id, notes);
        GunAudioScript::getAudioScript()->m_musicPlayer->SetClip(clip);
        AutoplayBot* bot = AddBot(GetParam(), 5);
        const Outcome o = PlayToEnd(GunNodeTable::Instance()->list.back().time + 60, {}, steps);
        engine::DestroyImmediate(bot->gameObject());
        EXPECT_GT(o.totals.miss + o.totals.good, 0) << "the bot is careless: " << Describe(o.totals);
        if (!reference) reference = o;
        // The judgement; diamonds are pickups the gun's trigger meets frame by frame, not judged.
        const auto judged = [](const GunPlayTotals& t) {
            return std::vector<int64_t>{t.goldCount, t.maxCombo, t.perfect,  t.good,
                                        t.miss,      t.stars,    t.mIsGetKey};
        };
        EXPECT_EQ(judged(o.totals), judged(reference->totals))
            << Describe(o.totals) << " against " << Describe(reference->totals) << " at "
            << kStepRates[0].name;
        EXPECT_EQ(o.deaths, reference->deaths);
    }
}

INSTANTIATE_TEST_SUITE_P(Accuracies, ImperfectBot, testing::Values(0.9f, 0.97f), [](const auto& info) {
    return "Accuracy" + std::to_string(static_cast<int>(std::lround(info.param * 100)));
});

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

// With the relive offer accepted by the bot itself (the continue button, through the rewarded ad
// that a run without an ad network grants at once), a careless bot dies, relives after each
// lead-in, comes late to some blocks and still reaches the end; the result counts the relives.
TEST_F(AutoplayPlayTest, ACarelessBotTakesTheReliveOfferItselfAndTheResultCountsIt) {
    const auto song = testing_support::RenderScoreCached(testing_support::SongScore(6));  // 3 hearts
    Prepare(6, testing_support::ReadFile(song.notes));
    GunAudioScript::getAudioScript()->m_musicPlayer->SetClip(LoadClip(song.mp3));
    source_.acceptRelive = true;
    AutoplayBot* bot = AddBot(0.8f, 7);
    Stepper stepper(kStepRates[1]);
    int relivesSeen = 0;
    bool wasOffered = false;
    for (double t = 0; t < GunNodeTable::Instance()->list.back().time + 120 && GunGameScene::instance;) {
        const bool offered = static_cast<bool>(GameReliveLayer::s_instance);
        if (wasOffered && !offered && GunGameScene::instance) ++relivesSeen;
        wasOffered = offered;
        if (relivesSeen >= 2) bot->accuracy = 1;
        t += stepper.Step();
    }
    ASSERT_FALSE(GunGameScene::instance) << "the play did not end";
    const GunPlayTotals& totals = GunGameScene::lastPlay;
    EXPECT_TRUE(totals.finished) << "every offer was taken: the play never ended on a death";
    EXPECT_GE(totals.relives, 2);
    EXPECT_EQ(totals.relives, relivesSeen);
    EXPECT_GT(totals.good, 0) << "late hits below accuracy 1";
    EXPECT_EQ(totals.good, GunGameScene::lastPlay.session.GoodCnt);
    EXPECT_GT(bot->latesChosen(), 0);
}

// The golden run's input: pointer events with the frame (counted from the play's creation) at
// which they were sent, the play clock then and the block the bot was after (-1 while the play
// was not running).
std::vector<AutoplayPointerEvent> ReadLog(const std::filesystem::path& file) {
    std::vector<AutoplayPointerEvent> events;
    std::ifstream in(file);
    AutoplayPointerEvent e;
    while (in >> e.frame >> e.kind >> e.position.x >> e.position.y >> e.clock >> e.target)
        events.push_back(e);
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

    // The log was recorded at 60 steps a second: an event sent at clock c took effect in the next
    // frame, at c + 1/60. Replayed at any rate, an event of the running play goes out once every
    // block before the one the bot was after has been judged (what the bot had seen) and so that
    // it takes effect no earlier than it did (a late hit stays late). Events before the start go
    // by the time stepped since the play was made.
    std::vector<uint64_t> hashes;
    for (Steps steps :
         {kStepRates[0], kStepRates[1], kStepRates[1], kStepRates[2], kStepRates[3], kStepRates[4]}) {
        SCOPED_TRACE(steps.name);
        GunGameData::GameSceneEnterCnt(5);
        GunGameData::KeyCnt(0);
        Prepare(2, map);
        size_t next = 0;
        std::vector<engine::autoplay::AutoplayTarget> targets;
        const Outcome o = PlayToEnd(40, {}, steps, [&](double elapsed, float coming) {
            auto due = [&](const AutoplayPointerEvent& e) {
                if (e.clock < 0) return e.frame / 60.0 <= elapsed + 1e-6;
                source_.Targets(targets);
                const bool seen = targets.empty() || targets.front().id >= e.target;
                return scene_->gameState == GunGameScene::eGameState::Gaming && seen &&
                       scene_->musicPlayTime + coming >= e.clock + 1.0 / 60 - 1e-5;
            };
            for (; next < events.size() && due(events[next]); ++next) {
                auto& es = engine::EventSystem::current();
                const auto& e = events[next];
                if (e.kind == 'd')
                    es.PointerDown(AutoplayBot::kPointerId, e.position);
                else if (e.kind == 'u')
                    es.PointerUp(AutoplayBot::kPointerId, e.position);
                else
                    es.PointerMove(AutoplayBot::kPointerId, e.position);
            }
        });
        SCOPED_TRACE(Describe(o.totals));
        EXPECT_EQ(o.deaths, 0);
        EXPECT_TRUE(o.totals.finished);
        hashes.push_back(Hash(o.totals));
        // The play may end before the log lifts its finger; the next run starts with none down.
        auto& es = engine::EventSystem::current();
        if (es.IsPointerDown(AutoplayBot::kPointerId)) es.PointerUp(AutoplayBot::kPointerId, {0, 0});
    }
    EXPECT_EQ(hashes[0], expectedHash) << "a change that moves the golden run must say so and re-record it";
    for (size_t i = 1; i < hashes.size(); ++i)
        EXPECT_EQ(hashes[i], hashes[0])
            << "run " << i << ": the same input gives the same play at any frame rate";
}

// Re-records the golden run (run with --gtest_also_run_disabled_tests): a bot missing some
// blocks and coming late to others on purpose, so the log covers hits, goods, misses and holds.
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
        out << (e.frame - frame0) << ' ' << e.kind << ' ' << e.position.x << ' ' << e.position.y << ' '
            << e.clock << ' ' << e.target << '\n';
    std::ofstream hash(kGolden / "small_expected.txt");
    hash << std::hex << Hash(o.totals) << '\n' << Describe(o.totals) << '\n';
}

}  // namespace
