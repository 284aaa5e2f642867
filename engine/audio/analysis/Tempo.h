// The tempo and beats of a song from what two trackers heard (aubio's beats and the Queen Mary
// tracker's, over its detection function) and the onsets: which octave of the pulse a player
// taps, and beats placed on the music. Internal to the analysis library. Pure computation; any
// thread.
#pragma once
#include <vector>

#include "engine/audio/analysis/AudioAnalysis.h"

namespace engine::analysis {

struct TempoEvidence {
    const std::vector<Onset>* onsets = nullptr;  // strengths 0..1
    std::vector<double> aubioBeats, qmBeats;     // seconds
    std::vector<double> df;                      // the Queen Mary detection function, one value a hop
    double dfHopSeconds = 0;
    double duration = 0;
};

struct TempoChoice {
    double bpm = 0;  // 0: no steady beat
    std::vector<double> beats;
    float regularity = 0;
    double aubioBpm = 0, qmBpm = 0;
};

TempoChoice ChooseTempo(const TempoEvidence& evidence);

// The Queen Mary tracker's beats (seconds) over its detection function.
std::vector<double> QmBeats(const std::vector<double>& df, double hopSeconds);

}  // namespace engine::analysis
