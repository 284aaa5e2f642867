/*
 * Synthesises short stereo effects by adding simple voices into a buffer of silence and pairing
 * the result with the path it belongs under. RenderEffects sends each name from EffectNames
 * through Named, which holds the hand-written recipes, then derives a shot and a draw sound for
 * each gun skin from a hash of its id. The voice helpers take start times in seconds and write
 * into a buffer the caller has already sized, so a recipe first allocates enough for its last
 * voice to finish. Levels are bounded once, at the very end.
 */
#include "tools/synth/Effects.h"

#include <cmath>
#include <functional>

#include "tools/synth/Dsp.h"
#include "tools/synth/Synth.h"

namespace synth {

namespace {

using Pcm = std::vector<float>;

// Truncates to whole frames before doubling for the two channels, so the sample count is always
// even.
Pcm Silence(double seconds) {
    return Pcm(static_cast<size_t>(seconds * kRate) * 2, 0.f);
}

// A bell-like tone: a sine with a soft octave partial and an exponential tail.
void Bell(Pcm& pcm, double at, double note, double dur, float level, float pan = 0) {
    const double hz = MidiHz(note);
    const int64_t start = static_cast<int64_t>(at * kRate);
    for (int64_t i = 0; i < static_cast<int64_t>(dur * kRate); ++i) {
        const double x = static_cast<double>(i) / kRate;
        // The 4 ms linear attack avoids a click at the start. The decay scales with dur: at the
        // last sample it is down to about e^-4, or 2%, so stopping the loop there leaves hardly
        // any step.
        const double env = std::min(1.0, x / 0.004) * std::exp(-x * 4.0 / dur);
        const double v =
            std::sin(2 * kPi * hz * x) + 0.3 * std::sin(4 * kPi * hz * x) + 0.1 * std::sin(6 * kPi * hz * x);
        AddFrame(pcm, start + i, static_cast<float>(v * env) * level, pan);
    }
}

// A square blip, the classic pickup sound.
void Blip(Pcm& pcm, double at, double note, double dur, float level) {
    const double hz = MidiHz(note);
    const int64_t start = static_cast<int64_t>(at * kRate);
    for (int64_t i = 0; i < static_cast<int64_t>(dur * kRate); ++i) {
        const double x = static_cast<double>(i) / kRate;
        // The fractional part of x * hz is the position within the cycle: the first half gives +1,
        // the second -1.
        const float sq = std::fmod(x * hz, 1.0) < 0.5 ? 1.f : -1.f;
        AddFrame(pcm, start + i, sq * static_cast<float>(std::exp(-x * 3 / dur)) * level, 0);
    }
}

// Filtered noise whose cutoff glides from `fromHz` to `toHz`: whooshes and clicks.
void NoiseSweep(Pcm& pcm, double at, double dur, double fromHz, double toHz, float level, uint32_t seed,
                double decay = 0) {
    Noise n;
    // The multiplier is odd, so different seeds always give different masks and therefore
    // different starting states.
    n.state ^= seed * 2654435761u;
    LowPass lp;
    const int64_t start = static_cast<int64_t>(at * kRate);
    const int64_t len = static_cast<int64_t>(dur * kRate);
    for (int64_t i = 0; i < len; ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(len);
        lp.SetCutoff(fromHz + (toHz - fromHz) * f, kRate);
        // With a positive decay the sound starts at full level and dies away, as a click does; at
        // 8 it ends near e^-8. With zero it swells from silence to its peak halfway through and
        // back, as a whoosh does.
        const double env = decay > 0 ? std::exp(-f * decay) : std::sin(kPi * f);
        AddFrame(pcm, start + i, lp(n.Next()) * static_cast<float>(env) * level, 0);
    }
}

// A pitched drop (the body of a gun shot) from `fromHz` down to `toHz`.
void Drop(Pcm& pcm, double at, double dur, double fromHz, double toHz, float level) {
    double phase = 0;
    const int64_t start = static_cast<int64_t>(at * kRate);
    const int64_t len = static_cast<int64_t>(dur * kRate);
    for (int64_t i = 0; i < len; ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(len);
        // The pitch changes on every sample, so phase is accumulated in cycles; computing it as
        // frequency times time would bend the glide. At f = 0 the pitch is exactly fromHz, and by
        // the end only e^-6 of the gap to toHz is left.
        phase += (toHz + (fromHz - toHz) * std::exp(-f * 6)) / kRate;
        AddFrame(pcm, start + i, static_cast<float>(std::sin(2 * kPi * phase) * std::exp(-f * 5)) * level, 0);
    }
}

// FNV-1a over the bytes, wrapping modulo 2^32. Unlike std::hash it gives the same value with every
// standard library, so a skin keeps its sound across builds. The loop reads unsigned char so that
// bytes above 127 are not sign-extended.
uint32_t Hash(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// Picks the recipe by name. A name added to EffectNames needs a branch here too, otherwise it
// falls through to the short silence at the end.
Pcm Named(const std::string& name) {
    if (name == "tap_btn") {
        Pcm p = Silence(0.08);
        Bell(p, 0, 84, 0.07, 0.35f);
        return p;
    }
    if (name == "_inGameDiamond") {
        Pcm p = Silence(0.4);
        Bell(p, 0, 88, 0.25, 0.3f, -0.2f);
        Bell(p, 0.06, 95, 0.3, 0.3f, 0.2f);
        return p;
    }
    if (name.starts_with("star") && name.size() == 5) {
        const int k = name[4] - '0';
        Pcm p = Silence(0.9);
        // Each further star starts four semitones higher: star1 at 72, star2 at 76, star3 at 80.
        // The next two bells add a fifth and an octave to that base.
        const double base = 72 + 4 * (k - 1);
        Bell(p, 0, base, 0.7, 0.3f);
        Bell(p, 0.08, base + 7, 0.7, 0.25f);
        Bell(p, 0.16, base + 12, 0.7, 0.22f);
        return p;
    }
    if (name == "revive_count") {
        Pcm p = Silence(0.15);
        Bell(p, 0, 81, 0.12, 0.4f);
        return p;
    }
    if (name == "cheer") {
        Pcm p = Silence(1.8);
        NoiseSweep(p, 0, 1.7, 900, 2500, 0.35f, 7);
        const double notes[] = {72, 76, 79, 84};
        for (int i = 0; i < 4; ++i) Bell(p, 0.1 + i * 0.12, notes[i], 0.9, 0.22f, i % 2 ? 0.3f : -0.3f);
        return p;
    }
    if (name == "settlement_failed") {
        Pcm p = Silence(1.3);
        const double notes[] = {67, 63, 60};
        for (int i = 0; i < 3; ++i) Bell(p, i * 0.25, notes[i], 0.7, 0.3f);
        return p;
    }
    if (name == "add_diamond") {
        Pcm p = Silence(0.6);
        const double notes[] = {84, 88, 91, 96};
        for (int i = 0; i < 4; ++i) Bell(p, i * 0.06, notes[i], 0.35, 0.22f);
        return p;
    }
    if (name == "coin") {
        Pcm p = Silence(0.35);
        Blip(p, 0, 83, 0.07, 0.18f);
        Blip(p, 0.07, 88, 0.25, 0.18f);
        return p;
    }
    if (name == "gunLoading") {
        Pcm p = Silence(0.5);
        NoiseSweep(p, 0, 0.06, 6000, 2000, 0.5f, 3, 8);
        Drop(p, 0.02, 0.1, 400, 120, 0.3f);
        NoiseSweep(p, 0.22, 0.08, 7000, 3000, 0.5f, 5, 8);
        Bell(p, 0.24, 76, 0.2, 0.12f);
        return p;
    }
    if (name.starts_with("merge_")) {
        const int level = name.back() - '0';
        Pcm p = Silence(0.5 + 0.12 * level);
        // Higher levels play more notes: merge_1 has three and merge_5 has seven. The pitch
        // expression climbs four semitones a note, giving 72, 76, 80, then 84 as i / 3 adds the
        // octave that the remainder drops.
        for (int i = 0; i < 2 + level; ++i) Bell(p, i * 0.05, 72 + i * 4 % 12 + 12 * (i / 3), 0.45, 0.18f);
        return p;
    }
    if (name == "new_item") {
        Pcm p = Silence(1.0);
        const double notes[] = {67, 72, 76, 79};
        for (int i = 0; i < 4; ++i) Bell(p, i * 0.1, notes[i], 0.6, 0.22f);
        return p;
    }
    if (name == "rewardpopup") {
        Pcm p = Silence(0.8);
        NoiseSweep(p, 0, 0.35, 400, 5000, 0.3f, 11);
        Bell(p, 0.25, 84, 0.5, 0.25f);
        Bell(p, 0.3, 91, 0.5, 0.2f);
        return p;
    }
    if (name == "switch_page") {
        Pcm p = Silence(0.2);
        NoiseSweep(p, 0, 0.18, 2500, 600, 0.3f, 13);
        return p;
    }
    return Silence(0.1);
}

Pcm Shot(const std::string& skin) {
    const uint32_t h = Hash(skin);
    // Different parts of the hash choose pitch and length, so they vary separately. The body is
    // 110 to 260 Hz in steps of 25 and the length 0.16 to 0.28 s; h % 7 == 2 gives 160 Hz, and the
    // drop then falls from 640 to 160.
    const double body = 110 + (h % 7) * 25;
    const double len = 0.16 + (h >> 3) % 5 * 0.03;
    Pcm p = Silence(len + 0.05);
    NoiseSweep(p, 0, len, 9000, 800, 0.55f, h, 7);
    Drop(p, 0, len * 0.8, body * 4, body, 0.45f);
    return p;
}

Pcm Draw(const std::string& skin) {
    const uint32_t h = Hash(skin);
    Pcm p = Silence(0.45);
    NoiseSweep(p, 0, 0.05, 7000, 2500, 0.45f, h, 9);
    // The second click comes 0.16 to 0.22 s in, depending on the skin. Its seed is h + 1 so that
    // it does not repeat the first click's noise.
    NoiseSweep(p, 0.16 + (h % 4) * 0.02, 0.06, 8000, 3000, 0.5f, h + 1, 9);
    Bell(p, 0.17, 86 + (h % 5), 0.25, 0.08f);
    return p;
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid.
const std::vector<std::string>& EffectNames() {
    static const std::vector<std::string> kNames = {
        "tap_btn",    "_inGameDiamond",    "star1",       "star2",   "star3",      "revive_count",
        "cheer",      "settlement_failed", "add_diamond", "coin",    "gunLoading", "merge_1",
        "merge_2",    "merge_3",           "merge_4",     "merge_5", "new_item",   "rewardpopup",
        "switch_page"};
    return kNames;
}

// Results come in a fixed order: the named effects, then a shot and a draw for each skin in the
// order given. A repeated skin yields repeated entries.
std::vector<EffectSound> RenderEffects(const std::vector<std::string>& gunSkins) {
    std::vector<EffectSound> out;
    for (const std::string& name : EffectNames()) out.push_back({"soundeff/" + name + ".wav", Named(name)});
    for (const std::string& skin : gunSkins) {
        out.push_back({"gunSound/" + skin + ".wav", Shot(skin)});
        out.push_back({"gunDraw/" + skin + ".wav", Draw(skin)});
    }
    for (auto& e : out) {
        // Voices that overlap can exceed full scale together, so every sample is limited here
        // rather than in each recipe.
        for (float& v : e.pcm) v = std::clamp(v, -0.98f, 0.98f);
    }
    return out;
}

}  // namespace synth
