// The importer on real MP3 files made by our own synthesiser: what it refuses and why, what it
// keeps, and how well its analysis hears the songs against the truth of their scores.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <functional>
#include <random>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mp3Info.h"
#include "engine/audio/analysis/AudioAnalysis.h"
#include "engine/audio/analysis/Loudness.h"
#include "engine/text/Utf8.h"
#include "game/beatmap/BeatMapCheck.h"
#include "game/beatmap/eBlockType.h"
#include "game/song/GunBeatMapMaker.h"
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

// `mp3` with `bytes` zeroed from its middle on: what a bad sector or a broken copy leaves.
std::vector<uint8_t> ZeroedMiddle(std::vector<uint8_t> b, size_t bytes) {
    const size_t from = b.size() / 2 - bytes / 2;
    std::fill(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + bytes), 0);
    return b;
}

// Runs one of Debian's encoders (the test installs them through ./dev); false when it failed.
bool Encode(const std::string& command) {
    return RunProgram({"/bin/sh", "-c", command + " >/dev/null 2>&1"}) == 0;
}

TEST_F(SongImportTest, BadInputIsRefusedWithItsReasonAndLeavesNothingBehind) {
    const std::string song = ReadFile(RenderScoreCached(ImportScore({120, 0, 1, 24, 2})).mp3);
    const std::vector<uint8_t> mp3 = Bytes(song);
    const std::vector<uint8_t> longMp3 =
        Bytes(ReadFile(RenderScoreCached(ImportScore({124, 0, 1, 150, 9})).mp3));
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
    const fs::path wav = RenderScoreCached(ImportScore({120, 0, 1, 60, 4})).wav;
    const fs::path ogg = data_ / "whole.ogg";
    ASSERT_TRUE(Encode("oggenc -Q -q 3 -o '" + ogg.string() + "' '" + wav.string() + "'"));
    const fs::path folder = data_ / "folder.mp3";
    fs::create_directories(folder);
    struct Case {
        const char* what;
        std::function<fs::path()> make;
        ImportProblem problem;
        const char* detail;  // a piece of what the player is told
    };
    const std::vector<Case> cases = {
        {"a missing file", [&] { return data_ / "gone.mp3"; }, ImportProblem::NotFound, "there is no file"},
        {"a folder named .mp3", [&] { return folder; }, ImportProblem::NotAFile, "is a folder"},
        {"a file it may not read",
         [&] {
             const fs::path f = Put("locked.mp3", mp3);
             fs::permissions(f, fs::perms::none);
             return f;
         },
         // Root reads it all the same, and then finds the song good.
         geteuid() == 0 ? ImportProblem::None : ImportProblem::Unreadable,
         geteuid() == 0 ? "" : "cannot be read"},
        {"a text file named .mp3",
         [&] { return Put("in.mp3", Bytes("this is a shopping list, not a song\n")); },
         ImportProblem::NotAudio, "not a sound file"},
        {"random bytes", [&] { return Put("in.mp3", noise); }, ImportProblem::NotAudio, "not a sound file"},
        {"an ID3 tag over junk", [&] { return Put("in.mp3", tagThenJunk); }, ImportProblem::NotAudio,
         "not a sound file"},
        {"an MP3 with 300 KB zeroed in the middle",
         [&] { return Put("in.mp3", ZeroedMiddle(longMp3, 300000)); }, ImportProblem::Damaged,
         "breaks off at 1:"},
        {"an Ogg with its middle zeroed",
         [&] { return Put("in.ogg", ZeroedMiddle(Bytes(ReadFile(ogg)), fs::file_size(ogg) / 4)); },
         ImportProblem::Damaged, "breaks off at 0:"},
        {"silence", [&] { return Put("in.mp3", Mp3Of(std::vector<float>(44100 * 2 * 20, 0.f))); },
         ImportProblem::Silent, "is silent"},
        {"five seconds", [&] { return Put("in.mp3", Bytes(ReadFile(RenderScoreCached(ShortScore(5)).mp3))); },
         ImportProblem::TooShort, "lasts 5."},
        {"a song cut off after its first frames",
         [&] {
             return Put("in.mp3", {mp3.begin(), mp3.begin() + 6000});
         },
         ImportProblem::TooShort, "lasts"},
        {"over fifteen minutes", [&] { return Put("in.mp3", endless); }, ImportProblem::TooLong, "lasts 16:"},
        {"music without a beat", [&] { return Put("in.mp3", Mp3Of(Drifting(30, 8))); }, ImportProblem::NoBeat,
         "no steady beat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportRequest request;
        request.file = c.make();
        MySong song;
        const ImportOutcome outcome = GunSongImport::Import(request, song);
        EXPECT_EQ(outcome.problem, c.problem) << outcome.detail;
        EXPECT_NE(outcome.detail.find(c.detail), std::string::npos) << outcome.detail;
        if (c.problem == ImportProblem::None) {
            GunMySongs::Remove(song.id);
            fs::remove_all(GunMySongs::Folder());
            continue;
        }
        EXPECT_TRUE(GunMySongs::Songs().empty());
        EXPECT_FALSE(fs::exists(GunMySongs::Folder())) << "nothing is written for a refused file";
    }
}

TEST_F(SongImportTest, ARefusedImportOnTheCommandLineMakesNoDataDirectoryNoLockAndNoFiles) {
    const std::string importer = (BuildDir() / "bin/shooter-import").string();
    const fs::path dir = data_ / "profile";
    const fs::path text = Put("list.mp3", Bytes("not music\n"));
    fs::create_directories(data_ / "x.mp3");
    const fs::path out = data_ / "err.txt";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{importer, text.string(), "--data-dir", dir.string()},
          {importer, (data_ / "x.mp3").string(), "--data-dir", dir.string()},
          {importer, (data_ / "nothing.ogg").string(), "--data-dir", dir.string()},
          {importer, "--remove", "1000001", "--data-dir", dir.string()}}) {
        SCOPED_TRACE(args[1]);
        EXPECT_EQ(RunProgram(args, {.env = {}, .out = {}, .err = out}), 1);
        EXPECT_FALSE(fs::exists(dir)) << ReadFile(out);
        EXPECT_FALSE(ReadFile(out).empty()) << "the reason is given";
    }
    // Refused into a data directory that exists: its lock and its folder of songs stay unmade.
    fs::create_directories(dir);
    EXPECT_EQ(
        RunProgram({importer, text.string(), "--data-dir", dir.string()}, {.env = {}, .out = {}, .err = out}),
        1);
    EXPECT_TRUE(fs::is_empty(dir));
}

// Tags are outside input: whatever bytes they hold, the song gets a title it can show and store.
TEST_F(SongImportTest, TagsOfAnyBytesBecomeValidTrimmedTextAndNeverStopTheImport) {
    const std::vector<uint8_t> mp3 = Bytes(ReadFile(RenderScoreCached(ImportScore({128, 0, 1, 20, 7})).mp3));
    struct Case {
        const char* what;
        std::string title, artist;
        std::string wantTitle, wantArtist;
    };
    const std::vector<Case> cases = {
        {"Latin-1 bytes in a frame that says UTF-8", "Caf\xE9 del Mar", "Bj\xF6rk", "Caf\xEF\xBF\xBD del Mar",
         "Bj\xEF\xBF\xBDrk"},
        {"control characters and line breaks", "Line\x01One\nTwo\tThree", "  Spaced   Out  ",
         "LineOne Two Three", "Spaced Out"},
        {"an over-long title", std::string(400, 'a'), "\xC3\xA4" + std::string(300, 'b'),
         std::string(GunSongImport::kLongestTag, 'a'),
         "\xC3\xA4" + std::string(GunSongImport::kLongestTag - 2, 'b')},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportRequest request;
        request.file = Put("t" + std::to_string(n++) + ".mp3", Tagged(mp3, c.title, c.artist));
        request.difficulty = n;  // each at its own difficulty: the same recording, not a duplicate
        MySong song;
        const ImportOutcome outcome = GunSongImport::Import(request, song);
        ASSERT_EQ(outcome.problem, ImportProblem::None) << outcome.detail;
        EXPECT_EQ(song.title, c.wantTitle);
        EXPECT_EQ(song.artist, c.wantArtist);
    }
    // The list they were written to reads back whole.
    GunMySongs::Open(data_.path());
    ASSERT_EQ(GunMySongs::Songs().size(), cases.size());
    EXPECT_EQ(GunMySongs::Songs()[0].title, cases[0].wantTitle);
    EXPECT_EQ(engine::text::CleanLine("\xF0\x9F\x8E\xB5\xED\xA0\x80", 10),
              "\xF0\x9F\x8E\xB5\xEF\xBF\xBD\xEF\xBF\xBD")
        << "a surrogate written as UTF-8 is three bad bytes, and the cut falls between characters";
}

TEST_F(SongImportTest, TheSameRecordingAgainIsRefusedUnlessItReplacesTheSongKept) {
    const fs::path wav = RenderScoreCached(ImportScore({132, 0, 1, 24, 12})).wav;
    const fs::path first = data_ / "first.mp3", again = data_ / "again.ogg";
    ASSERT_TRUE(Encode("lame --quiet -V2 '" + wav.string() + "' '" + first.string() + "'"));
    ASSERT_TRUE(Encode("oggenc -Q -q 2 -o '" + again.string() + "' '" + wav.string() + "'"));
    ImportRequest request;
    request.file = first;
    MySong kept;
    ASSERT_EQ(GunSongImport::Import(request, kept).problem, ImportProblem::None);

    // Another file, another encoder: the same music all the same.
    request.file = again;
    request.known = GunSongImport::Known();
    MySong song;
    ImportOutcome outcome = GunSongImport::Import(request, song);
    EXPECT_EQ(outcome.problem, ImportProblem::Duplicate) << outcome.detail;
    EXPECT_EQ(outcome.duplicateOf, kept.id);
    EXPECT_EQ(GunMySongs::Songs().size(), 1u);

    request.replace = true;
    outcome = GunSongImport::Import(request, song);
    ASSERT_EQ(outcome.problem, ImportProblem::None) << outcome.detail;
    EXPECT_EQ(song.id, kept.id) << "in the kept song's place";
    ASSERT_EQ(GunMySongs::Songs().size(), 1u);
    EXPECT_EQ(GunMySongs::Songs()[0].format, "ogg");

    // Other music is not taken for it.
    request.file = RenderScoreCached(ImportScore({100, 0.3, 2, 26, 13})).mp3;
    request.known = GunSongImport::Known();
    request.replace = false;
    EXPECT_EQ(GunSongImport::Import(request, song).problem, ImportProblem::None);
    EXPECT_EQ(GunMySongs::Songs().size(), 2u);
}

// One small file per kind a player may own, each made here by Debian's own encoder from the same
// rendered song: each imports with its tags, its tempo, and an MP3 the game can play as long as it.
TEST_F(SongImportTest, EveryKindOfSoundFileImportsWithItsTagsAsAnMp3TheGamePlays) {
    const fs::path wav = RenderScoreCached(ImportScore({120, 0, 1, 20, 14})).wav;
    const std::string in = "'" + wav.string() + "'";
    auto at = [&](const char* name) { return "'" + (data_ / name).string() + "'"; };
    struct Case {
        const char* file;
        std::string command;
        const char* format;
        bool tagged;
    };
    const std::vector<Case> cases = {
        {"song.mp3", "lame --quiet -V4 --tt 'Kind Title' --ta 'Kind Artist' " + in + " " + at("song.mp3"),
         "mp3", true},
        {"free.mp3", "lame --quiet --freeformat -b 200 " + in + " " + at("free.mp3"), "mp3", false},
        {"song.ogg", "oggenc -Q -q 3 -t 'Kind Title' -a 'Kind Artist' -o " + at("song.ogg") + " " + in, "ogg",
         true},
        {"song.opus",
         "opusenc --quiet --title 'Kind Title' --artist 'Kind Artist' " + in + " " + at("song.opus"), "ogg",
         true},
        {"song.flac",
         "flac -s -f -T 'TITLE=Kind Title' -T 'ARTIST=Kind Artist' -o " + at("song.flac") + " " + in, "flac",
         true},
        {"song.wav", "cp " + in + " " + at("song.wav"), "wav", false},
        {"song.m4a",
         "ffmpeg -v quiet -nostdin -y -i " + in +
             " -c:a aac -b:a 128k -metadata 'title=Kind Title' -metadata "
             "'artist=Kind Artist' " +
             at("song.m4a"),
         "mov,mp4,m4a,3gp,3g2,mj2", true},
    };
    int difficulty = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(Encode(c.command)) << c.command;
        ImportRequest request;
        request.file = data_ / c.file;
        request.difficulty = difficulty++ % 4 + 1;
        request.known = {};  // each on its own: the duplicate rule is another test's
        PreparedSong prepared;
        const ImportOutcome outcome = GunSongImport::Prepare(request, prepared);
        ASSERT_EQ(outcome.problem, ImportProblem::None) << outcome.detail;
        EXPECT_EQ(prepared.song.format, c.format);
        EXPECT_EQ(prepared.song.title, c.tagged ? "Kind Title" : fs::path(c.file).stem().string());
        EXPECT_EQ(prepared.song.artist, c.tagged ? "Kind Artist" : "");
        EXPECT_NEAR(prepared.song.bpm, 120, 1.2);
        EXPECT_NEAR(prepared.song.duration, 20, 0.15);
        std::string why;
        const auto clip = engine::AudioClip::DecodeMp3(prepared.mp3, "kept", &why);
        ASSERT_TRUE(clip) << why;
        EXPECT_NEAR(clip->length(), 20, 0.15);
        EXPECT_NEAR(prepared.loudnessLufs, GunSongImport::kTargetLufs, 1.0);
    }
}

// A player's files come at any level: the tempo is the music's and the song plays at the game's
// loudness, whatever the level of the file.
TEST_F(SongImportTest, TempoAndLoudnessComeOutTheSameAtEveryLevelOfTheFile) {
    const fs::path wav = RenderScoreCached(ImportScore({104, 0.2, 1, 24, 15})).wav;
    for (const char* gain : {"-24", "-12", "0"}) {
        SCOPED_TRACE(gain);
        const fs::path flac = data_ / (std::string("level") + gain + ".flac");
        ASSERT_TRUE(Encode("sox -q '" + wav.string() + "' '" + flac.string() + "' gain -n " + gain));
        ImportRequest request;
        request.file = flac;
        PreparedSong prepared;
        ASSERT_EQ(GunSongImport::Prepare(request, prepared).problem, ImportProblem::None);
        EXPECT_NEAR(prepared.song.bpm, 104, 1.0);
        EXPECT_NEAR(prepared.loudnessLufs, GunSongImport::kTargetLufs, 1.0);
    }
}

// A quiet song whose peaks stand far above its body (a soft pad under sharp clicks) cannot be
// brought up by the game's gain alone: its sound is raised behind the limiter, and what the game
// plays is at the game's loudness with its true peaks under the ceiling.
TEST_F(SongImportTest, AQuietSongWithSharpPeaksIsBroughtUpBehindTheLimiter) {
    std::vector<float> pcm(static_cast<size_t>(30 * 44100) * 2);
    for (size_t i = 0; i < pcm.size() / 2; ++i) {
        const double t = static_cast<double>(i) / 44100;
        const double pad = 0.004 * std::sin(2 * M_PI * 220 * t) + 0.003 * std::sin(2 * M_PI * 330 * t);
        const double sinceClick = std::fmod(t, 0.5);
        const double click = sinceClick < 0.003 ? 0.5 * std::sin(2 * M_PI * 2000 * sinceClick) : 0;
        pcm[i * 2] = pcm[i * 2 + 1] = static_cast<float>(pad + click);
    }
    ImportRequest request;
    request.file = Put("clicks.wav", synth::EncodeWav(pcm, 2));
    request.plainBeat = true;  // the level is what this is about, not the beat
    PreparedSong prepared;
    const ImportOutcome outcome = GunSongImport::Prepare(request, prepared);
    ASSERT_EQ(outcome.problem, ImportProblem::None) << outcome.detail;
    EXPECT_TRUE(prepared.limited);
    EXPECT_NEAR(prepared.loudnessLufs, GunSongImport::kTargetLufs, 1.0);
    std::string why;
    const auto clip = engine::AudioClip::DecodeMp3(prepared.mp3, "kept", &why);
    ASSERT_TRUE(clip) << why;
    engine::analysis::LoudnessMeter meter;
    meter.Add(clip->data());
    EXPECT_LE(meter.truePeakDb() + prepared.song.gainDb, GunSongImport::kCeilingDb + 0.5f);
    EXPECT_NEAR(meter.lufs() + prepared.song.gainDb, GunSongImport::kTargetLufs, 1.0);
}

// The plain-beat map of a song without a beat means the same at each difficulty as any other map,
// has its holds, and keeps gold to the loudest part of the song.
TEST_F(SongImportTest, ASongWithoutABeatCanBeMappedOnItsEnergyPeaksWhenThePlayerAsks) {
    ImportRequest request;
    request.file = Put("drift.mp3", Mp3Of(Drifting(60, 8)));
    request.plainBeat = true;
    PreparedSong prepared;
    const ImportOutcome outcome = GunSongImport::Prepare(request, prepared);
    ASSERT_EQ(outcome.problem, ImportProblem::None) << outcome.detail;
    EXPECT_TRUE(CheckBeatMap(prepared.beatMap).empty());
    EXPECT_EQ(prepared.song.bpm, 0) << "kept as a song without a tempo";
    for (int d = 1; d <= 4; ++d) {
        SCOPED_TRACE(d);
        const auto rows = GunBeatMapMaker::Make(prepared.analysis, d, true);
        EXPECT_TRUE(CheckBeatMap(GunBeatMapMaker::ToJson(rows)).empty());
        const double perMinute = static_cast<double>(rows.size()) / (prepared.analysis.duration / 60);
        EXPECT_GE(perMinute, GunBeatMapMaker::Band(d).first);
        EXPECT_LE(perMinute, GunBeatMapMaker::Band(d).second);
        int gold = 0, holds = 0;
        for (const auto& r : rows) {
            gold += r.type == static_cast<int>(eBlockType::Gold) ? 1 : 0;
            holds += r.type == static_cast<int>(eBlockType::Long) ? 1 : 0;
        }
        EXPECT_GE(holds, 1);
        EXPECT_GE(gold, 1);
        EXPECT_LE(gold * 4, static_cast<int>(rows.size()))
            << "gold on the loudest part, not most of the song";
    }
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

    // What the game plays, the kept MP3 at the kept gain, is at the game's loudness and never
    // clips between samples.
    std::string error;
    const auto clip = engine::AudioClip::DecodeMp3(
        Bytes(ReadFile(GunMySongs::Folder() / (std::to_string(song.id) + ".mp3"))), "x", &error);
    ASSERT_TRUE(clip) << error;
    engine::analysis::LoudnessMeter meter;
    meter.Add(clip->data());
    EXPECT_NEAR(meter.lufs() + song.gainDb, GunSongImport::kTargetLufs, 1.0);
    EXPECT_LE(meter.truePeakDb() + song.gainDb, GunSongImport::kCeilingDb + 0.5f);
    EXPECT_NEAR(clip->length(), 24, 0.1);

    const std::string map = ReadFile(GunMySongs::Folder() / (std::to_string(song.id) + ".json"));
    EXPECT_TRUE(CheckBeatMap(map).empty());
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

// The tempo a player taps, not twice nor half of it, from slow to fast, straight and swung,
// sparse and busy (the whole sweep, and the real recordings, are bench/import's and
// bench/import_music's).
TEST(SongAnalysis, TheTempoIsTheOneAPlayerTapsNeitherDoubledNorHalved) {
    struct Case {
        double bpm, swing;
        int density;
    };
    for (const Case c : {Case{72, 0, 2}, Case{90, 0.3, 1}, Case{120, 0, 2}, Case{128, 0.33, 1},
                         Case{150, 0, 0}, Case{160, 0, 1}}) {
        SCOPED_TRACE(c.bpm);
        const synth::Song song =
            synth::Render(synth::ParseScore(ImportScore({c.bpm, c.swing, c.density, 30, 31})));
        std::string error;
        const auto clip = engine::AudioClip::DecodeMp3(synth::EncodeMp3(song.pcm), "x", &error);
        ASSERT_TRUE(clip) << error;
        const auto a = engine::analysis::Analyse(clip->data());
        EXPECT_NEAR(a.bpm, c.bpm, c.bpm * 0.02) << "qm " << a.qmBpm << ", aubio " << a.aubioBpm;
    }
}

}  // namespace
