// Time-stretch cost per second of audio: a synthesised song (our own synthesiser's MP3, decoded
// by the game) stretched to 50 % and 75 % speed by the game's stretcher (TimeStretcher, Rubber
// Band's real-time engine fed in blocks of 4096 frames), beside Debian's `rubberband` command on
// the same audio (as a WAV file; -3 for the same R3 engine), process CPU time for each. Printed:
// milliseconds of CPU per second of audio and the ratio; nothing is asserted.
//
//   bench_stretch
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/stretch/TimeStretcher.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/Harness.h"

namespace {

double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// 16-bit stereo RIFF WAVE of the clip, for the command-line tool.
void WriteWav(const std::filesystem::path& file, const engine::AudioClip& clip) {
    const auto data = clip.data();
    const uint32_t bytes = static_cast<uint32_t>(data.size() * 2);
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(engine::AudioClip::kRate);
    u32(engine::AudioClip::kRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (float s : data) {
        const int16_t v = static_cast<int16_t>(std::clamp(s, -1.f, 1.f) * 32767.f);
        out.write(reinterpret_cast<const char*>(&v), 2);
    }
}

}  // namespace

int main() {
    const auto song = testing_support::RenderScoreCached(testing_support::SongScore(2));
    const std::string bytes = testing_support::ReadFile(song.mp3);
    std::string error;
    auto clip = engine::AudioClip::DecodeMp3(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "song 2",
        &error);
    if (!clip) {
        std::fprintf(stderr, "bench_stretch: %s\n", error.c_str());
        return 1;
    }
    testing_support::TempDir dir;
    const auto wav = dir / "song.wav";
    WriteWav(wav, *clip);
    const double seconds = clip->length();
    std::printf("Time-stretch cost, song 2 (%.1f s of audio, stereo 44.1 kHz), CPU ms per second of audio\n",
                seconds);
    std::printf("%-8s %14s %14s %8s\n", "speed", "TimeStretcher", "rubberband -3", "ratio");
    int failed = 0;
    for (double speed : {0.5, 0.75}) {
        double ours = 1e9, theirs = 1e9;
        for (int run = 0; run < 3; ++run) {
            const double before = CpuSeconds(RUSAGE_SELF);
            auto slow = engine::TimeStretcher::Stretch(*clip, speed);
            ours = std::min(ours, CpuSeconds(RUSAGE_SELF) - before);
            if (!slow) ++failed;
            const double child = CpuSeconds(RUSAGE_CHILDREN);
            const int code =
                testing_support::RunProgram({"/usr/bin/rubberband", "-q", "-3", "-T", std::to_string(speed),
                                             wav.string(), (dir / "out.wav").string()},
                                            {.out = dir / "rb.txt", .err = dir / "rb.err"}, 600);
            if (code != 0) {
                std::fprintf(stderr, "bench_stretch: rubberband failed (%d): is rubberband-cli installed?\n",
                             code);
                return 1;
            }
            theirs = std::min(theirs, CpuSeconds(RUSAGE_CHILDREN) - child);
        }
        std::printf("%-8.2f %14.1f %14.1f %7.2fx\n", speed, ours / seconds * 1000, theirs / seconds * 1000,
                    ours / theirs);
    }
    return failed ? 1 : 0;
}
