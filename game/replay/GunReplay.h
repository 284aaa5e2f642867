// A recorded play: what its judgement read (the play's aim track: every move of the aim at the
// song moment it happened, each relive starting the track afresh), where relives were taken, the song and its
// beat map's digest, the settings that change judgement (audio offset, drag sensitivity) and the outcome as
// played. Written to and read from a small file (a header, then the samples deflated by zlib); a file from
// outside is checked field by field and refused with the reason, never trusted. A plain value; any thread.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct NodeData;

struct GunReplaySample {
    double clock = 0;  // the song moment of the move (seconds), as the aim track holds it
    float aim = 0;     // the gun's lateral road position (world units, within +-roadWidth)
};

struct GunReplay {
    static constexpr uint32_t kVersion = 1;
    // A replay longer than this (samples or relives) is refused: no song lasts that long.
    static constexpr size_t kMaxSamples = 4'000'000, kMaxRelives = 1000;

    int32_t songId = 0;
    std::string songName;
    std::string mapDigest;  // BeatMapDigest of the entries the play read
    int32_t audioOffsetMs = 0;
    float dragSensitivity = 1;
    float roadWidth = 3;     // the road's half width the aims were recorded on
    int64_t recordedAt = 0;  // seconds since 1970, UTC
    bool finished = false;   // played to the end rather than abandoned
    // The outcome as it was played.
    int32_t perfect = 0, good = 0, miss = 0, stars = 0, relives = 0;
    int64_t gold = 0;
    float endedAt = 0;  // the song moment the play closed at
    // The aim track's moves; the first of the play and the first after each relive start it
    // afresh.
    std::vector<GunReplaySample> samples;
    std::vector<uint32_t> relivesAt;  // the index of the sample each relive starts the track with

    // Better than `other` as the run to keep for the song: more stars, then more gold, then
    // more perfect hits, then a finished run.
    bool BetterThan(const GunReplay& other) const;

    std::string Encode() const;
    // Null with the reason in `error` when the bytes are not a replay this build reads.
    static std::optional<GunReplay> Decode(std::string_view bytes, std::string* error);

    // Written whole or not at all (a temporary file beside it, then renamed).
    bool Save(const std::filesystem::path& file, std::string* error) const;
    static std::optional<GunReplay> Load(const std::filesystem::path& file, std::string* error);
};

// Why the replay cannot be watched over the game's song `songName` (empty when the game has no
// such song) and its beat map `entries`: the song is gone or changed, or the map changed since
// the run was recorded. Nothing when it can.
std::optional<std::string> WhyNotWatchable(const GunReplay& replay, const std::string* songName,
                                           const std::vector<NodeData>* entries);

// A digest of a beat map as the play reads it (every entry's index, type, times and place), so a
// replay of an edited map is told apart from one of the map it was played on.
std::string BeatMapDigest(const std::vector<NodeData>& entries);
