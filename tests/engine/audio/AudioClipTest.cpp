#include <cmath>
#include <cstring>
#include <random>
#include <span>

#include "engine/assets/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Mp3Stream.h"
#include "tests/support/AudioFixtures.h"

using engine::AudioClip;
using namespace testing_support;

namespace {

std::vector<uint8_t> Bytes(const std::filesystem::path& file) {
    std::string s = ReadFile(file);
    return {s.begin(), s.end()};
}

// Signal-to-noise ratio (dB) of `decoded` against `reference`, both stereo frames, at the
// offset that lines them up best (a decoder may keep a few samples of encoder delay).
double BestSnr(std::span<const float> reference, std::span<const float> decoded, int& offsetOut) {
    double best = -1e9;
    // Tries shifts a little wider than one MP3 frame of 1152 samples to either side.
    for (int offset = -1200; offset <= 1200; offset += 1) {
        // Starting one second in keeps the shifted index above zero even at -1200. The decoded
        // clip has to run at least 1200 frames past the three-second mark.
        double sig = 0, err = 0;
        // A coarse look first: every 64th frame of the first three seconds.
        for (size_t f = 44100; f < 44100 * 3; f += 64) {
            const long g = static_cast<long>(f) + offset;
            // Frames are interleaved, so twice the frame number is the left sample; the right
            // channel is not compared.
            const float a = reference[f * 2], b = decoded[static_cast<size_t>(g) * 2];
            sig += a * a;
            err += (a - b) * (a - b);
        }
        // The floor on the error avoids a division by zero when both signals are identical.
        const double snr = 10 * std::log10(sig / std::max(err, 1e-12));
        // Only a strictly better ratio replaces the offset, so the earliest of equal matches
        // stays.
        if (snr > best) {
            best = snr;
            offsetOut = offset;
        }
    }
    return best;
}

}  // namespace

TEST(AudioClipTest, DecodedSongMatchesTheWaveRenderedBeforeEncoding) {
    // The score lasts 8 s. The rendering comes as two files, the wave and the MP3 encoded from it.
    const RenderedSong song = RenderScoreCached(ShortScore(8));
    std::string error;
    auto mp3 = AudioClip::DecodeMp3(Bytes(song.mp3), "short", &error);
    ASSERT_TRUE(mp3) << error;
    auto wav = AudioClip::DecodeWav(Bytes(song.wav), "short", &error);
    ASSERT_TRUE(wav) << error;

    EXPECT_EQ(mp3->frequency(), 44100);
    EXPECT_EQ(mp3->channels(), 2);
    EXPECT_EQ(mp3->sourceFrequency(), 44100);
    EXPECT_NEAR(wav->length(), 8.0, 1e-3);
    // The encoder's info frame lets the decoder trim delay and padding: lengths agree to a frame.
    EXPECT_NEAR(static_cast<double>(mp3->samples()), static_cast<double>(wav->samples()), 1152);

    int offset = 0;
    const double snr = BestSnr(wav->data(), mp3->data(), offset);
    // A positive offset means the decoded sound comes later than the wave. Two samples are
    // tolerated, so leftover encoder delay would fail here.
    EXPECT_LE(std::abs(offset), 2) << "decoded sound is shifted against the rendering";
    // 12 dB means the signal has about 16 times the power of the error, a limit that leaves room
    // for lossy coding.
    EXPECT_GT(snr, 12.0) << "decoded sound is too far from what was rendered";

    // Over the whole song, loudness per tenth of a second follows the rendering closely.
    const size_t window = 4410;
    const size_t frames = static_cast<size_t>(std::min(mp3->samples(), wav->samples()));
    // A last window shorter than 4410 frames is left out, so both sums cover full tenths of a
    // second.
    for (size_t w = 0; w + window <= frames; w += window) {
        double a = 0, b = 0;
        for (size_t f = w; f < w + window; ++f) {
            a += wav->data()[f * 2] * wav->data()[f * 2];
            b += mp3->data()[f * 2] * mp3->data()[f * 2];
        }
        if (a < 1e-3) continue;  // the closing fade's last quiet bits
        // Compares energies, so equal loudness gives 0 dB; 1.5 dB allows a factor of about 1.4
        // either way.
        EXPECT_NEAR(10 * std::log10(b / a), 0.0, 1.5) << "at frame " << w;
    }
}

// A song streamed from its MP3 is, sample for sample, the song decoded whole: read straight through
// in odd-sized blocks, and from any frame after a seek (the decoder refills its bit reservoir
// before the frame it lands on), whatever the file's rate and channels.
TEST(AudioClipTest, AStreamedSongIsSampleForSampleTheDecodedOneFromAnyFrame) {
    const RenderedSong song = RenderScoreCached(ShortScore(8));
    std::string error;
    const auto wav = AudioClip::DecodeWav(Bytes(song.wav), "short", &error);
    ASSERT_TRUE(wav) << error;
    const std::vector<float> pcm(wav->data().begin(), wav->data().end());
    // Low-rate files come back from a seek within a unit of the 16-bit output's last place: a frame
    // off would differ by far more.
    struct Case {
        const char* name;
        std::vector<uint8_t> mp3;
        float seekTolerance = 0;
    } cases[] = {{"44.1 kHz stereo, as songs ship", Bytes(song.mp3)},
                 {"48 kHz stereo", synth::EncodeMp3As(pcm, 2, 48000)},
                 {"22.05 kHz mono", synth::EncodeMp3As(pcm, 1, 22050), 2.5f / 32768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto whole = AudioClip::DecodeMp3(c.mp3, "whole", &error);
        ASSERT_TRUE(whole) << error;
        const auto streamed = AudioClip::StreamMp3(engine::Bytes(c.mp3.begin(), c.mp3.end()), "streamed", &error);
        ASSERT_TRUE(streamed) << error;
        EXPECT_TRUE(streamed->streamed());
        EXPECT_TRUE(streamed->data().empty());
        ASSERT_EQ(streamed->samples(), whole->samples());
        EXPECT_EQ(streamed->sourceFrequency(), whole->sourceFrequency());
        EXPECT_EQ(streamed->sourceChannels(), whole->sourceChannels());

        engine::detail::Mp3Reader reader(streamed->mp3());
        const std::span<const float> expect = whole->data();
        std::vector<float> block(2 * 1777);
        int64_t differing = 0;
        for (int64_t at = 0; at < whole->samples();) {
            const int64_t n = reader.Read(at, block.data(), 1777);
            ASSERT_GT(n, 0) << "at " << at;
            for (int64_t i = 0; i < 2 * n; ++i) differing += block[i] != expect[2 * at + i];
            at += n;
        }
        EXPECT_EQ(differing, 0) << "read straight through";
        EXPECT_EQ(reader.Read(whole->samples(), block.data(), 10), 0) << "nothing past the end";

        std::mt19937 rng(7);
        for (int seek = 0; seek < 50; ++seek) {
            const int64_t at = static_cast<int64_t>(rng() % static_cast<uint32_t>(whole->samples() - 2000));
            const int64_t n = reader.Read(at, block.data(), 1000);
            ASSERT_EQ(n, 1000);
            int64_t off = 0;
            for (int64_t i = 0; i < 2 * n; ++i) off += std::fabs(block[i] - expect[2 * at + i]) > c.seekTolerance;
            EXPECT_EQ(off, 0) << "after a seek to frame " << at;
        }
    }
}

struct WavCase {
    const char* name;
    int rate, channels, bits;
};

// GoogleTest finds this overload by the argument's type and prints the short name in failures
// instead of the raw bytes of the struct.
void PrintTo(const WavCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state; it only ties the parameter type to the tests below.
class WavFormats : public ::testing::TestWithParam<WavCase> {};

// Builds a WAV of a 441 Hz sine (one cycle every 100 samples at 44.1 kHz) lasting half a second.
std::vector<uint8_t> SineWav(const WavCase& c) {
    std::vector<uint8_t> b;
    // Writes the lowest n bytes of v, least significant first, as WAV requires. For example 44100,
    // or 0xAC44, in four bytes becomes 44 AC 00 00.
    auto put = [&b](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // Odd rates round down: 11025 / 2 gives 5512 frames, still half a second within the tolerance
    // of the test.
    const int frames = c.rate / 2, bytesPer = c.bits / 8;
    const uint32_t data = static_cast<uint32_t>(frames * c.channels * bytesPer);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the first 8 bytes of the file: 4 for "WAVE", 24 for the format
    // chunk and 8 for the data header make 36. With 88200 bytes of 16-bit stereo the field holds
    // 88236.
    put(36 + data, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    // Format code 3 stands for floating-point samples and 1 for integer PCM.
    put(c.bits == 32 ? 3 : 1, 2);
    put(static_cast<uint32_t>(c.channels), 2);
    put(static_cast<uint32_t>(c.rate), 4);
    // Bytes per second, then bytes per frame: 176400 and 4 for 16-bit stereo at 44.1 kHz. Both
    // must agree with the fields around them.
    put(static_cast<uint32_t>(c.rate * c.channels * bytesPer), 4);
    put(static_cast<uint32_t>(c.channels * bytesPer), 2);
    put(static_cast<uint32_t>(c.bits), 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(data, 4);
    for (int f = 0; f < frames; ++f) {
        // Dividing by the file's own rate keeps the tone at 441 Hz whichever rate is written.
        const double v = 0.5 * std::sin(2 * M_PI * 441.0 * f / c.rate);
        for (int ch = 0; ch < c.channels; ++ch) {
            // Each width has its own layout. 8-bit WAV samples are unsigned around 128, the wider
            // integers are signed, and the 24-bit case relies on put dropping the top byte.
            if (c.bits == 16)
                put(static_cast<uint16_t>(static_cast<int16_t>(v * 32767)), 2);
            else if (c.bits == 8)
                put(static_cast<uint8_t>(128 + v * 127), 1);
            else if (c.bits == 24)
                put(static_cast<uint32_t>(static_cast<int32_t>(v * 8388607)), 3);
            else {
                float fv = static_cast<float>(v);
                uint32_t u;
                // Copies the float's bits unchanged into an integer that put can split; a cast
                // would convert the value instead.
                std::memcpy(&u, &fv, 4);
                put(u, 4);
            }
        }
    }
    return b;
}

TEST_P(WavFormats, ConvertToTheMixerFormatKeepingPitchAndLength) {
    const WavCase c = GetParam();
    std::string error;
    auto clip = AudioClip::DecodeWav(SineWav(c), c.name, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->sourceFrequency(), c.rate);
    EXPECT_EQ(clip->sourceChannels(), c.channels);
    EXPECT_NEAR(clip->length(), 0.5, 0.002);
    // Still 441 Hz: the sample 100 frames on is the same, and a quarter cycle on it is at the peak.
    const auto& d = clip->data();
    // These frames, and those 100 further on, lie inside the 22050 frames that half a second fills
    // after conversion.
    for (size_t f : {1000u, 5000u, 15000u}) {
        EXPECT_NEAR(d[f * 2], d[(f + 100) * 2], 0.03) << "frame " << f;
        EXPECT_NEAR(d[f * 2], d[f * 2 + 1], 1e-6) << "mono must reach both ears alike";
    }
    // The peak must stay at the 0.5 that was written, so neither resampling nor spreading mono to
    // two channels may change the level.
    float peak = 0;
    for (float v : d) peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 0.5, 0.02);
}

// The last argument turns the case name into part of the test name, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(AudioClipTest, WavFormats,
                         ::testing::Values(WavCase{"cd16stereo", 44100, 2, 16},
                                           WavCase{"mono22k", 22050, 1, 16},
                                           WavCase{"float48k", 48000, 2, 32},
                                           WavCase{"eight11k", 11025, 1, 8}, WavCase{"deep24", 44100, 2, 24}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioClipTest, DamagedOrForeignFilesFailWithAMessage) {
    const RenderedSong song = RenderScoreCached(ShortScore(8));
    const std::vector<uint8_t> mp3 = Bytes(song.mp3);
    std::vector<uint8_t> text(2000, 'a');
    std::vector<uint8_t> noise(30000);
    uint32_t s = 12345;
    // A fixed generator yields the same noise in each run. The top byte is used because the low
    // bits of such a generator repeat quickly.
    for (auto& b : noise) b = static_cast<uint8_t>((s = s * 1103515245u + 12345u) >> 24);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", text},
        {"noise", noise},
        {"only the first bytes of an MP3", std::vector<uint8_t>(mp3.begin(), mp3.begin() + 300)},
        {"a RIFF header and nothing else", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"a WAV whose chunk sizes lie", {'R', 'I', 'F', 'F', 0,   0,    0,    0,    'W',  'A', 'V',
                                         'E', 'f', 'm', 't', ' ', 0xff, 0xff, 0xff, 0xff, 1,   0}},
    };
    for (auto& c : cases) {
        std::string error;
        // The name passed in must come back in the error, so that a message tells which file
        // failed.
        auto clip = AudioClip::Decode(c.bytes, "bad.mp3", &error);
        EXPECT_FALSE(clip) << c.what;
        EXPECT_NE(error.find("bad.mp3"), std::string::npos) << c.what << ": " << error;
    }
}

TEST(AudioClipTest, EffectSoundsLoadByResourcePath) {
    engine::Resources::SetRoots({BuildDir() / "Resources"});
    for (const char* path :
         {"Audios/soundeff/tap_btn", "Audios/soundeff/merge_5", "Audios/gunSound/6006_handgun1"}) {
        auto clip = engine::Resources::Load<AudioClip>(path);
        ASSERT_TRUE(clip) << path;
        // The bounds catch clips that decode to almost nothing as well as ones with a wildly wrong
        // length.
        EXPECT_GT(clip->length(), 0.03f) << path;
        EXPECT_LT(clip->length(), 3.0f) << path;
    }
    // A missing sound gives a null result, not an empty clip.
    EXPECT_FALSE(engine::Resources::Load<AudioClip>("Audios/soundeff/no_such_sound"));
}

TEST(AudioClipTest, MangledFilesNeverCrashTheDecoders) {
    // Downloaded songs are outside input: flipped bytes, cut files and lying headers must end
    // in a clip or an error, never in a crash (the sanitizers watch every read).
    const RenderedSong song = RenderScoreCached(ShortScore(8));
    std::vector<uint8_t> mp3 = Bytes(song.mp3);
    mp3.resize(40000);
    std::vector<uint8_t> wav = Bytes(song.wav);
    wav.resize(20000);
    std::mt19937 rng(20261223);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> m = round % 2 ? mp3 : wav;
        for (int e = 0, edits = 1 + static_cast<int>(rng() % 16); e < edits; ++e) {
            const size_t at = rng() % m.size();
            switch (rng() % 3) {
                case 0:
                    m[at] = static_cast<uint8_t>(rng());
                    break;
                case 1:
                    m.resize(std::max<size_t>(at, 1));
                    break;
                default:
                    m[at % 64] = static_cast<uint8_t>(rng());
                    break;  // headers and chunk sizes
            }
        }
        std::string error;
        auto clip = AudioClip::Decode(m, "mangled", &error);
        EXPECT_TRUE(clip || !error.empty()) << "round " << round;
        if (clip) {
            EXPECT_EQ(clip->data().size() % 2, 0u);
        }
        // Streamed, the same bytes are read as the mixer would: to the end and from the middle.
        if (round % 2 == 0) continue;
        auto streamed = AudioClip::StreamMp3(engine::Bytes(m.begin(), m.end()), "mangled", &error);
        if (!streamed) continue;
        engine::detail::Mp3Reader reader(streamed->mp3());
        std::vector<float> block(2 * 4096);
        for (int64_t at = 0; at < streamed->samples();) {
            const int64_t n = reader.Read(at, block.data(), 4096);
            if (n <= 0) break;
            at += n;
        }
        reader.Read(streamed->samples() / 2, block.data(), 4096);
    }
}
