// The importer on real MP3 files made by our own synthesiser: what it refuses and why, what it
// keeps, and how well its analysis hears the songs against the truth of their scores.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mp3Info.h"
#include "engine/audio/analysis/AudioAnalysis.h"
#include "game/play/BeatMapCheck.h"
#include "game/song/GunMySongs.h"
#include "game/song/GunSongImport.h"
#include "tests/support/AudioFixtures.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::vector<uint8_t> Mp3Of(const std::vector<float>& stereo) {
    return synth::EncodeMp3(stereo);
}

// Tones of random pitch, length and spacing, each fading in and out: music with no pulse.
std::vector<float> Drifting(double seconds, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> len(0.7, 2.9), gap(0.1, 1.7), hz(180, 900);
    std::vector<float> pcm(static_cast<size_t>(seconds * 44100) * 2, 0.f);
    for (double t = 0.3; t < seconds - 3;) {
        const double d = len(rng), f = hz(rng);
        const size_t from = static_cast<size_t>(t * 44100), n = static_cast<size_t>(d * 44100);
        for (size_t i = 0; i < n; ++i) {
            const double x = static_cast<double>(i) / 44100;
            const double env = std::sin(M_PI * x / d);
            const float v = static_cast<float>(0.3 * env * env * std::sin(2 * M_PI * f * x));
            pcm[(from + i) * 2] += v;
            pcm[(from + i) * 2 + 1] += v;
        }
        t += d + gap(rng);
    }
    return pcm;
}

// An ID3v2.3 tag with a title and an artist, in front of `mp3`.
std::vector<uint8_t> Tagged(std::vector<uint8_t> mp3, const std::string& title, const std::string& artist) {
    auto frame = [](const char* id, const std::string& text) {
        std::string f(id, 4);
        const uint32_t size = static_cast<uint32_t>(text.size() + 1);
        for (int s = 24; s >= 0; s -= 8) f += static_cast<char>((size >> s) & 0xFF);
        f += std::string("\0\0", 2) + '\3' + text;  // flags, then UTF-8
        return f;
    };
    const std::string body = frame("TIT2", title) + frame("TPE1", artist);
    std::string tag = "ID3";
    tag += std::string("\3\0\0", 3);
    const uint32_t n = static_cast<uint32_t>(body.size());
    for (int s = 21; s >= 0; s -= 7) tag += static_cast<char>((n >> s) & 0x7F);  // synchsafe
    tag += body;
    mp3.insert(mp3.begin(), tag.begin(), tag.end());
    return mp3;
}

class SongImportTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GunMySongs::Open(data_.path());
    }
    fs::path Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path file = data_ / name;
        WriteFile(file, std::string(bytes.begin(), bytes.end()));
        return file;
    }
    size_t FilesKept() const {
        std::error_code ec;
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(GunMySongs::Folder(), ec)) ++n;
        return n;
    }
};

TEST_F(SongImportTest, BadFilesAreRefusedWithTheirReasonAndChangeNothing) {
    const std::string song = ReadFile(RenderScoreCached(ImportScore({120, 0, 1, 24, 2})).mp3);
    const std::vector<uint8_t> mp3 = Bytes(song);
    // A quarter of an hour and more of the same frames (the encoder's info frame left out, so
    // nothing claims a length the frames do not have).
    const std::vector<uint8_t> endless = [&] {
        std::vector<uint8_t> out;
        // The info frame is the first: 160 kbps at 44.1 kHz, plus its padding byte if it has one.
        const size_t firstFrame = 144 * 160000 / 44100 + ((mp3[2] >> 1) & 1);
        for (int i = 0; i < 40; ++i)
            out.insert(out.end(), mp3.begin() + static_cast<long>(firstFrame), mp3.end());
        return out;
    }();
    std::vector<uint8_t> tagThenJunk = Tagged({}, "Junk", "Nobody");
    std::mt19937 rng(4);
    for (int i = 0; i < 20000; ++i) tagThenJunk.push_back(static_cast<uint8_t>(rng()));
    std::vector<uint8_t> noise;
    for (int i = 0; i < 30000; ++i) noise.push_back(static_cast<uint8_t>(rng()));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        ImportProblem problem;
    };
    const std::vector<Case> cases = {
        {"a text file named .mp3", Bytes("this is a shopping list, not a song\n"), ImportProblem::NotAudio},
        {"a WAV file named .mp3", synth::EncodeWav(std::vector<float>(44100 * 4, 0.25f), 2),
         ImportProblem::NotAudio},
        {"random bytes", noise, ImportProblem::NotAudio},
        {"an ID3 tag over junk", tagThenJunk, ImportProblem::Damaged},
        {"silence", Mp3Of(std::vector<float>(44100 * 2 * 20, 0.f)), ImportProblem::Silent},
        {"five seconds", Bytes(ReadFile(RenderScoreCached(ShortScore(5)).mp3)), ImportProblem::TooShort},
        {"a song cut off after its first frames", {mp3.begin(), mp3.begin() + 6000}, ImportProblem::TooShort},
        {"over fifteen minutes", endless, ImportProblem::TooLong},
        {"music without a beat", Mp3Of(Drifting(30, 8)), ImportProblem::NoBeat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportRequest request;
        request.file = Put("in.mp3", c.bytes);
        MySong song;
        const ImportOutcome outcome = GunSongImport::Import(request, song);
        EXPECT_EQ(outcome.problem, c.problem) << outcome.detail;
        EXPECT_FALSE(outcome.detail.empty());
        EXPECT_TRUE(GunMySongs::Songs().empty());
        EXPECT_EQ(FilesKept(), 0u) << "nothing is written for a refused file";
    }
}

TEST_F(SongImportTest, ASongWithoutABeatCanBeMappedOnItsEnergyPeaksWhenThePlayerAsks) {
    ImportRequest request;
    request.file = Put("drift.mp3", Mp3Of(Drifting(30, 8)));
    request.plainBeat = true;
    PreparedSong prepared;
    const ImportOutcome outcome = GunSongImport::Prepare(request, prepared);
    ASSERT_EQ(outcome.problem, ImportProblem::None) << outcome.detail;
    EXPECT_TRUE(CheckBeatMap(prepared.beatMap).empty());
    EXPECT_GT(prepared.blocks, 8);
    EXPECT_EQ(prepared.song.bpm, 0) << "kept as a song without a tempo";
}

TEST_F(SongImportTest, AGoodFileIsKeptWithItsTagsLoudnessAndACheckedBeatMap) {
    const auto rendered = RenderScoreCached(ImportScore({140, 0.2, 1, 24, 6}));
    ImportRequest request;
    request.file = Put("mine.mp3", Tagged(Bytes(ReadFile(rendered.mp3)), "Night Bus", "Ada Lintel"));
    request.difficulty = 3;
    std::vector<float> progress;
    MySong song;
    const ImportOutcome outcome =
        GunSongImport::Import(request, song, [&](float f) { progress.push_back(f); });
    ASSERT_EQ(outcome.problem, ImportProblem::None) << outcome.detail;
    EXPECT_EQ(song.id, GunMySongs::kFirstId);
    EXPECT_EQ(song.title, "Night Bus");
    EXPECT_EQ(song.artist, "Ada Lintel");
    EXPECT_EQ(song.difficulty, 3);
    EXPECT_NEAR(song.bpm, 140, 1.4);
    EXPECT_NEAR(song.duration, 24, 0.1);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "progress only goes forward";
    EXPECT_EQ(progress.back(), 1.f);

    // The synthesiser's songs peak just under full scale: the gain brings them to the game's level
    // and never lets the peak clip.
    std::string error;
    const auto clip = engine::AudioClip::DecodeMp3(Bytes(ReadFile(rendered.mp3)), "x", &error);
    const auto a = engine::analysis::Analyse(clip->data());
    EXPECT_NEAR(song.gainDb, a.gainDb, 1e-4);
    EXPECT_LE(a.peak * std::pow(10.f, song.gainDb / 20), 1.f);

    const std::string map = ReadFile(GunMySongs::Folder() / (std::to_string(song.id) + ".json"));
    EXPECT_TRUE(CheckBeatMap(map).empty());
    EXPECT_EQ(ReadFile(GunMySongs::Folder() / (std::to_string(song.id) + ".mp3")).size(),
              fs::file_size(request.file));
    // Kept across a restart.
    GunMySongs::Open(data_.path());
    ASSERT_EQ(GunMySongs::Songs().size(), 1u);
    EXPECT_EQ(GunMySongs::Songs()[0].title, "Night Bus");
}

TEST_F(SongImportTest, Mp3InfoReadsTagsAndTheLengthFromTheFrames) {
    const std::vector<uint8_t> mp3 = Bytes(ReadFile(RenderScoreCached(ShortScore(12)).mp3));
    const engine::Mp3Info plain = engine::ReadMp3Info(mp3);
    EXPECT_TRUE(plain.title.empty());
    EXPECT_NEAR(plain.seconds, 12, 0.05);
    const engine::Mp3Info tagged = engine::ReadMp3Info(Tagged(mp3, "Titel \xC3\xA4", "K\xC3\xBCnstler"));
    EXPECT_EQ(tagged.title, "Titel \xC3\xA4");
    EXPECT_EQ(tagged.artist, "K\xC3\xBCnstler");
    EXPECT_EQ(engine::ReadMp3Info(Bytes("nothing")).seconds, 0);
}

// Two songs from the two ends of the tempo range, one swung and dense, against the note times of
// their scores (the whole sweep is bench/import's).
TEST(SongAnalysis, HearsOnsetsTempoAndBeatsOfRenderedSongs) {
    for (const ImportSong s : {ImportSong{64, 0.3, 2, 45, 21}, ImportSong{180, 0, 1, 45, 22}}) {
        SCOPED_TRACE(s.bpm);
        const synth::Score score = synth::ParseScore(ImportScore(s));
        const synth::Song song = synth::Render(score);
        std::string error;
        const auto clip = engine::AudioClip::DecodeMp3(synth::EncodeMp3(song.pcm), "x", &error);
        ASSERT_TRUE(clip) << error;
        const auto a = engine::analysis::Analyse(clip->data());
        const double end = song.length - 2;  // the closing fade is not judged
        std::vector<double> onsets, truth, beats, beatTruth;
        for (const auto& o : a.onsets)
            if (o.time < end) onsets.push_back(o.time);
        for (double t : song.onsets)
            if (t < end) truth.push_back(t);
        EXPECT_GE(FMeasure(onsets, truth, 0.05), 0.9);
        EXPECT_NEAR(a.bpm, s.bpm, s.bpm * 0.01);
        for (double b : a.beats)
            if (b > 5 && b < end) beats.push_back(b);
        for (double t = 0; t < end; t += score.beat())
            if (t > 5) beatTruth.push_back(t);
        // Nine in ten beats of the score found within 30 ms, and nine in ten beats given on one.
        const double matched = static_cast<double>(MatchWithin(beats, beatTruth, 0.03));
        EXPECT_GE(matched, 0.9 * static_cast<double>(beatTruth.size()));
        EXPECT_GE(matched, 0.9 * static_cast<double>(beats.size()));
    }
}

}  // namespace
