// Decoding a 3-minute synthesised song with our decoder beside the mpg123 command-line tool on
// the same file, and the mixer's cost per second of sound with 8 sources playing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "tests/support/AudioFixtures.h"

namespace {

std::filesystem::path SongFile() {
    static const std::filesystem::path file = [] {
        std::string score = testing_support::SongScore(12);
        score.replace(score.find("length 150"), 10, "length 180");
        return testing_support::RenderScoreCached(score).mp3;
    }();
    return file;
}

std::vector<uint8_t> SongBytes() {
    std::ifstream in(SongFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double oursSeconds = 0, cliSeconds = 0;

void BM_DecodeOurs(benchmark::State& state) {
    const auto bytes = SongBytes();
    std::string error;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto clip = engine::AudioClip::DecodeMp3(bytes, "song", &error);
        benchmark::DoNotOptimize(clip);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        oursSeconds = oursSeconds > 0 ? std::min(oursSeconds, took) : took;
        if (!clip) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_DecodeOurs)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_DecodeMpg123Cli(benchmark::State& state) {
    // The command reads the file itself, so ours above is timed from bytes already in memory
    // plus the conversion to float stereo that it does not do; both decode every frame.
    const std::string cmd = "mpg123 -q -t " + SongFile().string();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("mpg123 command failed");
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cliSeconds = cliSeconds > 0 ? std::min(cliSeconds, took) : took;
    }
}
BENCHMARK(BM_DecodeMpg123Cli)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_MixEightSourcesPerSecondOfSound(benchmark::State& state) {
    std::vector<float> pcm(44100 * 2 * 3);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<float>(i % 200) / 400.f;
    auto clip = engine::AudioClip::FromPcm("tone", pcm, 2, 44100);
    std::vector<engine::AudioSource*> sources;
    for (int i = 0; i < 8; ++i) {
        auto* s = engine::GameObject::Create("s")->AddComponent<engine::AudioSource>();
        s->SetClip(clip);
        s->SetLoop(true);
        s->SetVolume(0.1f * static_cast<float>(i + 1));
        s->Play();
        sources.push_back(s);
    }
    std::vector<float> out(512 * 2);
    for (auto _ : state) {
        for (int block = 0; block < 44100 / 512 + 1; ++block) {
            engine::AudioSystem::Instance().Mix(out.data(), 512);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixEightSourcesPerSecondOfSound)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (oursSeconds > 0 && cliSeconds > 0)
        std::printf(
            "decode of a 3-minute song, best of 9: ours %.1f ms, mpg123 command %.1f ms, ratio %.2f (goal <= "
            "1.10)\n",
            oursSeconds * 1000, cliSeconds * 1000, oursSeconds / cliSeconds);
    benchmark::Shutdown();
    return 0;
}
