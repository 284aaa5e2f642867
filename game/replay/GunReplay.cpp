/*
 * Packs a recorded run into bytes, reads it back under checks, and compares runs with each other
 * and with the game's songs. Writer and Reader are mirror halves of one little-endian layout; the
 * fields carry no names, so Encode and Decode must handle them in the same order and a layout
 * change needs a new kVersion. Save and Load put files around that pair. BeatMapDigest hashes
 * Writer's output too, so altering how Writer lays out numbers would also make the digests in kept
 * replays stop matching.
 */
#include "game/replay/GunReplay.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/crypto/Crypto.h"
#include "game/beatmap/NodeData.h"

namespace {

constexpr char kMagic[4] = {'S', 'H', 'R', 'P'};
// No file the game writes comes near these: a song of 15 minutes with the aim moving at every
// frame of 240 a second is about 2.6 MB of samples before deflating.
constexpr size_t kMaxFileBytes = 64u << 20;
// Bounds each length-prefixed string on reading, so a damaged length cannot ask for a huge
// allocation.
constexpr size_t kMaxText = 1024;

class Writer {
public:
    void U32(uint32_t v) {
        // Lowest byte first whatever the machine's own order: 0x01020304 is written as 04 03 02
        // 01.
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void I64(int64_t v) {
        // The low half goes first, and Reader::I64 puts the halves together in that order. The
        // cast to unsigned keeps the shift of a negative value well defined.
        U32(static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu));
        U32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
    }
    void F32(float v) {
        uint32_t bits = 0;
        // Copies the bit pattern rather than converting the value, so a float comes back exactly
        // as it was.
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void F64(double v) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        I64(static_cast<int64_t>(bits));
    }
    void Text(const std::string& s) {
        // The prefix counts bytes, not characters, and no terminator follows the text.
        U32(static_cast<uint32_t>(s.size()));
        out_ += s;
    }
    void Raw(std::string_view s) { out_ += s; }
    std::string& bytes() { return out_; }

private:
    std::string out_;
};

// A cursor over bytes it does not own, so the viewed buffer must outlive it. Each read checks the
// remaining length before moving, which keeps pos_ at or below the size and the subtraction
// in_.size() - pos_ from wrapping. After a failed read the cursor may stand inside a field, so the
// caller should stop there.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool U32(uint32_t& v) {
        if (in_.size() - pos_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(in_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool I32(int32_t& v) {
        uint32_t u = 0;
        if (!U32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool I64(int64_t& v) {
        uint32_t lo = 0, hi = 0;
        if (!U32(lo) || !U32(hi)) return false;
        v = static_cast<int64_t>((static_cast<uint64_t>(hi) << 32) | lo);
        return true;
    }
    bool F32(float& v) {
        uint32_t bits = 0;
        if (!U32(bits)) return false;
        std::memcpy(&v, &bits, 4);
        return true;
    }
    bool F64(double& v) {
        int64_t bits = 0;
        if (!I64(bits)) return false;
        std::memcpy(&v, &bits, 8);
        return true;
    }
    bool Text(std::string& s) {
        uint32_t n = 0;
        // The length is checked against the cap and against what is left before any bytes are
        // copied.
        if (!U32(n) || n > kMaxText || in_.size() - pos_ < n) return false;
        s.assign(in_.substr(pos_, n));
        pos_ += n;
        return true;
    }
    bool Skip(size_t n) {
        if (in_.size() - pos_ < n) return false;
        pos_ += n;
        return true;
    }
    std::string_view rest() const { return in_.substr(pos_); }

private:
    std::string_view in_;
    size_t pos_ = 0;
};

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

// Each field decides only when the ones before it are equal: 3 stars with 100 gold beats 2 stars
// with 500. Two runs equal in all four give false both ways, so a tie does not displace the kept
// best. Good hits, misses and relives have no say.
bool GunReplay::BetterThan(const GunReplay& o) const {
    if (stars != o.stars) return stars > o.stars;
    if (gold != o.gold) return gold > o.gold;
    if (perfect != o.perfect) return perfect > o.perfect;
    return finished && !o.finished;
}

// The samples go column by column (every clock, then every aim), which deflates far better than
// pairs: neighbouring clocks share their high bytes, and an aim held still repeats.
std::string GunReplay::Encode() const {
    Writer body;
    for (const GunReplaySample& s : samples) body.F64(s.clock);
    for (const GunReplaySample& s : samples) body.F32(s.aim);
    for (uint32_t r : relivesAt) body.U32(r);
    const std::string& raw = body.bytes();
    // compressBound gives the worst-case size; compress2 then writes the real size into
    // packedSize, and the buffer is cut down to it below.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packedSize);

    Writer w;
    w.Raw(std::string_view(kMagic, 4));
    w.U32(kVersion);
    w.I32(songId);
    w.Text(songName);
    w.Text(mapDigest);
    w.I32(audioOffsetMs);
    w.F32(dragSensitivity);
    w.F32(roadWidth);
    w.I64(recordedAt);
    w.U32(finished ? 1 : 0);
    w.I32(perfect);
    w.I32(good);
    w.I32(miss);
    w.I32(stars);
    w.I32(relives);
    w.I64(gold);
    w.U32(static_cast<uint32_t>(samples.size()));
    w.U32(static_cast<uint32_t>(relivesAt.size()));
    // The unpacked size is stored because uncompress needs an output buffer of known size. Decode
    // also checks it against the two counts.
    w.U32(static_cast<uint32_t>(raw.size()));
    w.F32(endedAt);
    w.Raw(packed);
    return std::move(w.bytes());
}

// Checks run from cheap to costly: size and magic, version, header fields, counts, then unpacking
// and the samples themselves. The first failure returns nothing, so a partly filled replay does
// not reach the caller.
std::optional<GunReplay> GunReplay::Decode(std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& why) {
        Fail(error, why);
        return std::optional<GunReplay>();
    };
    if (bytes.size() > kMaxFileBytes) return fail("too large to be a replay");
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) return fail("not a replay file");
    Reader r(bytes);
    r.Skip(4);
    uint32_t version = 0;
    if (!r.U32(version)) return fail("the file is cut short");
    // Tested before the other fields are read, because their layout is only known for this
    // version.
    if (version != kVersion)
        return fail("a replay of another version (" + std::to_string(version) + ") of the game");
    GunReplay g;
    uint32_t finished = 0, sampleCount = 0, reliveCount = 0, rawSize = 0;
    if (!r.I32(g.songId) || !r.Text(g.songName) || !r.Text(g.mapDigest) || !r.I32(g.audioOffsetMs) ||
        !r.F32(g.dragSensitivity) || !r.F32(g.roadWidth) || !r.I64(g.recordedAt) || !r.U32(finished) ||
        !r.I32(g.perfect) || !r.I32(g.good) || !r.I32(g.miss) || !r.I32(g.stars) || !r.I32(g.relives) ||
        !r.I64(g.gold) || !r.U32(sampleCount) || !r.U32(reliveCount) || !r.U32(rawSize) || !r.F32(g.endedAt))
        return fail("the file is cut short");
    g.finished = finished != 0;
    // Encode writes just 0 or 1 here, so another value means the bytes are damaged.
    if (finished > 1) return fail("a damaged header");
    // Has to come before the size arithmetic below: with both counts capped, the sum is at most
    // 4,000,000 * 12 + 1000 * 4 = 48,004,000, which fits in 32 bits and bounds the buffer
    // allocated for it.
    if (sampleCount > kMaxSamples || reliveCount > kMaxRelives) return fail("more samples than any song has");
    // A sample takes 12 bytes, 8 for the clock and 4 for the aim, and a relive index takes 4.
    // Three samples and one relive need 3 * 12 + 4 = 40.
    if (rawSize != sampleCount * 12u + reliveCount * 4u) return fail("a damaged header");
    // The finite test is needed besides the range test, as a NaN width would pass both
    // comparisons. The width matters further down, where it sets the limit for the aims.
    if (!std::isfinite(g.endedAt) || !std::isfinite(g.dragSensitivity) || !std::isfinite(g.roadWidth) ||
        g.roadWidth <= 0.01f || g.roadWidth > 1000)
        return fail("a damaged header");

    std::string raw(rawSize, '\0');
    uLongf got = rawSize;
    const std::string_view packed = r.rest();
    if (rawSize > 0 || !packed.empty()) {
        const int z =
            uncompress(reinterpret_cast<Bytef*>(raw.data()), &got,
                       reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size()));
        // A stream that unpacks to fewer bytes than announced can still return Z_OK, so the length
        // is compared as well.
        if (z != Z_OK || got != rawSize) return fail("the samples are damaged or cut short");
    }
    Reader body(raw);
    g.samples.resize(sampleCount);
    // These reads need no result check: raw holds exactly the bytes that the two counts call for.
    // The order of the three loops must stay that of Encode.
    for (auto& s : g.samples) body.F64(s.clock);
    for (auto& s : g.samples) body.F32(s.aim);
    g.relivesAt.resize(reliveCount);
    for (auto& at : g.relivesAt) body.U32(at);
    // What the play reads must make sense to it: finite times that go forward between relives,
    // aims on the road, relives in order and within the samples.
    uint32_t previous = 0;
    for (uint32_t at : g.relivesAt) {
        // Equal indices are allowed, for relives with no move of the aim between them. An index
        // equal to sampleCount is allowed too: that relive had no sample after it.
        if (at < previous || at > sampleCount) return fail("the relives are out of order");
        previous = at;
    }
    size_t relive = 0;
    for (size_t i = 0; i < g.samples.size(); ++i) {
        const GunReplaySample& s = g.samples[i];
        // The aim may reach one and a half road widths to either side, so with a roadWidth of 3 an
        // aim of 4.5 passes and 4.6 is refused.
        if (!std::isfinite(s.clock) || !std::isfinite(s.aim) || s.clock < 0 ||
            std::fabs(s.aim) > 1.5f * g.roadWidth)
            return fail("a sample off the song or the road");
        bool rewound = false;
        // A loop rather than a single test, since several relives may name the same sample and all
        // must be passed for later ones to be matched.
        while (relive < g.relivesAt.size() && g.relivesAt[relive] == i) {
            rewound = true;
            ++relive;
        }
        // Equal clocks pass. With a relive at index 5, sample 5 may be earlier than sample 4, but
        // sample 6 may not be earlier than sample 5.
        if (i > 0 && !rewound && s.clock < g.samples[i - 1].clock) return fail("the samples go back in time");
    }
    return g;
}

bool GunReplay::Save(const std::filesystem::path& file, std::string* error) const {
    const std::string bytes = Encode();
    // A successful encoding holds at least the header, so empty can only mean that compression
    // failed.
    if (bytes.empty()) return Fail(error, "the samples could not be packed");
    std::error_code ec;
    // The error code is not looked at here; if the directory is missing, opening the temporary
    // file fails and is reported.
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
        // The inner scope closes the stream before the rename, which Windows may refuse for a file
        // still open.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::filesystem::remove(tmp, ec);
            return Fail(error, "could not write " + tmp.string());
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return Fail(error, "could not write " + file.string());
    }
    return true;
}

std::optional<GunReplay> GunReplay::Load(const std::filesystem::path& file, std::string* error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        Fail(error, "no such file");
        return std::nullopt;
    }
    // The size is checked before the buffer is allocated, so a huge file costs no memory.
    if (size > kMaxFileBytes) {
        Fail(error, "too large to be a replay");
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // A read that comes up short sets the fail bit, so a file that shrank after its size was taken
    // is refused here.
    if (!in) {
        Fail(error, "the file cannot be read");
        return std::nullopt;
    }
    return Decode(bytes, error);
}

// Each entry adds six 4-byte fields, 24 bytes in all, so entries need no separators. Floats count
// by their bits and the order of the entries matters: even a tiny shift of one time gives another
// digest.
std::string BeatMapDigest(const std::vector<NodeData>& entries) {
    Writer w;
    for (const NodeData& e : entries) {
        w.I32(e.index);
        w.I32(static_cast<int32_t>(e.type));
        w.F32(e.time);
        w.F32(e.posX);
        w.F32(e.startTime);
        w.F32(e.endTime);
    }
    return engine::Sha1Base64(w.bytes());
}

// A null entries skips the map check, which lets a caller ask before the beat map is loaded and
// again once it is. The song name is a pointer so that a missing song differs from one with an
// empty name.
std::optional<std::string> WhyNotWatchable(const GunReplay& replay, const std::string* songName,
                                           const std::vector<NodeData>* entries) {
    if (!songName) return "song " + std::to_string(replay.songId) + " is no longer in the game";
    if (*songName != replay.songName)
        return "song " + std::to_string(replay.songId) + " changed since the run was recorded (\"" +
               replay.songName + "\", now \"" + *songName + "\")";
    if (entries && BeatMapDigest(*entries) != replay.mapDigest)
        return "the beat map of song " + std::to_string(replay.songId) +
               " changed since the run was recorded";
    return std::nullopt;
}
