// What a piece of music is made of, measured from its samples: onsets with their strength and
// pitch, tempo and beats, loudness (EBU R 128) with the gain that brings it to the game's level,
// an energy and brightness envelope, section boundaries and energy peaks. Built over aubio,
// the Queen Mary tempo and beat tracker (qm-dsp) and libebur128. An Analyser hears the song as it
// streams by, so a long song never sits in memory whole; Analyse does both passes over samples
// already in memory. Pure computation on the caller's thread (the importer runs it on a worker);
// it reads nothing shared and may run on several threads at once.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine::analysis {

// The onset detection functions aubio offers, by its own names.
const std::vector<std::string>& OnsetMethods();
// The one the importer uses: the most accurate on our rendered test songs (bench/import says so).
inline constexpr const char* kDefaultOnsetMethod = "mkl";

struct Options {
    std::string onsetMethod = kDefaultOnsetMethod;
    float onsetThreshold = 0;   // 0 keeps aubio's own for the method
    double minOnsetGap = 0.03;  // seconds; closer onsets are one
    float targetLufs = -14;     // the loudness every song is brought to
    // Called now and then with 0..1 from the analysing thread (Analyse only).
    std::function<void(float)> progress;
    // Set from any thread to give up early; Analyse then returns what it has, `cancelled` set.
    const std::atomic<bool>* cancel = nullptr;
};

struct Onset {
    double time = 0;     // seconds
    float strength = 0;  // the detection function at the onset, 0..1 relative to the song's strongest
    float pitch = 0;     // MIDI note of the strongest tone just after it; 0 when none is clear
    double sustain = 0;  // seconds the tone holds on unchanged after the onset
};

struct Analysis {
    double duration = 0;  // seconds
    bool cancelled = false;

    std::vector<Onset> onsets;
    double bpm = 0;             // 0 when no steady beat was found
    std::vector<double> beats;  // seconds, ascending
    float beatRegularity = 0;   // share of steady intervals between the tracker's beats; low: no real beat
    // What each tracker heard on its own (the tempo is chosen between them), for the bench.
    double aubioBpm = 0, qmBpm = 0;
    // How many onsets a second the song has where it plays, and the share of its frames with a
    // clear onset within a beat: low for strings and pads, where blocks fall on the beat grid.
    double onsetRate = 0;

    float loudnessLufs = -70;  // integrated loudness; -70 or less for silence
    float peak = 0;            // sample peak, linear
    float gainDb = 0;          // what brings the song to Options::targetLufs without clipping

    // One value per kFrameSeconds frame: energy in dB (RMS), and brightness (spectral centroid, Hz).
    static constexpr double kFrameSeconds = 512.0 / 44100.0;
    std::vector<float> energyDb;
    std::vector<float> brightness;
    std::vector<double> sections;     // start times of sections after the first (timbre or energy change)
    std::vector<double> energyPeaks;  // loudest moments, at least half a second apart, ascending

    bool silent() const { return loudnessLufs <= -60 || peak < 1e-4f; }
    bool hasBeat() const { return bpm > 0; }
};

// Hears a song piece by piece. `levelDb` is the gain that brings the song to the game's level
// (Options::targetLufs less its loudness, from a first pass): the analysis listens at that level,
// so its thresholds mean the same for every file and a file's own level changes nothing.
class Analyser {
public:
    Analyser(const Options& options, float levelDb);
    ~Analyser();
    Analyser(const Analyser&) = delete;
    Analyser& operator=(const Analyser&) = delete;

    // Interleaved 44.1 kHz stereo, in pieces of any size.
    void Add(std::span<const float> stereo);
    // Everything but the loudness fields, which are the first pass's.
    Analysis Finish();

private:
    struct State;
    std::unique_ptr<State> s_;
};

// `stereo` is interleaved 44.1 kHz stereo, the mixer's format (engine::AudioClip::data()).
Analysis Analyse(std::span<const float> stereo, const Options& options = {});

// The gain that brings a song of `lufs` loudness to `targetLufs`, as far as `truePeakDb` allows
// without a limiter (the importer limits when it needs more).
float GainWithin(float lufs, float targetLufs, float truePeakDb, float ceilingDb = -1.f);

}  // namespace engine::analysis
