// Renders a Score to 44.1 kHz stereo PCM: drums, bass, chord pads and a lead with echo, section
// by section, and keeps the lead notes, kick hits and section times the beat map is built from.
// Pure computation; any thread, no shared state.
#pragma once
#include <vector>

#include "tools/synth/Score.h"

namespace synth {

constexpr int kRate = 44100;

struct LeadNote {
    double time = 0, duration = 0;
    int pitch = 0;  // MIDI
    int section = 0;
};

struct PlacedSection {
    double start = 0, end = 0;
    bool gold = false;
    bool hasLead = false;
    bool hasDrums = false;
};

struct Song {
    std::vector<float> pcm;  // interleaved stereo
    std::vector<LeadNote> lead;
    std::vector<double> kicks;
    std::vector<double> onsets;  // every note start of every part, ascending: what a listener hears begin
    std::vector<PlacedSection> sections;
    double length = 0;
};

Song Render(const Score& score);

}  // namespace synth
