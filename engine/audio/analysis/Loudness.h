// A song's level: its loudness (EBU R 128 integrated) and true peak measured as the sound streams
// by (libebur128), and the limiter that lets a quiet song be brought up to the game's level
// without its peaks going over: a look-ahead gain on the 4x oversampled peak, so what comes out
// stays under the ceiling between samples too. Pure computation on the caller's thread; one
// meter or limiter per song; any thread.
#pragma once
#include <memory>
#include <span>
#include <vector>

namespace engine::analysis {

class LoudnessMeter {
public:
    LoudnessMeter();
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // Interleaved 44.1 kHz stereo.
    void Add(std::span<const float> stereo);
    float lufs() const;        // -70 or less for silence
    float truePeakDb() const;  // dBTP; -120 for silence
    float samplePeak() const;  // linear

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Gain in dB, then peaks held under `ceilingDb` (dBTP). Delays the sound by its look-ahead:
// Process returns what is ready, Flush the rest at the end.
class PeakLimiter {
public:
    explicit PeakLimiter(float gainDb, float ceilingDb = -1.f);
    ~PeakLimiter();
    PeakLimiter(const PeakLimiter&) = delete;
    PeakLimiter& operator=(const PeakLimiter&) = delete;

    void Process(std::span<const float> stereo, std::vector<float>& out);
    void Flush(std::vector<float>& out);
    // The deepest gain reduction so far, in dB (0 when it never had to act).
    float deepestCutDb() const { return deepest_; }

private:
    struct State;
    std::unique_ptr<State> s_;
    float deepest_ = 0;
};

}  // namespace engine::analysis
