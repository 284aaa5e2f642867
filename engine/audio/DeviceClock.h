// Turns a real device's jumpy progress into a smooth "frame heard now". Devices take sound in
// whole buffers, so the count of frames handed over moves in 10-20 ms steps; fitting that count
// against the callbacks' timestamps over the last hundred or so callbacks gives a line that stops
// jittering, and the device's output latency is taken off it. Owned by a device; OnCallback runs
// on the device's thread, HeardFrame on any thread (one short lock between them).
#pragma once
#include <array>
#include <cstdint>
#include <mutex>

namespace engine {

class DeviceClock {
public:
    DeviceClock(int rate, int64_t latencyFrames) : rate_(rate), latency_(latencyFrames) {}

    // A callback at `now` (seconds on a monotonic clock) after which `consumedTotal` frames have
    // been handed to the device in all.
    void OnCallback(double now, int64_t consumedTotal);
    // The frame (on the same count) the listener hears at `now`: never ahead of what was handed
    // over, never behind an earlier answer.
    int64_t HeardFrame(double now) const;

    int64_t latencyFrames() const { return latency_; }

private:
    static constexpr size_t kWindow = 128;  // about 1.5 s of 512-frame callbacks
    struct Point {
        double t;
        double frames;
    };
    const int rate_;
    const int64_t latency_;
    mutable std::mutex mutex_;
    std::array<Point, kWindow> points_{};
    size_t count_ = 0, next_ = 0;
    int64_t consumed_ = 0;
    mutable int64_t lastAnswer_ = 0;
};

}  // namespace engine
