// The measure of the capture check: where a song's decoded audio lies in a mixed stream (the sound
// the game really sent to its device), what is left once the song is taken out of it, where the
// shot sounds are in that remainder, and how far each shot lies from the song moment it belongs
// to. Pure functions over interleaved 44.1 kHz stereo (the mixer's format); any thread.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace capture {

constexpr int kRate = 44100;

// L + R of interleaved stereo.
std::vector<float> Mono(std::span<const float> stereo);

struct Alignment {
    int64_t lag = 0;   // the capture frame where the song's frame 0 lies (may be negative)
    double gain = 0;   // the song's level in the capture (least squares)
    double match = 0;  // 0..1: how much of the capture over the song the scaled song explains
};

// Finds `song` (mono) in `capture` (mono) by cross-correlation: coarse over the whole stream on
// a decimated copy, then to the frame at the full rate.
Alignment AlignSong(std::span<const float> capture, std::span<const float> song);

// capture − gain × song placed at lag, in place (mono).
void SubtractSong(std::vector<float>& capture, std::span<const float> song, const Alignment& a);

// The share of each window of `seconds` (from `from` to `to`, capture frames) that the song
// explains once subtracted: 1 − energy after / energy before. A song that paused or jumped
// shows as windows far below the rest.
std::vector<double> ExplainedByWindow(std::span<const float> before, std::span<const float> after,
                                      int64_t from, int64_t to, double seconds);

// Where `shot` (mono) starts in `remainder`, in order: a matched filter over the whole stream,
// then a pursuit in time order that takes each shot out of the filter before looking for the
// next, so shots that overlap (a hold's ticks) are each found at their own frame. Only matches
// of at least `minGain` times the template count.
std::vector<int64_t> FindShots(std::span<const float> remainder, std::span<const float> shot, double minGain);

struct ShotFigures {
    int expected = 0;                   // song moments in the played stretch that should sound
    int found = 0;                      // shot sounds found there
    int matched = 0;                    // shots within reach of a moment (each moment takes one shot)
    int unmatched = 0;                  // shots far from every moment, and moments without a shot
    double mean = 0, p99 = 0, max = 0;  // shot − moment, seconds (p99 and max of the size)
    std::vector<double> errors;         // one per matched shot, seconds
};

// Each shot (capture frames) against the nearest moment (song seconds, sorted) of the song
// aligned at `a`, within `reach` seconds.
ShotFigures MatchShots(const std::vector<int64_t>& shots, const std::vector<double>& moments,
                       const Alignment& a, int64_t songFrames, double reach = 0.15);

// The p-th quantile (0..1) by the nearest rank below; 0 for none.
double Quantile(std::vector<double> v, double p);

}  // namespace capture
