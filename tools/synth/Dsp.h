// Small building blocks shared by the song renderer and the effect sounds: a deterministic noise
// source, one-pole filters, MIDI pitch, and mixing a mono signal into a stereo buffer.
// Plain values; any thread.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

constexpr double kPi = 3.14159265358979323846;

inline double MidiHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

struct Noise {
    uint32_t state = 0x9E3779B9u;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.f - 1.f;
    }
};

struct LowPass {
    float a = 0.1f, y = 0;
    void SetCutoff(double hz, double rate) { a = static_cast<float>(1.0 - std::exp(-2.0 * kPi * hz / rate)); }
    float operator()(float x) { return y += a * (x - y); }
};

// Adds `gain * mono` at frame `at` into `pcm`, panned -1 (left) .. 1 (right).
inline void AddFrame(std::vector<float>& pcm, int64_t at, float mono, float pan) {
    const size_t i = static_cast<size_t>(at) * 2;
    if (at < 0 || i + 1 >= pcm.size()) return;
    pcm[i] += mono * (1.f - std::max(0.f, pan));
    pcm[i + 1] += mono * (1.f + std::min(0.f, pan));
}

}  // namespace synth
