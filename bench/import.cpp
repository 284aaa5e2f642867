// The importer's analysis judged against the truth of our own scores, and timed beside aubio's
// command-line tools. Songs at 60..200 bpm, straight and swung, sparse to dense, are rendered by
// the synthesiser, encoded to MP3, decoded and analysed as an imported file would be; their
// onsets, tempo and beats are compared with the note times of the scores, for every onset method
// aubio offers. Then a 3-minute song is analysed on one core and aubioonset plus aubiotrack run
// on the same file, in the same run.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio/AudioClip.h"
#include "engine/audio/analysis/AudioAnalysis.h"
#include "tests/support/AudioFixtures.h"

namespace {

using engine::analysis::Analysis;
using testing_support::ImportSong;

constexpr double kOnsetWindow = 0.05, kBeatWindow = 0.03;

struct Truth {
    std::vector<double> onsets, beats;
    double bpm = 0, length = 0;
};

struct Rendered {
    ImportSong song;
    Truth truth;
    std::shared_ptr<engine::AudioClip> clip;
};

// Only the part of the song before its closing fade is judged: notes fading into silence are
// not there to be heard.
std::vector<double> Before(const std::vector<double>& v, double end) {
    std::vector<double> out;
    for (double t : v)
        if (t < end) out.push_back(t);
    return out;
}

Rendered Render(const ImportSong& s) {
    const synth::Score score = synth::ParseScore(testing_support::ImportScore(s));
    const synth::Song song = synth::Render(score);
    Rendered r{s, {}, nullptr};
    const double end = song.length - 2;
    r.truth.onsets = Before(song.onsets, end);
    for (double t = 0; t < end; t += score.beat()) r.truth.beats.push_back(t);
    r.truth.bpm = score.bpm;
    r.truth.length = song.length;
    const auto mp3 = synth::EncodeMp3(song.pcm);
    std::string error;
    r.clip = engine::AudioClip::DecodeMp3(mp3, "song", &error);
    return r;
}

std::vector<double> OnsetTimes(const Analysis& a, double end) {
    std::vector<double> out;
    for (const auto& o : a.onsets)
        if (o.time < end) out.push_back(o.time);
    return out;
}

struct Score {
    double onsetF = 0, tempoError = 1, beatPrecision = 0, beatRecall = 0;
    double onsetLateMs = 0, beatLateMs = 0;  // mean signed error of the matched ones
};

double MeanLateMs(const std::vector<double>& found, const std::vector<double>& truth, double window) {
    double sum = 0;
    int n = 0;
    size_t j = 0;
    for (double t : truth) {
        while (j < found.size() && found[j] < t - window) ++j;
        if (j < found.size() && std::abs(found[j] - t) <= window) {
            sum += found[j] - t;
            ++n;
            ++j;
        }
    }
    return n ? sum / n * 1000 : 0;
}

Score Judge(const Rendered& r, const Analysis& a) {
    Score s;
    const double end = r.truth.length - 2;
    s.onsetF = testing_support::FMeasure(OnsetTimes(a, end), r.truth.onsets, kOnsetWindow);
    s.onsetLateMs = MeanLateMs(OnsetTimes(a, end), r.truth.onsets, kOnsetWindow);
    s.tempoError = a.bpm > 0 ? std::abs(a.bpm - r.truth.bpm) / r.truth.bpm : 1;
    // The tracker needs a few beats to lock on; from then on every beat it gives is judged.
    const std::vector<double> beats = Before(a.beats, end);
    std::vector<double> judged;
    for (double b : beats)
        if (b > 5) judged.push_back(b);
    const std::vector<double> truth = [&] {
        std::vector<double> t;
        for (double b : r.truth.beats)
            if (b > 5) t.push_back(b);
        return t;
    }();
    const double m = static_cast<double>(testing_support::MatchWithin(judged, truth, kBeatWindow));
    s.beatPrecision = judged.empty() ? 0 : m / static_cast<double>(judged.size());
    s.beatRecall = truth.empty() ? 0 : m / static_cast<double>(truth.size());
    s.beatLateMs = MeanLateMs(judged, truth, 0.1);
    return s;
}

std::vector<ImportSong> Sweep() {
    std::vector<ImportSong> songs;
    unsigned seed = 11;
    for (double bpm : {60.0, 85.0, 110.0, 128.0, 150.0, 175.0, 200.0})
        for (double swing : {0.0, 0.33})
            for (int density : {0, 1, 2}) songs.push_back({bpm, swing, density, 45, seed++});
    return songs;
}

std::string accuracyReport;
void SweepAndJudge();

void Say(const char* format, auto... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    accuracyReport += line;
}

void BM_AccuracySweep(benchmark::State& state) {
    for (auto _ : state) {
        accuracyReport.clear();
        SweepAndJudge();
    }
}

void SweepAndJudge() {
    std::vector<Rendered> songs;
    for (const ImportSong& s : Sweep()) songs.push_back(Render(s));
    Say("\nonset F-measure (+-50 ms) by aubio method, mean and worst over %zu songs:\n", songs.size());
    for (const std::string& method : engine::analysis::OnsetMethods()) {
        double sum = 0, worst = 1;
        for (const Rendered& r : songs) {
            engine::analysis::Options o;
            o.onsetMethod = method;
            const double f = Judge(r, engine::analysis::Analyse(r.clip->data(), o)).onsetF;
            sum += f;
            worst = std::min(worst, f);
        }
        Say("  %-9s mean %.3f worst %.3f%s\n", method.c_str(), sum / static_cast<double>(songs.size()), worst,
            method == engine::analysis::kDefaultOnsetMethod ? "   (the importer's)" : "");
    }
    Say("\nper song with the importer's method (goals: onset F >= 0.90, tempo within 1 %%, beats within "
        "+-30 ms):\n  bpm  swing dens  onsetF (late)  bpm found  tempo err  beats on time  beats found "
        "(late)\n");
    int failures = 0;
    for (const Rendered& r : songs) {
        const Analysis a = engine::analysis::Analyse(r.clip->data());
        const Score s = Judge(r, a);
        const bool ok =
            s.onsetF >= 0.9 && s.tempoError <= 0.01 && s.beatPrecision >= 0.9 && s.beatRecall >= 0.9;
        failures += ok ? 0 : 1;
        Say("  %3.0f  %.2f  %d     %.3f (%+3.0f)  %7.2f    %5.2f %%     %5.1f %%       %5.1f %% (%+3.0f)  "
            "%s\n",
            r.song.bpm, r.song.swing, r.song.density, s.onsetF, s.onsetLateMs, a.bpm, s.tempoError * 100,
            s.beatPrecision * 100, s.beatRecall * 100, s.beatLateMs, ok ? "" : "MISSES A GOAL");
    }
    Say("%d of %zu songs miss a goal\n", failures, songs.size());
}

// ---- speed ------------------------------------------------------------------------------

std::filesystem::path LongSong() {
    static const std::filesystem::path file =
        testing_support::RenderScoreCached(testing_support::ImportScore({128, 0.2, 2, 180, 7})).mp3;
    return file;
}

double oursSeconds = 0, aubioSeconds = 0;

void Keep(double& best, double took) {
    best = best > 0 ? std::min(best, took) : took;
}

void BM_ImportAnalysis3Minutes(benchmark::State& state) {
    std::ifstream in(LongSong(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (auto _ : state) {
        // From the file's bytes to the analysis: decode, loudness, onsets, tempo, tones, sections.
        const auto t0 = std::chrono::steady_clock::now();
        std::string error;
        auto clip = engine::AudioClip::DecodeMp3(bytes, "song", &error);
        if (!clip) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto a = engine::analysis::Analyse(clip->data());
        benchmark::DoNotOptimize(a);
        Keep(oursSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
BENCHMARK(BM_ImportAnalysis3Minutes)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AubioOnsetPlusTrackCli(benchmark::State& state) {
    // Each tool reads and decodes the file itself, on the same core as ours.
    const std::string file = LongSong().string();
    const std::string cmd =
        "aubioonset -i " + file + " >/dev/null 2>&1 && aubiotrack -i " + file + " >/dev/null 2>&1";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("aubioonset or aubiotrack failed (Debian's aubio-tools)");
            return;
        }
        Keep(aubioSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
BENCHMARK(BM_AubioOnsetPlusTrackCli)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AccuracySweep)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // One core for ours and for the tools it is compared with (they inherit the mask).
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (oursSeconds > 0 && aubioSeconds > 0)
        std::printf(
            "3-minute MP3, best of 5 on one core: ours %.0f ms (goal <= 3000), aubioonset + aubiotrack "
            "%.0f ms, ratio %.2f (goal <= 1.50)\n",
            oursSeconds * 1000, aubioSeconds * 1000, oursSeconds / aubioSeconds);
    std::fputs(accuracyReport.c_str(), stdout);
    benchmark::Shutdown();
    return 0;
}
