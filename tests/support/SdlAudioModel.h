// A model of SDL2's audio thread over a sound card, in simulated wall time, for the figures of
// what the listener hears. The thread calls the mixer for one block, hands it to the hardware
// (straight, or through SDL's resampling stream, which passes it on only in whole hardware
// buffers and holds a few frames back for its filter), and sleeps until the hardware has room for
// another buffer; it wakes late by its scheduler's jitter (none, or PulseAudio-like: a few
// milliseconds each time and now and then a late wake-up of 5-12 ms), or much later when held
// (a stall). The hardware plays its queue at its own crystal's rate, a few per cent off nominal
// if asked, and silence when the queue runs dry. The callbacks go to a real engine::DeviceClock,
// as SdlAudioDevice hands them; what was heard when is the model's own truth. Used by the sync
// tests and benches; single-threaded.
#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/DeviceClock.h"

namespace testing_support {

struct SdlAudioModelConfig {
    int deviceRate = 44100;     // the hardware's rate, reported to the game
    bool sdlResamples = false;  // SDL converts to it (else the sound server does, out of SDL's sight)
    int samples = 512;          // SDL's buffer: frames per callback, and per hardware buffer
    double drift = 0;           // the hardware's crystal: 0.04 plays 4 % fast
    bool pulseLike = false;     // the wake-ups of a desktop sound server, not of an ideal card
    struct Stall {
        double at, length;  // the first wake-up due at or after `at` comes `length` late
    };
    std::vector<Stall> stalls;
    int streamPad = 4;  // hardware frames SDL's resampler keeps back
    uint32_t seed = 5;

    std::string Name() const;
};

class SdlAudioModel {
public:
    static constexpr int kRate = 44100;  // the mixer's
    using Mix = std::function<void(float* out, int frames)>;

    // `mix` fills a block of stereo frames (the AudioSystem, or anything standing for it); the
    // clock gets every callback.
    SdlAudioModel(SdlAudioModelConfig config, Mix mix, engine::DeviceClock& clock);

    // What the platform tells the game of the device (SdlAudioDevice builds the same).
    static engine::DeviceShape ShapeOf(const SdlAudioModelConfig& config);

    // Runs the thread and the hardware on to wall time `t`.
    void RunUntil(double t);
    double now() const { return now_; }
    // Mixer frames the listener has heard by `t` (no later than the time run to).
    double HeardFrames(double t) const;
    int64_t mixed() const { return mixed_; }
    int callbacks() const { return callbacks_; }
    // How often the hardware's queue ran dry while the song played.
    int underruns() const { return underruns_; }

private:
    void Wake();
    void Push(double frames);
    void Advance(double t);
    double WaitForRoom();
    double Lateness();

    SdlAudioModelConfig c_;
    Mix mix_;
    engine::DeviceClock& clock_;
    std::mt19937 rng_;
    double playRate_;  // hardware frames a second
    double ratio_;     // mixer frames per hardware frame
    double buffer_;    // one hardware buffer, hardware frames
    double now_ = 0, nextWake_ = 0;
    int64_t mixed_ = 0;
    double streamIn_ = 0;  // hardware frames the stream has been given, in all
    double pushed_ = 0;    // hardware frames handed to the hardware, in all
    int pendingPushes_ = 0;
    // The hardware: its queue and what it has played, as of `at_`.
    double at_ = 0, queue_ = 0, played_ = 0;
    struct Mark {
        double t, played, queue;
    };
    std::vector<Mark> marks_;
    size_t nextStall_ = 0;
    int callbacks_ = 0, underruns_ = 0;
    std::vector<float> scratch_;
};

}  // namespace testing_support

namespace engine {
class AudioSource;
}

namespace testing_support {

// The engine's own mixer on the model: while it lives it is the AudioSystem's device (answering
// the heard frame from the DeviceClock at model time, as SdlAudioDevice does), the model's thread
// pulls AudioSystem::Mix, and it keeps what was mixed and where the tracked song was in each
// block, so the song position the listener hears at any moment is the model's truth, pauses
// included. Single-threaded; puts the null device back when it goes.
class ModelledOutput {
public:
    explicit ModelledOutput(SdlAudioModelConfig config);
    ~ModelledOutput();
    ModelledOutput(const ModelledOutput&) = delete;
    ModelledOutput& operator=(const ModelledOutput&) = delete;

    // The source whose heard position HeardSongSeconds answers.
    void Track(const engine::AudioSource* song) { song_ = song; }
    void RunUntil(double t);
    double now() const { return now_; }
    // Seconds into the tracked song the listener hears at `t` (no later than the time run to).
    double HeardSongSeconds(double t) const;
    // Everything mixed, interleaved stereo, from the model's start on.
    const std::vector<float>& mixed() const { return mixed_; }
    engine::DeviceClock& clock() { return clock_; }
    SdlAudioModel& model() { return model_; }

private:
    struct Block {
        int64_t dsp, from, to;  // the song's position before and after the block
    };
    engine::DeviceClock clock_;
    const int64_t start_;  // the mixer's count when the model began
    double now_ = 0;
    const engine::AudioSource* song_ = nullptr;
    std::vector<float> mixed_;
    std::vector<Block> blocks_;
    SdlAudioModel model_;
};

}  // namespace testing_support
