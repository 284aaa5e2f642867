// The settings store beside the same statements through the raw SQLite C API, in one run, and the
// latency spread of sets (a set must never stall a frame). Run: ./dev bench store
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/store/SettingsStore.h"
#include "tests/support/Harness.h"

namespace {

const std::vector<std::string>& Keys() {
    static std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int i = 0; i < 64; ++i) k.push_back("key" + std::to_string(i));
        return k;
    }();
    return keys;
}

// The statements the store runs, on a file set up the same way.
struct RawStore {
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    explicit RawStore(const std::string& file) {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
                     "WITHOUT ROWID",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v3(db, "SELECT kind, value FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &get,
                           nullptr);
        sqlite3_prepare_v3(db,
                           "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) ON CONFLICT(key) DO UPDATE SET "
                           "kind = excluded.kind, value = excluded.value",
                           -1, SQLITE_PREPARE_PERSISTENT, &set, nullptr);
    }
    ~RawStore() {
        sqlite3_finalize(get);
        sqlite3_finalize(set);
        sqlite3_close(db);
    }
    void SetInt(const std::string& key, int v) {
        sqlite3_bind_text(set, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(set, 2, 0);
        sqlite3_bind_int(set, 3, v);
        sqlite3_step(set);
        sqlite3_reset(set);
    }
    int GetInt(const std::string& key) {
        sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        int v = sqlite3_step(get) == SQLITE_ROW ? sqlite3_column_int(get, 1) : 0;
        sqlite3_reset(get);
        return v;
    }
};

void BM_StoreSet(benchmark::State& state) {
    testing_support::TempDir dir;
    auto store = engine::SettingsStore::Open(dir / "s.sqlite");
    int i = 0;
    for (auto _ : state) {
        store->SetInt(Keys()[i % 64], i);
        ++i;
    }
}
void BM_RawSqliteSet(benchmark::State& state) {
    testing_support::TempDir dir;
    RawStore raw((dir / "s.sqlite").string());
    int i = 0;
    for (auto _ : state) {
        raw.SetInt(Keys()[i % 64], i);
        ++i;
    }
}
void BM_StoreGet(benchmark::State& state) {
    testing_support::TempDir dir;
    auto store = engine::SettingsStore::Open(dir / "s.sqlite");
    for (int i = 0; i < 64; ++i) store->SetInt(Keys()[i], i);
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt(Keys()[i++ % 64]));
}
void BM_RawSqliteGet(benchmark::State& state) {
    testing_support::TempDir dir;
    RawStore raw((dir / "s.sqlite").string());
    for (int i = 0; i < 64; ++i) raw.SetInt(Keys()[i], i);
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(raw.GetInt(Keys()[i++ % 64]));
}

// Many single sets, each timed alone: the median, the 99.9th percentile and the worst one.
// The WAL grows all the while; with SQLite's own autocheckpoint a few of these sets would copy
// the log back into the database inside the call.
void BM_StoreSetLatency(benchmark::State& state) {
    testing_support::TempDir dir;
    auto store = engine::SettingsStore::Open(dir / "s.sqlite");
    std::vector<double> us;
    us.reserve(200000);
    int i = 0;
    for (auto _ : state) {
        for (int n = 0; n < 20000; ++n) {
            auto t0 = std::chrono::steady_clock::now();
            store->SetString(Keys()[i % 64], "value " + std::to_string(i));
            ++i;
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p999_us"] = us[us.size() * 999 / 1000];
    state.counters["max_us"] = us.back();
    state.counters["sets"] = static_cast<double>(us.size());
}

// The same with SQLite's automatic checkpoint inside the committing call, for comparison.
void BM_RawSqliteSetLatency(benchmark::State& state) {
    testing_support::TempDir dir;
    RawStore raw((dir / "s.sqlite").string());
    std::vector<double> us;
    int i = 0;
    for (auto _ : state) {
        for (int n = 0; n < 20000; ++n) {
            auto t0 = std::chrono::steady_clock::now();
            raw.SetInt(Keys()[i % 64], i);
            ++i;
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p999_us"] = us[us.size() * 999 / 1000];
    state.counters["max_us"] = us.back();
}

}  // namespace

BENCHMARK(BM_StoreSet);
BENCHMARK(BM_RawSqliteSet);
BENCHMARK(BM_StoreGet);
BENCHMARK(BM_RawSqliteGet);
BENCHMARK(BM_StoreSetLatency)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteSetLatency)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
