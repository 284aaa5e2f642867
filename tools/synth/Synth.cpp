/*
 * Renders a parsed score into a finished stereo song, together with the timing data that goes with
 * it: sections, kicks, onsets and lead notes. Arrange lays the sections out in time; Render then
 * walks them bar by bar and step by step, calling a Renderer voice for each pattern hit and
 * recording the event at the same time value, so sound and data agree. The voices all mix into the
 * same song.pcm, which is cut, faded and normalised only once everything has been played. The
 * melody is a random walk seeded by the score.
 */
#include "tools/synth/Synth.h"

#include <cmath>
#include <random>

#include "tools/synth/Dsp.h"

namespace synth {

namespace {

// Semitones above the tonic for each scale degree; the minor table is the natural minor.
const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// Expects a degree of zero or more, because division and remainder of a negative one would index
// before the table. In A minor (root 57), 9 is one octave plus index 2: 57 + 12 + 3 = 72.
int ScaleNote(const Score& s, int degreeFromZero) {
    const int* scale = s.minor ? kMinor : kMajor;
    const int octave = degreeFromZero / 7;  // chords only reach upward from the tonic
    const int idx = degreeFromZero % 7;
    return s.root + octave * 12 + scale[idx];
}

// Stacks every other scale note on a degree counted from 1, so the chord's quality follows from
// the key. Degree 6 in A minor gives 65, 69, 72, which is F major.
std::vector<int> Triad(const Score& s, int degree) {
    return {ScaleNote(s, degree - 1), ScaleNote(s, degree + 1), ScaleNote(s, degree + 3)};
}

// How many steps a note starting at `i` lasts: itself plus the '-' that follow it.
int HoldSteps(const std::string& p, size_t i, size_t limit) {
    // The pattern wraps, so a hold can run past its end and across bar lines. The limit is the
    // section's step count, which ends the hold with the section and also bounds the loop.
    int n = 1;
    while (i + n < limit && p[(i + n) % p.size()] == '-') ++n;
    return n;
}

// The instruments. Each takes a start in seconds and adds its sound to song.pcm, which must be
// allocated beforehand. Score and song are held by reference and have to outlive the renderer.
// Snare and Hat draw from one noise generator, so the order of calls affects their exact samples.
class Renderer {
public:
    Renderer(const Score& score, Song& song) : s_(score), song_(song) {}

    void Kick(double t) {
        const int64_t at = Frame(t);
        double phase = 0;
        for (int i = 0; i < kRate * 35 / 100; ++i) {
            const double x = static_cast<double>(i) / kRate;
            // Phase is in radians here, while the pitched voices below count cycles. The pitch
            // falls from 155 Hz towards 45 Hz, which makes the thump.
            phase += 2 * kPi * (45 + 110 * std::exp(-x * 30)) / kRate;
            AddFrame(song_.pcm, at + i, static_cast<float>(std::sin(phase) * std::exp(-x * 9) * 0.8), 0);
        }
    }
    void Snare(double t) {
        const int64_t at = Frame(t);
        LowPass tone;
        tone.SetCutoff(6000, kRate);
        for (int i = 0; i < kRate / 5; ++i) {
            const double x = static_cast<double>(i) / kRate;
            // Noise gives the rattle and a 190 Hz sine the body; the body decays faster, so the
            // noise is what lingers.
            const float n = tone(noise_.Next()) * static_cast<float>(std::exp(-x * 20) * 0.32);
            const float body = static_cast<float>(std::sin(2 * kPi * 190 * x) * std::exp(-x * 30) * 0.28);
            AddFrame(song_.pcm, at + i, n + body, -0.1f);
        }
    }
    void Hat(double t, float level) {
        const int64_t at = Frame(t);
        float prev = 0;
        for (int i = 0; i < kRate / 20; ++i) {
            const double x = static_cast<double>(i) / kRate;
            const float n = noise_.Next();
            // Subtracting the previous sample is a simple high-pass: slow movement cancels and the
            // bright hiss remains.
            AddFrame(song_.pcm, at + i, (n - prev) * static_cast<float>(std::exp(-x * 90)) * level, 0.3f);
            prev = n;
        }
    }
    void Bass(double t, double dur, int note) {
        const int64_t at = Frame(t);
        const int64_t len = static_cast<int64_t>((dur + 0.03) * kRate);
        const double hz = MidiHz(note);
        LowPass lp;
        double phase = 0;
        for (int64_t i = 0; i < len; ++i) {
            const double x = static_cast<double>(i) / kRate;
            // The filter opens at 1150 Hz and closes towards 250 Hz, giving each note a plucked
            // start.
            lp.SetCutoff(250 + 900 * std::exp(-x * 12), kRate);
            phase += hz / kRate;
            // Keeping phase in 0..1 makes the saw below run from -1 to 1 and preserves precision
            // on long notes.
            phase -= std::floor(phase);
            const float saw = static_cast<float>(2 * phase - 1);
            AddFrame(song_.pcm, at + i, lp(saw) * Env(x, dur, 0.005, 0.03) * 0.42f, 0);
        }
    }
    void Pad(double t, double dur, const std::vector<int>& notes) {
        const int64_t at = Frame(t);
        const int64_t len = static_cast<int64_t>((dur + 0.25) * kRate);
        for (size_t k = 0; k < notes.size(); ++k) {
            const double hz = MidiHz(notes[k]);
            for (int side = 0; side < 2; ++side) {
                // Each chord note is played twice, 0.3% flat on one side and 0.3% sharp on the
                // other, for width. The differing start phases below keep the voices from
                // beginning in step.
                const double detune = side ? 1.003 : 0.997;
                LowPass lp;
                lp.SetCutoff(1400, kRate);
                double phase = 0.25 * static_cast<double>(k + side);
                for (int64_t i = 0; i < len; ++i) {
                    const double x = static_cast<double>(i) / kRate;
                    phase += hz * detune / kRate;
                    phase -= std::floor(phase);
                    const float v = lp(static_cast<float>(2 * phase - 1)) * Env(x, dur, 0.08, 0.25) * 0.05f;
                    AddFrame(song_.pcm, at + i, v, side ? 0.6f : -0.6f);
                }
            }
        }
    }
    void Lead(double t, double dur, int note) {
        const double hz = MidiHz(note);
        const int64_t len = static_cast<int64_t>((dur + 0.06) * kRate);
        // Dry voice and two echoes, one to each side, three sixteenths apart.
        const struct {
            double delay;
            float gain, pan;
        } taps[] = {{0, 0.15f, 0}, {s_.step() * 3, 0.05f, -0.7f}, {s_.step() * 6, 0.025f, 0.7f}};
        // Each tap renders the note again with a fresh filter and phase, so an echo differs from
        // the dry voice only in time, level and pan. At 120 bpm a step is 0.125 s and the echoes
        // come 0.375 and 0.75 s later.
        for (auto tap : taps) {
            const int64_t at = Frame(t + tap.delay);
            LowPass lp;
            lp.SetCutoff(3200, kRate);
            double phase = 0;
            for (int64_t i = 0; i < len; ++i) {
                const double x = static_cast<double>(i) / kRate;
                // Vibrato of 0.4% at 5.5 Hz begins after 0.15 s, so short notes stay plain.
                const double vib = x > 0.15 ? 1 + 0.004 * std::sin(2 * kPi * 5.5 * x) : 1;
                phase += hz * vib / kRate;
                phase -= std::floor(phase);
                const float pulse = phase < 0.35 ? 1.f : -1.f;
                const float tri = static_cast<float>(4 * std::abs(phase - 0.5) - 1);
                const float v = lp(0.45f * pulse + 0.55f * tri) * Env(x, dur, 0.008, 0.06) * tap.gain;
                AddFrame(song_.pcm, at + i, v, tap.pan);
            }
        }
    }

private:
    static int64_t Frame(double t) { return static_cast<int64_t>(t * kRate); }
    // Rises over the attack, holds at 1 until dur, then falls to zero over the release. Callers
    // extend their loops by the same release they pass here, otherwise the tail would be cut off.
    // The release multiplies the attack, so a note shorter than its attack still ends without a
    // jump.
    static float Env(double x, double dur, double attack, double release) {
        double e = x < attack ? x / attack : 1.0;
        if (x > dur) e *= std::max(0.0, 1 - (x - dur) / release);
        return static_cast<float>(e);
    }

    const Score& s_;
    Song& song_;
    Noise noise_;
};

// Sections in order; then the form without its opening section repeats until the song is long
// enough, so a short score still fills its length.
std::vector<std::pair<const Section*, double>> Arrange(const Score& s) {
    // The pointers refer into s.sections, so the score must outlive the result and stay
    // unmodified.
    std::vector<std::pair<const Section*, double>> out;
    double t = 0;
    size_t i = 0;
    const size_t loopFrom = s.sections.size() > 1 ? 1 : 0;
    // Needs at least one section and a positive bar count to finish; ParseScore enforces both.
    // With three 8-bar sections at 120 bpm and a length of 60, they start at 0, 16 and 32 s, then
    // the second returns at 48 and runs on to 64.
    while (t < s.length) {
        const Section& sec = s.sections[i];
        out.emplace_back(&sec, t);
        t += sec.bars * s.bar();
        if (++i == s.sections.size()) i = loopFrom;
    }
    return out;
}

}  // namespace

Song Render(const Score& s) {
    Song song;
    song.length = s.length;
    const int64_t frames = static_cast<int64_t>(s.length * kRate);
    // Two extra seconds give notes that start near the end room to ring; they are cut off again
    // below.
    song.pcm.assign(static_cast<size_t>(frames) * 2 + static_cast<size_t>(kRate) * 4, 0.f);
    Renderer r(s, song);
    std::mt19937 rng(s.seed);
    // A position on the chord ladder rather than a pitch. It carries over between bars and
    // sections, so the melody continues smoothly when the chord changes.
    int walk = 4;

    for (auto [sec, start] : Arrange(s)) {
        const int sectionIndex = static_cast<int>(song.sections.size());
        // The end time is the section's full one and can lie beyond the song's length.
        song.sections.push_back(
            {start, start + sec->bars * s.bar(), sec->gold, !sec->lead.empty(), !sec->drums.empty()});
        const size_t steps = static_cast<size_t>(sec->bars) * 16;
        // A null pointer means the part rests. The lookups throw on an unknown name, which
        // ParseScore has already ruled out.
        const DrumPattern* drums = sec->drums.empty() ? nullptr : &s.drums.at(sec->drums);
        const std::string* bass = sec->bass.empty() ? nullptr : &s.bass.at(sec->bass);
        const std::string* lead = sec->lead.empty() ? nullptr : &s.lead.at(sec->lead);
        for (int bar = 0; bar < sec->bars; ++bar) {
            const double barStart = start + bar * s.bar();
            if (barStart >= s.length) break;
            const int degree = sec->chords[static_cast<size_t>(bar) % sec->chords.size()];
            const std::vector<int> triad = Triad(s, degree);
            r.Pad(barStart, s.bar(), triad);
            song.onsets.push_back(barStart);
            // Lead notes climb over chord tones two octaves up, a step or two at a time.
            std::vector<int> ladder;
            for (int oct = 1; oct <= 2; ++oct)
                for (int n : triad) ladder.push_back(n + 12 * oct);
            // Seven rungs in all. For the chord 57, 60, 64 they are 69, 72, 76, 81, 84, 88 and 93.
            ladder.push_back(triad[0] + 36);
            for (int st = 0; st < 16; ++st) {
                // Counted from the start of the section, not the bar, so patterns longer than 16
                // steps continue into the next bar.
                const size_t i = static_cast<size_t>(bar) * 16 + static_cast<size_t>(st);
                // Odd steps come late by the swing share. As that share is at most 0.75, a late
                // step still precedes the next one and the recorded times stay in order.
                const double t = barStart + (st + (st % 2 ? s.swing : 0.0)) * s.step();
                if (t >= s.length) break;
                bool sounds = false;
                if (drums) {
                    // A drum part may be left out of its pattern, and the empty check then also
                    // avoids a remainder by zero.
                    auto hit = [&](const std::string& p) { return !p.empty() && p[i % p.size()] == 'x'; };
                    if (hit(drums->kick)) {
                        r.Kick(t);
                        song.kicks.push_back(t);
                        sounds = true;
                    }
                    if (hit(drums->snare)) {
                        r.Snare(t);
                        sounds = true;
                    }
                    if (hit(drums->hat)) {
                        r.Hat(t, st % 4 == 0 ? 0.16f : 0.1f);
                        sounds = true;
                    }
                }
                if (bass && (*bass)[i % bass->size()] == 'x') {
                    sounds = true;
                    const int hold = HoldSteps(*bass, i, steps);
                    // Sounding for 92% of the hold leaves a small gap that separates repeated
                    // notes.
                    r.Bass(t, hold * s.step() * 0.92, triad[0] - 12);
                }
                if (lead && (*lead)[i % lead->size()] == 'x') {
                    sounds = true;
                    const int hold = HoldSteps(*lead, i, steps);
                    std::uniform_int_distribution<int> move(-2, 2);
                    // Moves at most two rungs either way and stops at the ends; zero repeats the
                    // rung. One number is drawn per lead note, so adding a note to a pattern
                    // changes the melody after it.
                    walk = std::clamp(walk + move(rng), 0, static_cast<int>(ladder.size()) - 1);
                    const double dur = hold * s.step() * 0.9;
                    r.Lead(t, dur, ladder[static_cast<size_t>(walk)]);
                    // Records the full hold, although the voice was played slightly shorter.
                    song.lead.push_back(
                        {t, hold * s.step(), ladder[static_cast<size_t>(walk)], sectionIndex});
                }
                if (sounds && st != 0) song.onsets.push_back(t);  // a bar's first step is its pad's
            }
        }
    }

    // Cut to length with a two-second fade, then bring the peak to a safe level.
    song.pcm.resize(static_cast<size_t>(frames) * 2);
    const int64_t fade = std::min<int64_t>(frames, kRate * 2);
    // Counts back from the last frame, which gets a gain of zero. Songs under two seconds fade
    // over their whole length.
    for (int64_t i = 0; i < fade; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(fade);
        song.pcm[static_cast<size_t>(frames - 1 - i) * 2] *= g;
        song.pcm[static_cast<size_t>(frames - 1 - i) * 2 + 1] *= g;
    }
    float peak = 0;
    for (float v : song.pcm) peak = std::max(peak, std::abs(v));
    // Measured after the cut and fade, so only audible samples count. Quiet songs are raised as
    // well: a peak of 0.5 gives a gain of 1.78. A silent song is left alone, avoiding a division
    // by zero.
    if (peak > 0) {
        const float gain = 0.89f / peak;
        for (float& v : song.pcm) v *= gain;
    }
    return song;
}

}  // namespace synth
