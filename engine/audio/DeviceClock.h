// Turns a real device's jumpy progress into a smooth "frame heard now". A device asks for a block
// whenever its queue is down to a threshold, so the count of frames handed over moves in 10-20 ms
// steps; the callbacks that came on such a request lie on one line of the device's true rate,
// late by their scheduling jitter, and the least late of them in the last second or so places
// the line. The device's output latency is taken off it. A callback that comes only after the
// queue must have run dry (a stalled audio thread) starts a new line: the song paused in the
// silence. Refills right behind another (a doubled request, the catch-up after a stall) count
// their frames but not their moments, and a callback that takes two blocks at once is placed by
// the one it was asked for. Owned by a device; OnCallback runs on the device's thread,
// the rest on any thread (one short lock between them).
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

    int64_t latencyFrames() const;
    // The frames between mixing and the speaker, as the device measured them.
    void SetLatencyFrames(int64_t frames);
    // How often the device ran dry and the line started again.
    int restarts() const;
    // The mean time between the callbacks that came on a request, seconds (0 before two).
    double callbackPeriod() const;

private:
    static constexpr size_t kWindow = 128;  // about 1.5 s of 512-frame callbacks
    struct Point {
        double t;
        double frames;
    };
    const int rate_;
    mutable std::mutex mutex_;
    int64_t latency_;
    std::array<Point, kWindow> points_{};
    size_t count_ = 0, next_ = 0;
    int64_t consumed_ = 0;
    int64_t block_ = 0;  // the smallest block a callback took: one request's worth
    double lastCallback_ = 0;
    bool any_ = false;
    int restarts_ = 0;
    double periodSum_ = 0;
    int64_t periods_ = 0;
    mutable int64_t lastAnswer_ = 0;
};

}  // namespace engine
