// Parsing every shipped table, and the profile traffic of a result screen's frame (wallet, song
// record, diamonds, keys, stars, counters) on a real settings file.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "game/data/GunGameData.h"
#include "game/table/AccrualLoginRewardData.h"
#include "game/table/BlankData.h"
#include "game/table/ChapterData.h"
#include "game/table/CharmData.h"
#include "game/table/DailyLoginRewardData.h"
#include "game/table/GuideData.h"
#include "game/table/GunData.h"
#include "game/table/GunFireData.h"
#include "game/table/KeyRewardData.h"
#include "game/table/SongData.h"
#include "game/table/TableParser.h"
#include "tests/support/Harness.h"
#include "tests/support/Tables.h"

namespace {

// Reads from the source tree, so the result doesn't depend on the folder the bench is started
// from.
std::string Shipped(const char* name) {
    return testing_support::ReadFile(testing_support::SourceDir() / "assets" / "content" / "tables" /
                                     (std::string(name) + ".txt"));
}

// Gives the row count, with 0 standing for a table that did not parse.
template <class T>
size_t ParseShipped(const std::string& text) {
    auto rows = TableParser::ParseText<T>(text, "bench");
    return rows ? rows->size() : 0;
}

// All ten files are read before the timed loop, so the figure covers parsing alone and no disk
// access.
void BM_ParseEveryShippedTable(benchmark::State& state) {
    const std::string songs = Shipped("songTable"), guns = Shipped("gunTable"),
                      fires = Shipped("gunfireTable"), charms = Shipped("charmTable"),
                      blanks = Shipped("blankTable"), chapters = Shipped("chapter"),
                      keys = Shipped("keyReward"), daily = Shipped("DailyLoginRewardTable"),
                      accrual = Shipped("AccualLoginRewardTable"), guide = Shipped("guideTableB");
    // Size of one pass over the ten texts, needed for the throughput figure after the loop.
    size_t bytes = 0;
    for (const std::string* t :
         {&songs, &guns, &fires, &charms, &blanks, &chapters, &keys, &daily, &accrual, &guide})
        bytes += t->size();
    for (auto _ : state) {
        size_t rows = ParseShipped<SongData>(songs) + ParseShipped<GunData>(guns) +
                      ParseShipped<GunFireData>(fires) + ParseShipped<CharmData>(charms) +
                      ParseShipped<BlankData>(blanks) + ParseShipped<ChapterData>(chapters) +
                      ParseShipped<KeyRewardData>(keys) + ParseShipped<DailyLoginRewardData>(daily) +
                      ParseShipped<AccrualLoginRewardData>(accrual) + ParseShipped<GuideData>(guide);
        // The sum depends on each parse, so keeping it alive stops the compiler from dropping any
        // of them.
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ParseEveryShippedTable);

// One result-screen frame's worth of profile reads and writes.
void BM_ResultScreenProfileFrame(benchmark::State& state) {
    // Console output would otherwise be timed along with the profile calls.
    engine::Log::SetConsole(false);
    // A new directory gives the run its own settings file, apart from any real profile.
    testing_support::TempDir dir;
    engine::SettingsStore::SetCurrent(engine::SettingsStore::Open(dir / "settings.sqlite"));
    testing_support::LoadShippedTables();
    int frame = 0;
    for (auto _ : state) {
        // Walks songs 1 to 12 in turn: frame 0 is song 1, frame 11 is song 12 and frame 12 is song
        // 1 again.
        const int song = 1 + frame % 12;
        LocalSongData record = GunGameData::GetLocalSongData(song);
        // Stars never drop. As 12 is a multiple of 4, a song meets the same value on each visit:
        // song 4 gets 3 at frames 3, 15 and 27.
        record.starNum = std::max(record.starNum, frame % 4);
        GunGameData::SetLocalSongData(song, record);
        GunGameData::ChangeMyGold(25);
        GunGameData::ChangeMyDiamond(1, "settlement");
        GunGameData::SetSongZSCnt(song, frame % 6);
        // Without an argument the call reads the count and with one it writes it, so this is a
        // read and a write per frame.
        GunGameData::KeyCnt(GunGameData::KeyCnt() + 1);
        GunGameData::ShowGameOverLayerCount(GunGameData::ShowGameOverLayerCount() + 1);
        benchmark::DoNotOptimize(GunGameData::GetStar());
        benchmark::DoNotOptimize(GunGameData::GetMyGold());
        ++frame;
    }
}
BENCHMARK(BM_ResultScreenProfileFrame);

}  // namespace

BENCHMARK_MAIN();
