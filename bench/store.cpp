// The settings store beside the same statements through the raw SQLite C API, in one run: the cost
// of a set and a get, the latency spread of sets (a set must never stall a frame: p99.9 at most
// 1 ms), and what a grant costs on the frame (one transaction of several keys, committed at
// synchronous=NORMAL and synced by the store's worker afterwards) beside the same transaction
// through the raw API at NORMAL and at FULL (synced inside the commit). Run: ./dev bench store
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Percentile.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/Harness.h"

namespace {

// Builds the 64 names "key0" to "key63" on the first call and hands out the same vector by
// reference afterwards, so the timed loops index into ready strings instead of paying to make a
// key for each call.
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
        // NOMUTEX drops SQLite's own lock on the connection, so a RawStore may be used by one
        // thread at a time only.
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        // In WAL mode at NORMAL a commit appends to the log without syncing it; the sync waits for
        // a checkpoint. RawGrants overrides the synchronous level on this same connection.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_exec(
            db,
            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
            "WITHOUT ROWID",
            nullptr, nullptr, nullptr);
        // PERSISTENT tells SQLite that the statement will be kept and reused for a long time. Both
        // statements live as long as the object, so calls pay for binding and stepping, not for
        // parsing SQL.
        sqlite3_prepare_v3(db, "SELECT kind, value FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                           &get, nullptr);
        sqlite3_prepare_v3(
            db,
            "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) ON CONFLICT(key) DO UPDATE SET "
            "kind = excluded.kind, value = excluded.value",
            -1, SQLITE_PREPARE_PERSISTENT, &set, nullptr);
    }
    // The statements have to be finalized before the close: sqlite3_close refuses with SQLITE_BUSY
    // while one is outstanding, and the connection would stay open.
    ~RawStore() {
        sqlite3_finalize(get);
        sqlite3_finalize(set);
        sqlite3_close(db);
    }
    // Outside a BEGIN each call is a transaction of its own, committed within the step; between
    // BEGIN and COMMIT, as in RawGrants, the same call just joins the open one.
    void SetString(const std::string& key, const std::string& v) {
        // SQLITE_STATIC makes SQLite keep the pointer without copying the text. That holds because
        // key and v outlive the step, and the bindings are cleared before the function returns.
        sqlite3_bind_text(set, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(set, 2, 3);
        sqlite3_bind_text(set, 3, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        sqlite3_step(set);
        // Reset readies the statement for the next call but keeps its bindings, so they are
        // cleared separately; otherwise it would go on pointing at the caller's strings.
        sqlite3_reset(set);
        sqlite3_clear_bindings(set);
    }
    // A key with no row gives an empty string, and so does a row whose value is NULL.
    std::string GetString(const std::string& key) {
        sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        std::string v;
        if (sqlite3_step(get) == SQLITE_ROW) {
            // The text is fetched before its length: sqlite3_column_text may convert the value to
            // UTF-8, and sqlite3_column_bytes then reports the size of that result. The copy into
            // v must also come before the reset, which invalidates the pointer.
            const unsigned char* t = sqlite3_column_text(get, 1);
            v.assign(t ? reinterpret_cast<const char*>(t) : "",
                     static_cast<size_t>(sqlite3_column_bytes(get, 1)));
        }
        sqlite3_reset(get);
        sqlite3_clear_bindings(get);
        return v;
    }
};

// What the summary prints, filled by the benchmarks as they run.
struct Figures {
    // Zero means that the benchmark hasn't run; main tests for it before printing or dividing.
    double storeSetNs = 0, rawSetNs = 0, storeGetNs = 0, rawGetNs = 0;
    double setMedianUs = 0, setP999Us = 0, setMaxUs = 0;
    double rawSetP999Us = 0;
    double grantMedianUs = 0, grantP999Us = 0;
    double rawGrantNormalMedianUs = 0, rawGrantNormalP999Us = 0, rawGrantFullMedianUs = 0,
           rawGrantFullP999Us = 0;
    double openMs = 0, rawOpenMs = 0;
    int64_t openBytes = 0;
} g;

// Average nanoseconds per pass of the benchmark loop, to be called once the loop has ended. For
// example, 2 ms over 1000 iterations gives 2,000,000 / 1000 = 2000 ns.
double PerIteration(const benchmark::State& state, std::chrono::steady_clock::duration took) {
    return std::chrono::duration<double, std::nano>(took).count() / static_cast<double>(state.iterations());
}

// Takes samples in microseconds and reports them twice: through the pointers for main's summary
// and as counters on the benchmark's own output line. worst may be null when the caller has no use
// for it; the counter is set either way.
void Spread(std::vector<double>& us, benchmark::State& state, double* median, double* p999,
            double* worst = nullptr) {
    *median = bench::Percentile(us, 0.5);
    *p999 = bench::Percentile(us, 0.999);
    const double max = bench::Percentile(us, 1);
    if (worst) *worst = max;
    state.counters["median_us"] = *median;
    state.counters["p999_us"] = *p999;
    state.counters["max_us"] = max;
}

// The library may call this function several times with growing iteration counts. Each call starts
// on a new directory and overwrites the figure in g, so the summary shows the last one.
void BM_StoreSet(benchmark::State& state) {
    // Declared before the store so that it is destroyed after it, once the database in it has been
    // let go.
    testing_support::TempDir dir;
    auto store = engine::SettingsStore::Open(dir / "s.sqlite");
    const std::string value = "12_1_3_0";
    int i = 0;
    const auto t0 = std::chrono::steady_clock::now();
    // The index wraps at 64, so the first 64 sets insert rows and later ones update them: i = 64
    // is back at "key0".
    for (auto _ : state) store->SetString(Keys()[i++ % 64], value);
    g.storeSetNs = PerIteration(state, std::chrono::steady_clock::now() - t0);
}
void BM_RawSqliteSet(benchmark::State& state) {
    testing_support::TempDir dir;
    RawStore raw((dir / "s.sqlite").string());
    const std::string value = "12_1_3_0";
    int i = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) raw.SetString(Keys()[i++ % 64], value);
    g.rawSetNs = PerIteration(state, std::chrono::steady_clock::now() - t0);
}
void BM_StoreGet(benchmark::State& state) {
    testing_support::TempDir dir;
    auto store = engine::SettingsStore::Open(dir / "s.sqlite");
    // Filled before the clock starts, so that each timed get finds a row.
    for (int i = 0; i < 64; ++i) store->SetString(Keys()[i], "12_1_3_0");
    int i = 0;
    const auto t0 = std::chrono::steady_clock::now();
    // DoNotOptimize keeps the compiler from dropping a read whose result nothing else uses.
    for (auto _ : state) benchmark::DoNotOptimize(store->GetString(Keys()[i++ % 64]));
    g.storeGetNs = PerIteration(state, std::chrono::steady_clock::now() - t0);
}
void BM_RawSqliteGet(benchmark::State& state) {
    testing_support::TempDir dir;
    RawStore raw((dir / "s.sqlite").string());
    for (int i = 0; i < 64; ++i) raw.SetString(Keys()[i], "12_1_3_0");
    int i = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(raw.GetString(Keys()[i++ % 64]));
    g.rawGetNs = PerIteration(state, std::chrono::steady_clock::now() - t0);
}

// Many single sets, each timed alone: the median, the 99.9th percentile and the worst one.
// The WAL grows all the while; with SQLite's own autocheckpoint a few of these sets would copy
// the log back into the database inside the call.
void BM_StoreSetLatency(benchmark::State& state) {
    testing_support::TempDir dir;
    auto store = engine::SettingsStore::Open(dir / "s.sqlite");
    std::vector<double> us;
    // Room for more than the 100,000 samples that 5 iterations of 20,000 sets produce.
    us.reserve(200000);
    int i = 0;
    for (auto _ : state) {
        for (int n = 0; n < 20000; ++n) {
            auto t0 = std::chrono::steady_clock::now();
            // The value changes with each set, and building its string is part of the timed span,
            // here and in the raw counterpart alike.
            store->SetString(Keys()[i % 64], "value " + std::to_string(i));
            ++i;
            // The elapsed time is computed before push_back runs, so storing a sample is not
            // counted in it.
            us.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    Spread(us, state, &g.setMedianUs, &g.setP999Us, &g.setMaxUs);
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
            raw.SetString(Keys()[i % 64], "value " + std::to_string(i));
            ++i;
            us.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    // The raw median goes to the benchmark's counters only; the summary uses just the 99.9th
    // percentile.
    double median = 0;
    Spread(us, state, &median, &g.rawSetP999Us);
}

// A grant as the result screen makes one: seven keys in one transaction.
void Grant(engine::SettingsStore& store, int i) {
    // The transaction needs a name to last until the function returns; an unnamed temporary would
    // end before the first set. Its end falls inside the caller's timed span.
    engine::SettingsStore::Transaction t(store);
    store.SetString("gold", std::to_string(100000 + i));
    store.SetString("diamond", std::to_string(500 + i));
    store.SetInt("KetCount", i % 3);
    store.SetString("1", "1_1_3_0");
    store.SetInt("ZS_1", i);
    store.SetInt("ShowGameOverLayerCount", i);
    store.SetInt("LocalThreeStarCnt", i);
}

void BM_StoreGrantLatency(benchmark::State& state) {
    testing_support::TempDir dir;
    auto store = engine::SettingsStore::Open(dir / "s.sqlite");
    std::vector<double> us;
    int i = 0;
    for (auto _ : state) {
        // 500 grants in each of 3 iterations make 1500 samples, so p99.9 rests on the one or two
        // slowest grants.
        for (int n = 0; n < 500; ++n) {
            auto t0 = std::chrono::steady_clock::now();
            Grant(*store, i++);
            us.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    Spread(us, state, &g.grantMedianUs, &g.grantP999Us);
}

// The same seven keys through the raw API in one transaction, at NORMAL (as the store commits a
// grant) and at FULL (what syncing inside the commit, on the frame, would cost).
void RawGrants(benchmark::State& state, const char* sync, double* median, double* p999) {
    testing_support::TempDir dir;
    RawStore raw((dir / "s.sqlite").string());
    // Replaces the level set by the constructor. It has to run before the first BEGIN, as SQLite
    // doesn't change the synchronous level within a transaction.
    sqlite3_exec(raw.db, sync, nullptr, nullptr, nullptr);
    std::vector<double> us;
    int i = 0;
    for (auto _ : state) {
        for (int n = 0; n < 500; ++n) {
            auto t0 = std::chrono::steady_clock::now();
            // IMMEDIATE takes the write lock at once rather than at the first insert. BEGIN and
            // COMMIT both lie inside the timed span, so a sync made by the commit is counted.
            sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            raw.SetString("gold", std::to_string(100000 + i));
            raw.SetString("diamond", std::to_string(500 + i));
            // RawStore has a string setter only, so the numbers that Grant passes to SetInt are
            // written as text here.
            raw.SetString("KetCount", std::to_string(i % 3));
            raw.SetString("1", "1_1_3_0");
            raw.SetString("ZS_1", std::to_string(i));
            raw.SetString("ShowGameOverLayerCount", std::to_string(i));
            raw.SetString("LocalThreeStarCnt", std::to_string(i));
            sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
            ++i;
            us.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    Spread(us, state, median, p999);
}
void BM_RawSqliteGrantNormal(benchmark::State& state) {
    RawGrants(state, "PRAGMA synchronous=NORMAL", &g.rawGrantNormalMedianUs, &g.rawGrantNormalP999Us);
}
void BM_RawSqliteGrantFull(benchmark::State& state) {
    RawGrants(state, "PRAGMA synchronous=FULL", &g.rawGrantFullMedianUs, &g.rawGrantFullP999Us);
}

// Start-up with a profile of a long-time player (2000 keys): opening with the integrity check
// against opening the same file raw. The difference is what the check costs the boot.
void ProfileOnDisk(const std::filesystem::path& file) {
    auto store = engine::SettingsStore::Open(file);
    // One transaction spares 2000 separate commits. Being declared after the store, it is
    // destroyed first and so ends while the store is still open.
    engine::SettingsStore::Transaction t(*store);
    for (int i = 0; i < 2000; ++i) store->SetString(std::to_string(i), std::to_string(i) + "_1_3_0");
}
void BM_StoreOpen(benchmark::State& state) {
    testing_support::TempDir dir;
    ProfileOnDisk(dir / "s.sqlite");
    // Read after ProfileOnDisk has returned and let go of its store. The size is that of the
    // database file alone, without any log beside it.
    g.openBytes = static_cast<int64_t>(std::filesystem::file_size(dir / "s.sqlite"));
    const auto t0 = std::chrono::steady_clock::now();
    // The opened store is a temporary that dies at the end of the statement, so an iteration
    // covers opening, one read of key "7" (value "7_1_3_0") and letting the store go.
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::SettingsStore::Open(dir / "s.sqlite")->GetString("7"));
    g.openMs = PerIteration(state, std::chrono::steady_clock::now() - t0) / 1e6;
}
void BM_RawSqliteOpen(benchmark::State& state) {
    testing_support::TempDir dir;
    ProfileOnDisk(dir / "s.sqlite");
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(RawStore((dir / "s.sqlite").string()).GetString("7"));
    g.rawOpenMs = PerIteration(state, std::chrono::steady_clock::now() - t0) / 1e6;
}

}  // namespace

BENCHMARK(BM_StoreOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreSet);
BENCHMARK(BM_RawSqliteSet);
BENCHMARK(BM_StoreGet);
BENCHMARK(BM_RawSqliteGet);
// The fixed count stops the library from choosing its own, which sets the sample size: 5
// iterations of 20,000 sets are 100,000 samples, with about 100 of them above p99.9.
BENCHMARK(BM_StoreSetLatency)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteSetLatency)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreGrantLatency)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteGrantNormal)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteGrantFull)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Fills g as the benchmarks run. A filter on the command line can leave some out, hence the
    // tests around each summary line below.
    benchmark::RunSpecifiedBenchmarks();
    // Both figures are needed for the ratio: 6000 ns against 5000 ns prints 6.00 us, 5.00 us and
    // 1.20.
    if (g.storeSetNs > 0 && g.rawSetNs > 0)
        std::printf("set: store %.2f us, raw SQLite %.2f us, ratio %.2f (goal <= 1.2)\n", g.storeSetNs / 1000,
                    g.rawSetNs / 1000, g.storeSetNs / g.rawSetNs);
    if (g.storeGetNs > 0 && g.rawGetNs > 0)
        std::printf("get: store %.2f us, raw SQLite %.2f us, ratio %.2f\n", g.storeGetNs / 1000,
                    g.rawGetNs / 1000, g.storeGetNs / g.rawGetNs);
    // Nothing is divided here, so the store's figure alone decides; a raw benchmark that was
    // filtered out shows as 0.0.
    if (g.setP999Us > 0)
        std::printf(
            "set latency: median %.1f us, p99.9 %.1f us (goal <= 1000), worst %.1f us; raw SQLite with its "
            "own checkpoints p99.9 %.1f us\n",
            g.setMedianUs, g.setP999Us, g.setMaxUs, g.rawSetP999Us);
    if (g.grantMedianUs > 0 && g.rawGrantNormalMedianUs > 0)
        std::printf(
            "grant of 7 keys in one commit on the frame: store median %.1f us, p99.9 %.1f us; raw SQLite at "
            "NORMAL median %.1f us, p99.9 %.1f us, ratio %.2f; raw SQLite at FULL (synced in the commit) "
            "median %.1f us, p99.9 %.1f us\n",
            g.grantMedianUs, g.grantP999Us, g.rawGrantNormalMedianUs, g.rawGrantNormalP999Us,
            g.grantMedianUs / g.rawGrantNormalMedianUs, g.rawGrantFullMedianUs, g.rawGrantFullP999Us);
    // The shift turns bytes into whole kilobytes, rounded down: 150,000 bytes print as 146 KB.
    if (g.openMs > 0 && g.rawOpenMs > 0)
        std::printf("open of a %lld KB profile with its integrity check: %.2f ms, raw SQLite open %.2f ms\n",
                    static_cast<long long>(g.openBytes >> 10), g.openMs, g.rawOpenMs);
    benchmark::Shutdown();
    // The goals are only printed; a missed one doesn't change the exit code.
    return 0;
}
