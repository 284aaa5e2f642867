// An audio fingerprint (Chromaprint) of a song's first two minutes, to know the same recording
// when a player brings it again: the same file, or the same music in another format or bitrate.
// One maker per song; pure computation; any thread.
#pragma once
#include <memory>
#include <span>
#include <string>

namespace engine::analysis {

class FingerprintMaker {
public:
    FingerprintMaker();
    ~FingerprintMaker();
    FingerprintMaker(const FingerprintMaker&) = delete;
    FingerprintMaker& operator=(const FingerprintMaker&) = delete;

    // Interleaved 44.1 kHz stereo; what comes after the first two minutes is not needed.
    void Add(std::span<const float> stereo);
    // Chromaprint's compressed form in base64; empty when the library refused or heard too little.
    std::string Finish();

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The share of fingerprint bits two songs have in common where they line up best (within a few
// seconds of each other): about 0.5 for unrelated music, near 1 for the same recording.
double FingerprintSimilarity(const std::string& a, const std::string& b);
inline constexpr double kSameRecording = 0.8;

}  // namespace engine::analysis
