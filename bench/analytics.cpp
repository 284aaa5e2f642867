// What a reported event costs the frame: AnalyticDataHelper::Track through the desktop client
// (JSON record + one committed insert into the outbox) against the bare prepared insert of the
// same bytes into an identical SQLite file. The ratio is the front's own overhead.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/HttpOutbox.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/analytics/AnalyticsServices.h"
#include "tests/support/Harness.h"

namespace {

void BM_TrackToDurableQueue(benchmark::State& state) {
    engine::Log::SetConsole(false);
    testing_support::TempDir dir;
    AnalyticsServices::InstallDesktop(dir.path());
    AnalyticDataHelper::initialised = true;
    for (auto _ : state)
        AnalyticDataHelper::Track("click_ingame_taptoplay",
                                  {{"songname", 1008}, {"isReplay", false}, {"skinID", 3}});
    AnalyticsServices::Reset();
}
BENCHMARK(BM_TrackToDurableQueue);

void BM_PreparedInsertOnly(benchmark::State& state) {
    testing_support::TempDir dir;
    auto outbox = engine::platform::HttpOutbox::Open(dir / "bare.sqlite", 1u << 30);
    const std::string record(260, 'x');  // about the size of one Track record
    for (auto _ : state) outbox->Append(record);
}
BENCHMARK(BM_PreparedInsertOnly);

}  // namespace

BENCHMARK_MAIN();
