/*
 * Opens a sound file and hands out its sound in pieces of 44.1 kHz stereo float. Open looks at the
 * first bytes: where MPEG frames follow one another, the file is read into memory and decoded by
 * libmpg123, otherwise FFmpeg reads it from disk. Both readers pass what they decode through a
 * Converter, which has to be drained before its input format changes and at the end, or its last
 * samples are lost. Start must succeed before Read, and Rewind runs it again. Damage in an MP3 is
 * found by walking its frames at open, in other kinds while packets are read.
 */
#include "engine/audio/media/AudioFileReader.h"

#include <mpg123.h>
#include <sys/types.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

#include "engine/audio/Mp3Info.h"
#include "engine/audio/Mpg123.h"

namespace engine::media {

namespace {

namespace fs = std::filesystem;

// ---- MPEG audio frames ----------------------------------------------------------------------

struct MpegFrame {
    size_t bytes = 0;  // 0 for a free-format frame, whose size only the next header tells
    int samples = 0;   // per channel
    int rate = 0;
    bool padded = false;
};

// Reads the four header bytes at h, which the caller must have checked are there. FF FB 90 00
// gives version 3 (MPEG 1), layer value 1 (layer III), bitrate index 9 (128 kbps) and rate index 0
// (44100): 144 * 128000 / 44100 = 417 bytes and 1152 samples, or 418 bytes with padding.
std::optional<MpegFrame> ParseFrame(const uint8_t* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
    const int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;  // version 1 is reserved, layer 0 too
    const int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 15 || rateIndex == 3) return std::nullopt;
    static const int kRates[3] = {44100, 48000, 32000};
    static const int kBitrates[2][3][15] = {
        // MPEG 1: layer III, II, I
        {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}},
        // MPEG 2 and 2.5
        {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}}};
    const bool mpeg1 = version == 3;
    MpegFrame f;
    // The table holds the MPEG 1 rates; MPEG 2 halves them and 2.5 quarters them, so 44100 becomes
    // 22050 or 11025.
    f.rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    f.padded = padding != 0;
    f.samples = layer == 3 ? 384 : (layer == 1 && !mpeg1) ? 576 : 1152;
    const int kbps = kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex];
    if (kbps == 0) return f;  // free format
    if (layer == 3)
        f.bytes = static_cast<size_t>((12 * kbps * 1000 / f.rate + padding) * 4);
    else
        f.bytes = static_cast<size_t>((layer == 1 && !mpeg1 ? 72 : 144) * kbps * 1000 / f.rate + padding);
    return f;
}

// The same stream's next header: version, layer, rate and mode agree, whatever the bitrate and
// padding say.
bool SameStream(const uint8_t* a, const uint8_t* b) {
    // The lowest bit of the second byte only says whether a checksum follows the header, so it is
    // masked out and may differ between frames.
    return a[0] == b[0] && (a[1] & 0xFE) == (b[1] & 0xFE) && (a[2] & 0x0C) == (b[2] & 0x0C) &&
           (a[3] & 0xC0) == (b[3] & 0xC0);
}

// Bytes of the frame at `at`, free-format ones measured to the next header of the stream.
size_t FrameSize(std::span<const uint8_t> b, size_t at, const MpegFrame& f, size_t& freeSize) {
    if (f.bytes) return f.bytes;
    // freeSize is the caller's, kept from frame to frame: it holds the size without padding once
    // one free-format frame has been measured. If a padded frame's next header lies 1045 bytes on,
    // 1044 is stored, and later frames take 1044 or 1045.
    if (freeSize) return freeSize + (f.padded ? 1 : 0);
    for (size_t j = at + 48; j + 4 <= b.size() && j < at + 4000; ++j) {
        if (!SameStream(&b[at], &b[j]) || (b[j + 2] >> 4) != 0) continue;
        freeSize = j - at - (f.padded ? 1 : 0);
        return j - at;
    }
    // No further header in reach: the size is unknown, and callers turn the frame down because 0
    // is below their minimum of 24.
    return 0;
}

// Size of a whole ID3v2 tag at `at`, or 0 if there is none. The length is stored as four bytes of
// seven bits each: 00 00 02 01 is 2 * 128 + 1 = 257, so the tag takes 267 bytes with its header,
// or 277 with a footer. A broken tag can claim more than the file holds, so callers compare the
// result with the size before reading there.
size_t Id3Size(std::span<const uint8_t> b, size_t at) {
    if (at + 10 > b.size() || b[at] != 'I' || b[at + 1] != 'D' || b[at + 2] != '3') return 0;
    size_t n = 0;
    for (size_t i = 6; i < 10; ++i) n = n << 7 | (b[at + i] & 0x7F);
    return 10 + n + ((b[at + 5] & 0x10) ? 10 : 0);
}

// A frame at `at` whose successor is a frame too (or the file's end): a real one, not noise that
// happens to start with a sync word.
bool FramesAt(std::span<const uint8_t> b, size_t at, size_t& freeSize) {
    if (at + 4 > b.size()) return false;
    const auto f = ParseFrame(&b[at]);
    if (!f) return false;
    const size_t n = FrameSize(b, at, *f, freeSize);
    if (n < 24) return false;
    // The last frame has no successor to vouch for it, so ending exactly with the file counts
    // instead.
    if (at + n == b.size()) return true;
    return at + n + 4 <= b.size() && ParseFrame(&b[at + n]) && SameStream(&b[at], &b[at + n]);
}

// A tag that may close an MP3 (ID3v1, APE, Lyrics3): nothing after it is sound.
bool TrailingTag(std::span<const uint8_t> b, size_t at) {
    auto is = [&](const char* s) {
        const size_t n = std::strlen(s);
        return at + n <= b.size() && std::memcmp(&b[at], s, n) == 0;
    };
    return is("TAG") || is("APETAGEX") || is("LYRICSBEGIN");
}

// ---- decoding into the mixer's format ---------------------------------------------------------

// Any rate and layout to 44.1 kHz stereo float. A mono source is heard at full level on both
// sides, as the game's own decoder plays it.
class Converter {
public:
    ~Converter() { swr_free(&swr_); }
    bool Setup(const AVChannelLayout& layout, AVSampleFormat format, int rate) {
        swr_free(&swr_);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // FFmpeg 5 takes the layouts by non-const pointer but only reads them.
        AVChannelLayout in = layout;
        // Any earlier context was freed above, so Setup can be called again for a new format and
        // starts with no samples held over from the old one.
        if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, kRate, &in, format, rate, 0, nullptr) < 0)
            return false;
        // Mono counts as a centre channel, which the resampler would otherwise mix into left and
        // right at about 0.707. This must be set before swr_init, which works out the mixing
        // levels.
        av_opt_set_double(swr_, "clev", 1.0, 0);
        rate_ = rate;
        return swr_init(swr_) >= 0;
    }
    bool ready() const { return swr_ != nullptr; }
    // Appends the converted samples of `frames` input frames to `out`.
    void Convert(const uint8_t** in, int frames, std::vector<float>& out) {
        // An upper bound that includes samples still held in the resampler. `out` grows by that
        // much, is written in place and then cut back to what really came, so an error (negative)
        // leaves it as it was.
        const int most = swr_get_out_samples(swr_, frames);
        if (most <= 0) return;
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(most) * 2);
        uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
        const int got = swr_convert(swr_, &dst, most, in, frames);
        out.resize(at + static_cast<size_t>(std::max(got, 0)) * 2);
    }
    void Drain(std::vector<float>& out) {
        // Null input asks the resampler for the samples it is still holding back.
        if (swr_) Convert(nullptr, 0, out);
    }

private:
    SwrContext* swr_ = nullptr;
    int rate_ = 0;
};

// How much sound one Read aims for, about 0.37 s. It is a target and not a limit: the loops stop
// once they have reached it, so the last decoded block may carry a piece past it.
constexpr size_t kPieceFrames = 16384;

bool ReadWhole(const fs::path& file, std::vector<uint8_t>& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    if (size < 0) return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(in) || in.gcount() == static_cast<std::streamsize>(out.size());
}

// ---- MP3 through libmpg123 ------------------------------------------------------------------------

class Mp3Reader : public AudioFileReader {
public:
    // Tags, length and damage come from the bytes alone, so they are worked out once here and stay
    // the same through every Rewind.
    explicit Mp3Reader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
        const Mp3Info info = ReadMp3Info(bytes_);
        tags_ = {info.title, info.artist};
        seconds_ = info.seconds;
        damage_ = FindMp3Damage(bytes_);
    }
    ~Mp3Reader() override { Close(); }

    // Builds a fresh decoder over the bytes in memory, for the first pass and for each Rewind.
    bool Start() {
        Close();
        decoder_ = std::make_unique<detail::Mpg123Handle>();
        h_ = decoder_->h;
        if (!h_) return false;
        mpg123_param(h_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Every output format is ruled out first and then only 32-bit float allowed, at the file's
        // own rate. Read relies on this when it treats the decoder's buffer as floats; changing
        // the rate is left to the Converter.
        mpg123_format_none(h_);
        for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
            mpg123_format(h_, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        file_ = {bytes_, 0};
        done_ = false;
        if (!detail::OpenMemory(*decoder_, file_)) return false;
        return Reformat();
    }

    // Fits the converter to the format the decoder now reports. It replaces the resampler, so
    // mid-song the old one has to be drained first.
    bool Reformat() {
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(h_, &rate, &channels, &encoding) != MPG123_OK || channels < 1) return false;
        channels_ = channels;
        AVChannelLayout layout;
        av_channel_layout_default(&layout, channels);
        return convert_.Setup(layout, AV_SAMPLE_FMT_FLT, static_cast<int>(rate));
    }

    const std::string& format() const override { return kFormat; }
    bool isMp3() const override { return true; }
    std::span<const uint8_t> mp3Bytes() const override { return bytes_; }
    const AudioTags& tags() const override { return tags_; }
    double declaredSeconds() const override { return seconds_; }
    const std::vector<DamagedSpan>& damage() const override { return damage_; }

    bool Read(std::vector<float>& out) override {
        out.clear();
        if (done_ || !h_) return false;
        std::vector<float> native(8192);
        while (out.size() < kPieceFrames * 2) {
            size_t got = 0;
            const int r = mpg123_read(h_, reinterpret_cast<unsigned char*>(native.data()),
                                      native.size() * sizeof(float), &got);
            // Bytes to frames: a full buffer of 32768 bytes is 8192 floats, or 4096 stereo frames.
            const int frames = static_cast<int>(got / sizeof(float) / static_cast<size_t>(channels_));
            // The samples are taken before the status is looked at, because a call that reports
            // something other than OK may still have delivered sound.
            if (frames > 0) {
                const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(native.data())};
                convert_.Convert(in, frames, out);
            }
            if (r == MPG123_OK) continue;
            // A stream that changes its rate or channels midway (joined files) goes on converted
            // from its new format.
            if (r == MPG123_NEW_FORMAT) {
                // The tail still belongs to the old format, and Reformat throws the old resampler
                // away.
                convert_.Drain(out);
                if (Reformat()) continue;
            }
            // The end, or a tail that does not decode: what came before it stands.
            done_ = true;
            convert_.Drain(out);
            break;
        }
        // The last piece may be short but still returns true; the call after it finds done_ set
        // and returns false.
        return !out.empty();
    }

    bool Rewind() override { return Start(); }

private:
    static inline const std::string kFormat = "mp3";

    // h_ is only borrowed from decoder_, so both are dropped together and Read can test h_ alone.
    void Close() {
        decoder_.reset();
        h_ = nullptr;
    }

    std::vector<uint8_t> bytes_;
    detail::MemoryFile file_;  // the decoder's read position in bytes_
    AudioTags tags_;
    double seconds_ = 0;
    std::vector<DamagedSpan> damage_;
    std::unique_ptr<detail::Mpg123Handle> decoder_;
    mpg123_handle* h_ = nullptr;  // decoder_'s handle
    int channels_ = 2;
    bool done_ = false;
    Converter convert_;
};

// ---- everything else through FFmpeg ----------------------------------------------------------------

std::string AvError(int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

// Packets go from the demuxer to the decoder and its frames through the converter. Positions in
// damage_ are counted in converted frames, so they match the sound the caller has received. Rewind
// opens the file afresh, so it must still be there.
class AvReader : public AudioFileReader {
public:
    explicit AvReader(fs::path file) : file_(std::move(file)) {}
    ~AvReader() override { Close(); }

    // Each failure returns at once and leaves what was opened to Close, which runs on the next
    // Start or in the destructor.
    bool Start(std::string* why) {
        Close();
        // FFmpeg's own messages would land on the player's terminal; what matters comes back
        // through the return values.
        av_log_set_level(AV_LOG_QUIET);
        int err = avformat_open_input(&fmt_, file_.c_str(), nullptr, nullptr);
        if (err < 0) return Say(why, "not a sound file (" + AvError(err) + ")");
        err = avformat_find_stream_info(fmt_, nullptr);
        if (err < 0) return Say(why, "not a sound file (" + AvError(err) + ")");
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) return Say(why, "not a sound file (no sound in it that can be decoded)");
        AVStream* st = fmt_->streams[stream_];
        dec_ = avcodec_alloc_context3(codec);
        if (!dec_ || avcodec_parameters_to_context(dec_, st->codecpar) < 0 ||
            avcodec_open2(dec_, codec, nullptr) < 0)
            return Say(why, std::string("its sound (") + codec->name + ") cannot be decoded");
        if (dec_->sample_rate <= 0 || dec_->ch_layout.nb_channels <= 0)
            return Say(why, "not a sound file (no sample rate or channels)");
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        format_ = fmt_->iformat->name;
        if (tags_.title.empty()) ReadTags(st);
        // The container's duration is in microseconds (183000000 is 183 s), the stream's in ticks
        // of its own time base. With neither known, seconds_ stays 0.
        if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0)
            seconds_ = static_cast<double>(fmt_->duration) / AV_TIME_BASE;
        else if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            seconds_ = static_cast<double>(st->duration) * av_q2d(st->time_base);
        decodedFrames_ = 0;
        expectedPts_.reset();
        done_ = false;
        // Each pass meets the damage anew, so spans from an earlier pass would otherwise be listed
        // twice.
        damage_.clear();
        return true;
    }

    const std::string& format() const override { return format_; }
    bool isMp3() const override { return false; }
    std::span<const uint8_t> mp3Bytes() const override { return {}; }
    const AudioTags& tags() const override { return tags_; }
    double declaredSeconds() const override { return seconds_; }
    const std::vector<DamagedSpan>& damage() const override { return damage_; }

    bool Read(std::vector<float>& out) override {
        out.clear();
        while (!done_ && out.size() < kPieceFrames * 2) {
            const int r = av_read_frame(fmt_, packet_);
            if (r < 0) {
                // The end, or bytes the demuxer cannot go past: the rest of the song is missing.
                if (r != AVERROR_EOF && seconds_ > Decoded() + 1) Damage(Decoded(), seconds_ - Decoded());
                done_ = true;
                // A null packet tells the decoder that no more will come. Its delayed frames must
                // go through the converter before that is drained in turn.
                avcodec_send_packet(dec_, nullptr);
                Receive(out);
                DrainConverter(out);
                break;
            }
            // Packets of other streams, such as cover pictures or video, are dropped.
            if (packet_->stream_index == stream_) {
                NoteGap();
                const int sent = avcodec_send_packet(dec_, packet_);
                // A packet the decoder refuses costs only its own length; reading goes on with the
                // next one.
                if (sent < 0 && sent != AVERROR(EAGAIN)) Damage(Decoded(), PacketSeconds());
                Receive(out);
            }
            av_packet_unref(packet_);
        }
        return !out.empty();
    }

    bool Rewind() override {
        const AudioTags keep = tags_;
        const bool ok = Start(nullptr);
        tags_ = keep;
        return ok;
    }

private:
    // Its result is always false, so a caller can set the reason and fail in one statement. Rewind
    // passes no place for the reason.
    static bool Say(std::string* why, std::string text) {
        if (why) *why = std::move(text);
        return false;
    }

    void ReadTags(AVStream* st) {
        auto tag = [&](const char* key) {
            // The container's tags win over the stream's; Ogg files, for one, keep theirs on the
            // stream. Empty values are passed over, so a blank tag does not hide a filled one.
            for (AVDictionary* d : {fmt_->metadata, st->metadata})
                if (const AVDictionaryEntry* e = av_dict_get(d, key, nullptr, 0); e && e->value && *e->value)
                    return std::string(e->value);
            return std::string();
        };
        tags_.title = tag("title");
        tags_.artist = tag("artist");
        if (tags_.artist.empty()) tags_.artist = tag("album_artist");
    }

    double Decoded() const { return static_cast<double>(decodedFrames_) / kRate; }
    double PacketSeconds() const {
        // A packet that does not state its duration is taken as 20 ms.
        return packet_->duration > 0 ? static_cast<double>(packet_->duration) * av_q2d(TimeBase()) : 0.02;
    }
    AVRational TimeBase() const { return fmt_->streams[stream_]->time_base; }

    void Damage(double from, double seconds) {
        // Neighbouring pieces of one damaged stretch are one span.
        if (!damage_.empty() && from <= damage_.back().from + damage_.back().seconds + 0.5) {
            // With a span from 10 lasting 1 s, damage of 0.2 s at 11.3 lies within the half second
            // allowed, and the span grows to 1.5 s. The max keeps a piece that lies inside the
            // span from shortening it.
            damage_.back().seconds = std::max(damage_.back().seconds, from + seconds - damage_.back().from);
            return;
        }
        damage_.push_back({from, seconds});
    }

    // A packet that starts later than the one before it ended: the stream skipped what lay between
    // (an Ogg page lost, a container's damaged chunk).
    void NoteGap() {
        if (packet_->pts == AV_NOPTS_VALUE) return;
        const double at = static_cast<double>(packet_->pts) * av_q2d(TimeBase());
        // If the last packet ended at 5.02 and this one starts at 7.02, 2 s are missing. The first
        // packet has nothing to be compared with, so a stream that starts late is not damaged.
        if (expectedPts_ && at > *expectedPts_ + 0.1) Damage(Decoded(), at - *expectedPts_);
        const double end = at + PacketSeconds();
        // Timestamps that step back must not pull the expected end back, or the next packet in
        // order would look like a gap.
        expectedPts_ = expectedPts_ ? std::max(*expectedPts_, end) : end;
    }

    // Takes every frame the decoder has ready, until it wants another packet or is at its end.
    void Receive(std::vector<float>& out) {
        for (;;) {
            const int r = avcodec_receive_frame(dec_, frame_);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            if (r < 0) {
                Damage(Decoded(), PacketSeconds());
                return;
            }
            if (!convert_.ready() || frame_->sample_rate != rate_ || frame_->format != sampleFormat_ ||
                av_channel_layout_compare(&frame_->ch_layout, &layout_) != 0) {
                // What the old resampler still holds comes before this frame and would be lost in
                // Setup.
                DrainConverter(out);
                rate_ = frame_->sample_rate;
                sampleFormat_ = frame_->format;
                av_channel_layout_uninit(&layout_);
                av_channel_layout_copy(&layout_, &frame_->ch_layout);
                if (layout_.order == AV_CHANNEL_ORDER_UNSPEC) {
                    const int n = layout_.nb_channels;
                    av_channel_layout_uninit(&layout_);
                    av_channel_layout_default(&layout_, n);
                }
                if (!convert_.Setup(layout_, static_cast<AVSampleFormat>(sampleFormat_), rate_)) {
                    av_frame_unref(frame_);
                    Damage(Decoded(), PacketSeconds());
                    continue;
                }
            }
            const size_t before = out.size();
            // extended_data, unlike data, reaches every plane when planar sound has more than
            // eight channels.
            convert_.Convert(const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples, out);
            // Output is counted, not input: 1024 frames at 48 kHz come out as about 941.
            decodedFrames_ += (out.size() - before) / 2;
            av_frame_unref(frame_);
        }
    }

    void DrainConverter(std::vector<float>& out) {
        const size_t before = out.size();
        convert_.Drain(out);
        decodedFrames_ += (out.size() - before) / 2;
    }

    // FFmpeg's free functions accept null and reset the pointers they are given, so this works
    // after a half-finished Start and when called twice.
    void Close() {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&dec_);
        avformat_close_input(&fmt_);
        av_channel_layout_uninit(&layout_);
        // No real frame has these values, so the first frame after a reopen sets the converter up
        // again.
        rate_ = 0;
        sampleFormat_ = -1;
    }

    fs::path file_;
    std::string format_;
    AudioTags tags_;
    double seconds_ = 0;
    std::vector<DamagedSpan> damage_;
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* dec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    // The decoder format the converter was last set up for; Receive compares each frame with it.
    int rate_ = 0;
    int sampleFormat_ = -1;
    AVChannelLayout layout_{};
    Converter convert_;
    size_t decodedFrames_ = 0;
    // Where the latest packet ended, in seconds of the stream's own time; empty until a packet
    // with a timestamp has come.
    std::optional<double> expectedPts_;
    bool done_ = false;
};

}  // namespace

// A tag alone is enough for a yes, whatever follows it; Open then looks for the frames themselves.
bool LooksLikeMp3(std::span<const uint8_t> b) {
    if (b.size() >= 3 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') return true;
    // Containers of other kinds say so in their first bytes; their samples may hold anything,
    // sync words that look like MPEG frames too.
    auto at = [&](size_t offset, const char* magic) {
        const size_t n = std::strlen(magic);
        return b.size() >= offset + n && std::memcmp(b.data() + offset, magic, n) == 0;
    };
    for (const char* magic : {"RIFF", "RF64", "OggS", "fLaC", "FORM", "wvpk", "MAC ", ".snd", "caff", "MThd"})
        if (at(0, magic)) return false;
    if (at(4, "ftyp")) return false;
    const size_t look = std::min<size_t>(b.size(), 8192);
    size_t freeSize = 0;
    for (size_t i = 0; i + 4 <= look; ++i) {
        const auto f = ParseFrame(&b[i]);
        if (!f) continue;
        const size_t n = FrameSize(b, i, *f, freeSize);
        // A next header is required here, unlike in FramesAt: the bytes may be just the head of a
        // file, so their end proves nothing.
        if (n >= 24 && i + n + 4 <= b.size() && ParseFrame(&b[i + n]) && SameStream(&b[i], &b[i + n]))
            return true;
        // A size measured from a chance match must not be used for the next candidate.
        freeSize = 0;
    }
    return false;
}

// Walks from frame to frame, adding up samples for the position and bytes for the average bitrate.
std::vector<DamagedSpan> FindMp3Damage(std::span<const uint8_t> b) {
    std::vector<DamagedSpan> out;
    size_t at = Id3Size(b, 0), freeSize = 0;
    double samples = 0;  // decoded so far, per channel, at the stream's rate
    double frameBytes = 0, frameSamples = 0;
    int rate = 0;
    size_t frames = 0;
    while (at + 4 <= b.size()) {
        if (FramesAt(b, at, freeSize)) {
            const auto f = ParseFrame(&b[at]);
            // FramesAt has already parsed this header and found a size of at least 24, so f has a
            // value and the walk moves on.
            const size_t n = FrameSize(b, at, *f, freeSize);
            rate = f->rate;
            samples += f->samples;
            frameBytes += static_cast<double>(n);
            frameSamples += f->samples;
            ++frames;
            at += n;
            continue;
        }
        if (TrailingTag(b, at)) break;
        // A tag in the middle, as in joined files, is stepped over and is not damage.
        if (const size_t tag = Id3Size(b, at)) {
            at += tag;
            continue;
        }
        // Bytes that are no frame: look for where the frames go on.
        size_t next = at + 1;
        while (next + 4 <= b.size() && !FramesAt(b, next, freeSize) && !TrailingTag(b, next)) ++next;
        if (next + 4 > b.size() || TrailingTag(b, next)) break;  // junk at the end cuts nothing off
        const size_t gap = next - at;
        // A stray byte or two (a writer's padding) is not damage; a frame's worth and more is.
        const double perFrame = frames ? frameBytes / static_cast<double>(frames) : 400;
        if (frames && rate && static_cast<double>(gap) >= perFrame) {
            // The lost time is estimated from the average so far: at 417 bytes per 1152 samples, a
            // gap of 4170 bytes is 11520 samples, or 0.26 s at 44.1 kHz. `samples` does not
            // advance, so later spans stay in decoded time.
            const double bytesPerSample = frameBytes / frameSamples;
            out.push_back({samples / rate, static_cast<double>(gap) / bytesPerSample / rate});
        }
        at = next;
    }
    return out;
}

std::unique_ptr<AudioFileReader> AudioFileReader::Open(const fs::path& file, std::string* why,
                                                       OpenError* kind) {
    auto fail = [&](OpenError k, std::string text) -> std::unique_ptr<AudioFileReader> {
        if (why) *why = std::move(text);
        if (kind) *kind = k;
        return nullptr;
    };
    if (kind) *kind = OpenError::None;
    // What an MP3 starts with is read here; other kinds are FFmpeg's to recognise.
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(OpenError::Unreadable, std::string("cannot be read (") + std::strerror(errno) + ")");
    std::vector<uint8_t> head(16384);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer ends the read early, which is no error; only the bytes that
    // came are kept.
    head.resize(static_cast<size_t>(in.gcount()));
    in.close();
    if (LooksLikeMp3(head)) {
        std::vector<uint8_t> bytes;
        if (!ReadWhole(file, bytes))
            return fail(OpenError::Unreadable, std::string("cannot be read (") + std::strerror(errno) + ")");
        // An ID3 tag over something else is left to FFmpeg, which knows more kinds of file.
        const size_t tag = Id3Size(bytes, 0);
        size_t freeSize = 0;
        bool frames = false;
        for (size_t i = tag; i + 4 <= bytes.size() && i < tag + 16384 && !frames; ++i)
            frames = FramesAt(bytes, i, freeSize);
        if (frames) {
            auto mp3 = std::make_unique<Mp3Reader>(std::move(bytes));
            // Once frames have been found, a failure is final and FFmpeg is not tried.
            if (!mp3->Start()) return fail(OpenError::NotAudio, "the MP3 decoder finds no sound in it");
            return mp3;
        }
    }
    auto av = std::make_unique<AvReader>(file);
    std::string text;
    if (!av->Start(&text)) return fail(OpenError::NotAudio, text);
    // FFmpeg falls back on the name for an MP3 it cannot make out; what the frames above did not
    // show to be MP3 is not one.
    if (av->format() == "mp3") return fail(OpenError::NotAudio, "not a sound file (no MPEG audio frames)");
    return av;
}

}  // namespace engine::media
