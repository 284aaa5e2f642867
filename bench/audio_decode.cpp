// Decoding a 3-minute synthesised song as whole processes: shooter-bench-decode (the game's own
// decoder, to the mixer's float stereo) beside `mpg123 -q -w /dev/null` on the same file,
// alternating, nine runs each; and the mixer's cost per second of sound with 8 sources playing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "bench/WholeProcess.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "tests/support/AudioFixtures.h"

namespace {

std::filesystem::path SongFile() {
    // The lambda runs on the first call only, so the song is rendered or found in the cache once
    // and later calls copy the same path.
    static const std::filesystem::path file = [] {
        std::string score = testing_support::SongScore(12);
        // Both texts are 10 characters, so the rest of the score keeps its place. The score must
        // contain "length 150": otherwise find gives npos and replace throws std::out_of_range.
        score.replace(score.find("length 150"), 10, "length 180");
        return testing_support::RenderScoreCached(score).mp3;
    }();
    return file;
}

void BM_MixEightSourcesPerSecondOfSound(benchmark::State& state) {
    std::vector<float> pcm(44100 * 2 * 3);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<float>(i % 200) / 400.f;
    auto clip = engine::AudioClip::FromPcm("tone", pcm, 2, 44100);
    std::vector<engine::AudioSource*> sources;
    for (int i = 0; i < 8; ++i) {
        auto* s = engine::GameObject::Create("s")->AddComponent<engine::AudioSource>();
        s->SetClip(clip);
        // The clip holds 3 seconds and each iteration mixes about one, so without looping the
        // sources would run out after about three iterations.
        s->SetLoop(true);
        s->SetVolume(0.1f * static_cast<float>(i + 1));
        s->Play();
        sources.push_back(s);
    }
    std::vector<float> out(512 * 2);
    for (auto _ : state) {
        // 44100 / 512 is 86 in integers, plus one makes 87 blocks: 44544 frames, just over one
        // second of sound.
        for (int block = 0; block < 44100 / 512 + 1; ++block) {
            engine::AudioSystem::Instance().Mix(out.data(), 512);
            benchmark::DoNotOptimize(out.data());
        }
    }
    // One iteration is about one second of sound, so iterations per second of measured time reads
    // as a multiple of real time.
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixEightSourcesPerSecondOfSound)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Resolved before any timing starts, so rendering the song counts against neither process.
    const std::string song = SongFile().string();
    bench::Series ours{"shooter-bench-decode"}, cli{"mpg123 -q -w /dev/null"};
    bench::TimeSideBySide(ours, {(testing_support::BuildDir() / "bin/shooter-bench-decode").string(), song},
                          cli, {"mpg123", "-q", "-w", "/dev/null", song}, 9);
    bench::PrintSideBySide("MP3 decode of a 3-minute song", ours, cli, 1.10);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return ours.failed || cli.failed ? 1 : 0;
}
