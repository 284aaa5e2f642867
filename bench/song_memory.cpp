// Peak resident memory of a song played through the engine's mixer, 3 and 20 minutes of a
// synthesised score: streamed from its MP3 a block at a time (AudioClip::StreamMp3, what a play
// does now) beside decoded whole into float PCM first (AudioClip::DecodeMp3, what plays did
// before). Each way runs in a child process of its own that loads the file, plays it to its end
// in 512-frame blocks and exits; its peak resident set is the kernel's (getrusage of the child).
// Goal: the streamed song's process under 150 MB whatever the song's length.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Bytes.h"
#include "engine/core/GameObject.h"
#include "tests/support/AudioFixtures.h"
#include "tools/synth/Encode.h"

namespace {

// A score renders at most 10 minutes: a longer song is that one played over and over, encoded as
// one file (and kept beside the cached render).
std::filesystem::path SongOf(int seconds) {
    std::string score = testing_support::SongScore(12);
    score.replace(score.find("length 150"), 10, "length " + std::to_string(std::min(seconds, 600)));
    const auto part = testing_support::RenderScoreCached(score).mp3;
    if (seconds <= 600) return part;
    const auto whole = part.parent_path() / (part.stem().string() + "-" + std::to_string(seconds) + "s.mp3");
    if (std::filesystem::exists(whole)) return whole;
    std::string error;
    auto clip = engine::AudioClip::DecodeMp3(*engine::ReadFileBytes(part), "part", &error);
    std::vector<float> pcm;
    pcm.reserve(static_cast<size_t>(seconds) * 44100 * 2);
    while (pcm.size() < static_cast<size_t>(seconds) * 44100 * 2)
        pcm.insert(pcm.end(), clip->data().begin(), clip->data().end());
    pcm.resize(static_cast<size_t>(seconds) * 44100 * 2);
    synth::WriteFileBytes(whole.string(), synth::EncodeMp3(pcm));
    return whole;
}

// Loads and plays the song in a child; returns its peak resident set in MB (-1 when it failed).
double PeakMb(const std::filesystem::path& mp3, bool streamed) {
    const pid_t pid = fork();
    if (pid == 0) {
        auto bytes = engine::ReadFileBytes(mp3);
        if (!bytes) _exit(1);
        std::string error;
        auto clip = streamed ? engine::AudioClip::StreamMp3(std::move(*bytes), "song", &error)
                             : engine::AudioClip::DecodeMp3(*bytes, "song", &error);
        if (!clip) _exit(1);
        auto* source = engine::GameObject::Create("song")->AddComponent<engine::AudioSource>();
        source->SetClip(clip);
        source->Play();
        std::vector<float> out(512 * 2);
        while (source->isPlaying()) engine::AudioSystem::Instance().Mix(out.data(), 512);
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main() {
    bool ok = true;
    std::printf("%-12s %14s %22s %8s\n", "song", "streamed MB", "decoded whole MB (ref)", "ratio");
    for (int seconds : {180, 1200}) {
        const auto mp3 = SongOf(seconds);
        const double streamed = PeakMb(mp3, true), decoded = PeakMb(mp3, false);
        ok &= streamed > 0 && decoded > 0 && streamed <= 150;
        std::printf("%-12s %14.1f %22.1f %8.3f  (goal <= 150 MB: %s)\n",
                    (std::to_string(seconds / 60) + " min").c_str(), streamed, decoded,
                    decoded > 0 ? streamed / decoded : 0.0,
                    streamed > 0 && streamed <= 150 ? "met" : "MISSED");
    }
    return ok ? 0 : 1;
}
