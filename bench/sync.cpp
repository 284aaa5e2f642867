// What the listener hears against what the play does, on a model of SDL's audio thread
// (tests/support/SdlAudioModel) driven by the game's own classes: the engine's mixer and sources
// pull the blocks, the DeviceClock is told only what SDL tells the game (the buffer and the
// hardware's rate), the play clock is GunMusicSync fed the music player's heard position, and a
// beat's shot is placed as a play places it (AudioSource::PlayAt on the song, once the beat is
// GunSoundCue::kAhead from what the mixer has reached). Every cell of 44.1 kHz / 48 kHz resampled
// by SDL / 48 kHz resampled by the sound server x 256..4096 frames x ideal or PulseAudio-like
// wake-ups x a crystal 4 % fast or slow plays 40 s of a 120 bpm beat with a frame loop at 60 Hz
// (a few ms of jitter); figures from the 5th second on (the callbacks have shown how the device
// runs while the game boots). Printed per cell beside its goal: shot minus beat in the mixed
// stream as heard (|mean| <= 2 ms, p99 <= 5 ms), play clock minus heard song (p99 <= 2 ms), and
// the reference: the shot started at the mixer's write position on the frame whose clock passes
// the beat, as plays did before (its p99 as a ratio to ours).
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/Percentile.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/StaticState.h"
#include "game/play/GunMusicSync.h"
#include "game/play/GunSoundCue.h"
#include "tests/support/SdlAudioModel.h"

using engine::AudioClip;
using engine::AudioSource;
using engine::AudioSystem;
using testing_support::SdlAudioModel;
using testing_support::SdlAudioModelConfig;

namespace {

constexpr double kRate = SdlAudioModel::kRate;
constexpr double kBeat = 0.5;  // 120 bpm
constexpr double kLength = 40;
constexpr double kFrom = 5;

struct Cell {
    double shotMean = 0, shotP99 = 0, shotMax = 0;
    double clockP99 = 0;
    double refMean = 0, refP99 = 0;
    int shots = 0, late = 0;
};

AudioSource* NewSource(std::shared_ptr<AudioClip> clip) {
    auto* s = engine::GameObject::Create("player")->AddComponent<AudioSource>();
    s->SetClip(std::move(clip));
    return s;
}

// The first frame of each shot in the mixed stream (the song is silence, a shot a constant level
// for 50 ms), as dsp frames.
std::vector<int64_t> Onsets(const std::vector<float>& mixed) {
    std::vector<int64_t> at;
    int64_t quiet = 1 << 30;
    for (size_t f = 0; f < mixed.size() / 2; ++f) {
        if (mixed[f * 2] != 0) {
            if (quiet > 2000) at.push_back(static_cast<int64_t>(f));
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return at;
}

// One run of a cell: placed shots (as a play does now) or shots started when the frame's clock
// passes the beat (as plays did before).
Cell Run(const SdlAudioModelConfig& c, bool placed) {
    engine::ResetStaticState();
    AudioSystem& system = AudioSystem::Instance();
    testing_support::ModelledOutput output(c);
    std::vector<float> silence(static_cast<size_t>((kLength + 2) * kRate) * 2, 0.f);
    std::vector<float> level(static_cast<size_t>(0.05 * kRate) * 2, 0.5f);
    AudioSource* song = NewSource(AudioClip::FromPcm("song", silence, 2, 44100));
    output.Track(song);
    auto shotClip = AudioClip::FromPcm("shot", level, 2, 44100);
    std::vector<AudioSource*> players;
    for (int i = 0; i < 4; ++i) players.push_back(NewSource(shotClip));
    size_t nextPlayer = 0;
    song->Play();
    const int64_t late0 = system.lateStarts();

    GunMusicSync sync;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.002, 0.002);
    double clockNow = 0, lastFrame = 0;
    int nextPlaced = 1, nextJudged = 1;  // beats, counted from the first at 0.5 s
    std::vector<double> clockGaps;
    for (double t = 1.0 / 60; t < kLength; t += 1.0 / 60) {
        const double now = t + jitter(rng);
        output.RunUntil(now);
        const auto dt = static_cast<float>(now - lastFrame);
        lastFrame = now;
        clockNow = sync.Advance(clockNow, dt, song->heardTime());
        if (now >= kFrom) clockGaps.push_back(std::fabs(clockNow - output.HeardSongSeconds(now)));
        const double mixedAt = static_cast<double>(song->timeSamples()) / kRate;
        if (placed) {
            while (nextPlaced * kBeat < kLength && nextPlaced * kBeat <= mixedAt + GunSoundCue::kAhead) {
                players[nextPlayer++ % players.size()]->PlayAt(*song,
                                                               std::llround(nextPlaced * kBeat * kRate));
                ++nextPlaced;
            }
        } else {
            while (nextJudged * kBeat <= clockNow) {
                players[nextPlayer++ % players.size()]->Play();
                ++nextJudged;
            }
        }
    }
    Cell cell;
    cell.late = static_cast<int>(system.lateStarts() - late0);
    // The song started with the first block and never paused, so its frame f is frame f of the stream: a shot
    // is off its beat in the stream by the frames between them, heard the same way (the hardware
    // plays the stream in order, silence of a dry queue aside, which the model has none of here).
    std::vector<double> errors;
    for (int64_t onset : Onsets(output.mixed())) {
        const double beat = std::round(static_cast<double>(onset) / kRate / kBeat) * kBeat;
        if (beat < kFrom) continue;
        errors.push_back((static_cast<double>(onset) / kRate - beat) * 1000);
    }
    double sum = 0, worst = 0;
    std::vector<double> magnitudes;
    for (double e : errors)
        sum += e, worst = std::max(worst, std::fabs(e)), magnitudes.push_back(std::fabs(e));
    cell.shots = static_cast<int>(errors.size());
    cell.shotMean = errors.empty() ? 0 : sum / static_cast<double>(errors.size());
    cell.shotP99 = bench::Percentile(magnitudes, 0.99);
    cell.shotMax = worst;
    cell.clockP99 = bench::Percentile(clockGaps, 0.99) * 1000;
    for (AudioSource* p : players) engine::DestroyImmediate(p->gameObject());
    engine::DestroyImmediate(song->gameObject());
    return cell;
}

}  // namespace

int main() {
    struct Way {
        const char* name;
        int rate;
        bool sdl;
    };
    const Way ways[] = {{"44.1k", 44100, false}, {"48k-sdl", 48000, true}, {"48k-server", 48000, false}};
    std::printf("goals: shot-beat |mean| <= 2 ms, p99 <= 5 ms; clock-heard p99 <= 2 ms\n");
    std::printf("%-34s %6s %9s %9s %9s %6s %10s %12s %12s %7s\n", "cell", "shots", "mean ms", "p99 ms",
                "max ms", "late", "clock p99", "ref mean ms", "ref p99 ms", "ratio");
    int failed = 0;
    for (const Way& w : ways)
        for (int samples : {256, 512, 1024, 2048, 4096})
            for (bool pulse : {false, true})
                for (double drift : {0.04, -0.04}) {
                    SdlAudioModelConfig c;
                    c.deviceRate = w.rate;
                    c.sdlResamples = w.sdl;
                    c.samples = samples;
                    c.pulseLike = pulse;
                    c.drift = drift;
                    const Cell ours = Run(c, true);
                    const Cell before = Run(c, false);
                    const bool ok = std::fabs(ours.shotMean) <= 2 && ours.shotP99 <= 5 && ours.clockP99 <= 2;
                    failed += ok ? 0 : 1;
                    const std::string name = c.Name();
                    std::printf("%-34s %6d %9.3f %9.3f %9.3f %6d %10.3f %12.3f %12.3f %7.3f %s\n",
                                name.c_str(), ours.shots, ours.shotMean, ours.shotP99, ours.shotMax,
                                ours.late, ours.clockP99, before.shotMean, before.shotP99,
                                before.shotP99 > 0 ? ours.shotP99 / before.shotP99 : 0.0,
                                ok ? "ok" : "MISSED");
                }
    std::printf("%d cells missed a goal\n", failed);
    return failed == 0 ? 0 : 1;
}
