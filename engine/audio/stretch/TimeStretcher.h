// Plays music slower without lowering it: PCM blocks in, stretched PCM blocks out, over Rubber
// Band (its real-time engine, fed block by block). A stage of its own, so it sits between
// whatever decodes the music (a whole clip today, blocks of a stream as well) and the mixer.
// Timing is exact: the first frame out is the first frame in (the engine's start delay is padded
// in and dropped out), and once Finish is called exactly round(input / speed) frames have come
// out, so frame k of the output is moment k × speed of the song. One owner; any one thread.
#pragma once
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip;

class TimeStretcher {
public:
    static constexpr double kMinSpeed = 0.5, kMaxSpeed = 1.0;
    // Frames of interleaved float PCM at `rate` with `channels`, played at `speed` (clamped to
    // 0.5..1: 0.5 is half the tempo, twice as long).
    TimeStretcher(int rate, int channels, double speed);
    ~TimeStretcher();
    TimeStretcher(const TimeStretcher&) = delete;
    TimeStretcher& operator=(const TimeStretcher&) = delete;

    double speed() const { return speed_; }
    // Takes a block of interleaved frames and appends to `out` the stretched frames ready so far.
    void Process(std::span<const float> interleaved, std::vector<float>& out);
    // Ends the input and appends the rest: the output then holds exactly OutputFrames(input).
    void Finish(std::vector<float>& out);
    // How many frames `input` frames become at this speed.
    static size_t OutputFrames(size_t input, double speed);

    // A whole clip stretched, in blocks of `block` frames as a stream would come.
    static std::shared_ptr<AudioClip> Stretch(const AudioClip& clip, double speed, size_t block = 4096);

private:
    void Drain(std::vector<float>& out, bool final);

    struct Engine;
    std::unique_ptr<Engine> engine_;
    int channels_;
    double speed_;
    size_t in_ = 0;      // frames taken
    size_t out_ = 0;     // frames handed out
    size_t toDrop_ = 0;  // of the engine's start delay, still to drop
    bool finished_ = false;
};

}  // namespace engine
