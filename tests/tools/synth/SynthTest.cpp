/*
 * Checks the synthesiser from score text to finished files. The parameterised test takes each
 * table row through ParseScore, Render and BuildBeatMap and compares the beat map with the music
 * it was built from. The plain tests cover map density, the wording of parse errors and the
 * rendered sound effects. The last one runs the shooter-synth program from the build directory
 * through a shell, then decodes its MP3 and parses its JSON, so that binary must be built first.
 */
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <map>

#include "engine/audio/AudioClip.h"
#include "tests/support/AudioFixtures.h"
#include "tools/synth/Effects.h"

using namespace testing_support;

namespace {

struct SongRow {
    int id, difficulty;
    double bpm, length;
};

// The song table's rows the scores must agree with.
const SongRow kSongs[] = {{1008, 0, 192, 15}, {1, 1, 100, 70},  {2, 1, 110, 75},   {3, 2, 120, 80},
                          {4, 2, 124, 90},    {5, 2, 128, 95},  {6, 3, 132, 100},  {7, 2, 136, 105},
                          {8, 3, 140, 110},   {9, 3, 145, 120}, {10, 4, 150, 130}, {11, 3, 160, 140},
                          {12, 4, 170, 150}};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter,
// so it has to stay in the same namespace as SongRow.
void PrintTo(const SongRow& r, std::ostream* os) {
    *os << "song " << r.id;
}

class SongScores : public ::testing::TestWithParam<SongRow> {};

}  // namespace

TEST_P(SongScores, BeatMapFitsTheMusicAndUsesEveryBlockKind) {
    const SongRow row = GetParam();
    const synth::Score score = synth::ParseScore(SongScore(row.id));
    EXPECT_EQ(score.bpm, row.bpm);
    EXPECT_EQ(score.length, row.length);
    EXPECT_EQ(score.difficulty, row.difficulty);

    const synth::Song song = synth::Render(score);
    // Samples are interleaved stereo at 44100 Hz, hence the factor of two: the 70-second song 1
    // must hold 70 * 44100 * 2 = 6174000 values.
    EXPECT_EQ(song.pcm.size(), static_cast<size_t>(row.length * 44100) * 2);
    const auto rows = synth::BuildBeatMap(score, song);
    // An assertion rather than an expectation, because rows.back() below is undefined on an empty
    // map.
    ASSERT_GT(rows.size(), 5u);

    std::map<int, int> kinds;
    // Starting below zero lets the first row sit at time 0 while the comparison stays strict, so
    // two rows can never share a time.
    double previous = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        kinds[r.type]++;
        EXPECT_EQ(r.Index, static_cast<int>(i) + 1);
        EXPECT_GT(r.time, previous) << "rows in ascending time, row " << r.Index;
        EXPECT_GE(r.x, 0.0);
        EXPECT_LE(r.x, 1.0);
        // For a hold, p is its end time. The assertion on i + 1 guards the read of the next row
        // and also means that a hold cannot be the closing row.
        if (r.type == synth::kLong) {
            EXPECT_GT(r.p, r.time) << "a hold ends after it starts, row " << r.Index;
            ASSERT_LT(i + 1, rows.size());
            EXPECT_LT(r.p, rows[i + 1].time) << "nothing arrives while a hold runs, row " << r.Index;
        }
        previous = r.time;
        // The closing row is counted and range-checked above, but it marks the end of the song and
        // need not fall on a note or a kick.
        if (i + 1 == rows.size()) break;
        // Every row but the closing one stands on a note of the lead or a kick of the drums.
        bool onMusic = false;
        // Times count as equal within one millisecond, which absorbs rounding between the map and
        // the music.
        for (auto& n : song.lead) onMusic |= std::abs(n.time - r.time) < 1e-3;
        for (double k : song.kicks) onMusic |= std::abs(k - r.time) < 1e-3;
        EXPECT_TRUE(onMusic) << "row " << r.Index << " at " << r.time;
    }
    // For the 70-second song 1 the closing row belongs at 68.5 s.
    EXPECT_NEAR(rows.back().time, row.length - 1.5, 1e-6) << "the last row marks the end of the song";
    EXPECT_EQ(kinds[synth::kStar], 3);
    EXPECT_EQ(kinds[synth::kKey], 1);
    EXPECT_GE(kinds[synth::kChangeColor], 1);
    EXPECT_GE(kinds[synth::kLong], 1);
    // The 15-second song 1008 is exempt from the gold minimum.
    if (row.id != 1008) {
        EXPECT_GE(kinds[synth::kGold], 3) << "a gold run";
    }
    // The scene colour changes on the first row of every section after the opening one.
    int changes = 0;
    for (size_t s = 1; s < song.sections.size(); ++s) {
        // Finds the first row inside the half-open range [start, end) of the section and stops
        // there. The closing row is left out, so a section holding nothing else expects no colour
        // change.
        for (size_t i = 0; i + 1 < rows.size(); ++i) {
            if (rows[i].time < song.sections[s].start || rows[i].time >= song.sections[s].end) continue;
            // If the opening section has no rows, the first row of the whole map falls in a later
            // section. Play starts there, so no change is expected or counted.
            const bool opensPlay = i == 0;
            if (!opensPlay) {
                EXPECT_EQ(rows[i].type, synth::kChangeColor)
                    << "section " << s << " at " << song.sections[s].start;
                ++changes;
            }
            break;
        }
    }
    // Together with the check in the loop, equal totals prove that no colour change happens
    // anywhere except at those section starts.
    EXPECT_EQ(kinds[synth::kChangeColor], changes);
}

// The id becomes part of the test name, such as song1008, so ids in the table must be unique.
INSTANTIATE_TEST_SUITE_P(SynthTest, SongScores, ::testing::ValuesIn(kSongs),
                         [](const auto& info) { return "song" + std::to_string(info.param.id); });

TEST(SynthTest, MapDensityFollowsDifficulty) {
    // Rows per second of the same music at each difficulty: strictly more as it rises.
    std::string base = SongScore(6);
    // Starting from zero also requires at least one row at difficulty 0.
    double last = 0;
    for (int difficulty = 0; difficulty <= 4; ++difficulty) {
        synth::Score score = synth::ParseScore(base);
        // Both overrides go onto a freshly parsed score before rendering. With the length fixed at
        // 40 s, a higher density simply means more rows.
        score.difficulty = difficulty;
        score.length = 40;
        const synth::Song song = synth::Render(score);
        const double density = static_cast<double>(synth::BuildBeatMap(score, song).size()) / score.length;
        EXPECT_GT(density, last) << "difficulty " << difficulty;
        last = density;
    }
}

TEST(SynthTest, ScoreMistakesNameTheLine) {
    // Each message only has to contain the given text, so wording around it may change. In the
    // second case the pattern x-x has three steps, which is not a multiple of 16.
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"bpm fast\nsection a 1", "line 1"},
        {"bpm 120\nlead x x-x\nsection a 1", "line 2: lead pattern x must be a multiple of 16"},
        {"key H minor\nsection a 1", "unknown key note H"},
        {"section a 4 lead=missing", "no lead named missing"},
        {"section a 4 chords=1,9", "chord degrees are 1..7"},
        {"bpm 120", "at least one section"},
        {"tempo 120\nsection a 1", "unknown statement tempo"},
    };
    for (auto& c : cases) {
        try {
            synth::ParseScore(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // The sharp in F# must survive while the later # starts a comment. F# lies six semitones above
    // C, so the root is 48 + 6 = 54.
    EXPECT_EQ(synth::ParseScore("key F# minor # a comment\nsection a 1").root, 48 + 6);
}

TEST(SynthTest, EveryEffectIsAShortAudibleSound) {
    const auto effects = synth::RenderEffects({"6006_handgun1", "6010_rifle"});
    // The map holds pointers into effects, so that vector must stay alive and unchanged while the
    // map is used.
    std::map<std::string, const synth::EffectSound*> byPath;
    for (auto& e : effects) byPath[e.path] = &e;
    std::vector<std::string> expected;
    for (auto& n : synth::EffectNames()) expected.push_back("soundeff/" + n + ".wav");
    for (const char* skin : {"6006_handgun1", "6010_rifle"}) {
        expected.push_back(std::string("gunSound/") + skin + ".wav");
        expected.push_back(std::string("gunDraw/") + skin + ".wav");
    }
    // Equal counts plus the lookups below mean that a missing path and an unexpected extra one
    // both fail.
    EXPECT_EQ(byPath.size(), expected.size());
    for (auto& path : expected) {
        // Must come before byPath[path], which would insert a null pointer for a missing path and
        // then dereference it.
        ASSERT_TRUE(byPath.count(path)) << path;
        const auto& pcm = byPath[path]->pcm;
        // Two values make one stereo frame, so 44100 values last 0.5 s.
        const double seconds = pcm.size() / 2 / 44100.0;
        EXPECT_GT(seconds, 0.05) << path;
        EXPECT_LT(seconds, 2.5) << path;
        float peak = 0;
        for (float v : pcm) peak = std::max(peak, std::abs(v));
        EXPECT_GT(peak, 0.05f) << path << " is silent";
        EXPECT_LE(peak, 1.0f) << path;
    }
    // Two skins do not share one sound.
    EXPECT_NE(byPath["gunSound/6006_handgun1.wav"]->pcm, byPath["gunSound/6010_rifle.wav"]->pcm);
}

TEST(SynthTest, CommandLineRendersASongTheGameCanDecodeAndLoad) {
    TempDir out;
    WriteFile(out / "song.score", ShortScore(6));
    const std::string bin = (BuildDir() / "bin/shooter-synth").string();
    const std::string cmd = bin + " --score " + (out / "song.score").string() + " --mp3 " +
                            (out / "s.mp3").string() + " --notes " + (out / "s.json").string() + " --wav " +
                            (out / "s.wav").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::string bytes = ReadFile(out / "s.mp3");
    std::string error;
    auto clip =
        engine::AudioClip::DecodeMp3(std::vector<uint8_t>(bytes.begin(), bytes.end()), "s.mp3", &error);
    ASSERT_TRUE(clip) << error;
    // The tolerance is a little over one MP3 frame, which at 44.1 kHz is 1152 samples or about
    // 0.026 s.
    EXPECT_NEAR(clip->length(), 6.0, 0.03);
    // About 160 kbps.
    EXPECT_NEAR(static_cast<double>(bytes.size()) * 8 / 6.0 / 1000, 160, 12);

    const auto map = nlohmann::json::parse(ReadFile(out / "s.json"));
    ASSERT_TRUE(map.is_array());
    for (auto& r : map) {
        for (const char* key : {"Index", "type", "time", "x", "p"}) EXPECT_TRUE(r.contains(key)) << key;
        EXPECT_TRUE(r["Index"].is_number_integer());
        EXPECT_TRUE(r["type"].is_number_integer());
    }

    ASSERT_EQ(
        std::system((bin + " --effects " + (out / "fx").string() + " --gun-skins 7001_x,7002_y").c_str()), 0);
    // 6006_handgun1 is not among the skins passed above, so the program has to add its sound by
    // itself.
    for (const char* f : {"soundeff/tap_btn.wav", "soundeff/_inGameDiamond.wav", "gunSound/6006_handgun1.wav",
                          "gunSound/7001_x.wav", "gunDraw/7002_y.wav"})
        EXPECT_TRUE(std::filesystem::exists(out / "fx" / f)) << f;

    // A score file that does not exist must give a nonzero exit status. The expected error text is
    // discarded to keep the test output readable.
    EXPECT_NE(
        std::system(
            (bin + " --score " + (out / "none.score").string() + " --mp3 a --notes b 2>/dev/null").c_str()),
        0);
}
