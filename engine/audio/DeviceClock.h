// Turns a sound device's callbacks into a smooth "frame heard now". SDL's audio thread mixes a
// block (`callbackFrames` at the mixer's rate) each time it wakes; it wakes once the hardware has
// room for another buffer (`deviceFrames` at `deviceRate`, `queuedBuffers` of them between mixing
// and the speaker: one playing, one queued). When the hardware runs at another rate, SDL
// resamples through a stream of its own and hands the hardware whole buffers of it, so a block
// mixed waits in that stream for a while that changes from callback to callback; the count of
// buffers handed on is known from what was mixed, and with it where the hardware stood when the
// thread woke, late only by the thread's own lateness. Each callback so gives a point at or below
// the heard line; the line's slope is the device's true rate (a card a few per cent fast or slow
// is followed), fitted over the last seconds, and the least late points place it. Which of the two
// ways the callbacks come (through SDL's stream or straight) is told by which fits them tightly.
// A wake-up that comes after the hardware's queue must have run dry (a stalled audio thread)
// starts a new line where the song, paused in the silence, went on.
// Owned by a device; OnCallback runs on the device's thread, the rest on any thread (one short
// lock between them).
#pragma once
#include <array>
#include <cstdint>
#include <mutex>

namespace engine {

// What a device says of its shape.
struct DeviceShape {
    int rate = 44100;           // the mixer's: what the callbacks count
    int callbackFrames = 512;   // one callback's block
    int deviceRate = 44100;     // the hardware's, as the platform reports it
    int deviceFrames = 512;     // one hardware buffer, at deviceRate
    int queuedBuffers = 2;      // between mixing and the speaker when the thread wakes: one
                                // playing, one queued
};

class DeviceClock {
public:
    explicit DeviceClock(DeviceShape shape);

    // A callback at `now` (seconds on a monotonic clock) after which `consumedTotal` frames have
    // been mixed in all.
    void OnCallback(double now, int64_t consumedTotal);
    // The frame (on the same count) the listener hears at `now`: never ahead of what was mixed,
    // never behind an earlier answer.
    int64_t HeardFrame(double now) const;

    const DeviceShape& shape() const { return shape_; }
    // Frames between mixing and hearing, on average, as the callbacks show them.
    int64_t latencyFrames() const;
    // Mixer frames the device plays a second, as fitted (its rate when too few callbacks came).
    double rate() const;
    // Whether the callbacks came through SDL's resampling stream.
    bool resampled() const;
    // How often the device ran dry and the line started again.
    int restarts() const;
    // The mean time between callbacks, seconds (0 before two).
    double callbackPeriod() const;

private:
    static constexpr size_t kWindow = 256;  // points kept for the fit: 1.5 to 20 s of callbacks
    struct Point {
        double t;
        double frames[2];  // the heard frame were the thread on time: straight, and resampled
        bool edge = false; // at the edge of a hardware buffer, resampled: not to be trusted
    };
    void Restart(const Point& p);
    bool FellBehind(double now) const;
    void Fit();
    double Predict(double now) const;

    const DeviceShape shape_;
    mutable std::mutex mutex_;
    std::array<Point, kWindow> points_{};
    size_t count_ = 0, next_ = 0;
    int64_t consumed_ = 0;
    bool any_ = false;
    int restarts_ = 0;
    double firstCallback_ = 0, lastCallback_ = 0;
    int64_t callbacks_ = 0;
    // The fit: frames = lead + slope × (t − origin), for the hypothesis `way`.
    int way_ = 0;
    bool decided_ = false;   // the callbacks have shown which way they come
    bool rateKnown_ = false; // the rate has been fitted once
    double slope_ = 0, lead_ = 0, origin_ = 0;
    double queue_ = 0;  // mean frames between mixing and hearing
    mutable int64_t lastAnswer_ = 0;
    std::array<double, kWindow> leads_{}, scratch_{};  // the fit's own, so a callback allocates nothing
};

}  // namespace engine
