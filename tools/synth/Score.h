// A song's score as the synthesiser reads it from assets/content/songs/<id>.score: tempo,
// length, key, difficulty, named drum/bass/lead patterns and the sections that use them.
// Plain data; parsed once per render on the tool's main thread.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace synth {

struct DrumPattern {
    std::string kick, snare, hat;  // one character per sixteenth: 'x' hit, anything else rest
};

struct Section {
    std::string name;
    int bars = 4;
    std::vector<int> chords;        // scale degrees 1..7, one per bar, repeated over the section
    std::string drums, bass, lead;  // pattern names; empty = that part rests
    bool gold = false;              // the map turns this section's lead into a gold run
};

struct Score {
    double bpm = 120;
    double length = 60;  // seconds
    int root = 57;       // MIDI note of the key's tonic (A3)
    bool minor = true;
    int difficulty = 2;  // 1 gentle .. 4 dense; 0 = the tutorial's extra-gentle map
    double swing = 0;    // off-beat sixteenths come this share of a sixteenth late (0..0.75)
    unsigned seed = 1;
    std::map<std::string, DrumPattern> drums;
    std::map<std::string, std::string> bass, lead;  // 'x' note, '-' hold, '.' rest
    std::vector<Section> sections;

    double beat() const { return 60.0 / bpm; }
    double step() const { return beat() / 4; }
    double bar() const { return beat() * 4; }
};

// Throws std::runtime_error naming the line on anything it cannot read.
Score ParseScore(std::string_view text);

}  // namespace synth
