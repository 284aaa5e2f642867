// The beat map made from a song's audio, at every difficulty, on a rendered song with a quiet
// intro, verses, a loud chorus and a break of held notes.
#include <gtest/gtest.h>

#include <map>

#include "engine/audio/AudioClip.h"
#include "game/beatmap/BeatMapCheck.h"
#include "game/beatmap/eBlockType.h"
#include "game/song/GunBeatMapMaker.h"
#include "tests/support/AudioFixtures.h"

using namespace testing_support;

namespace {

const engine::analysis::Analysis& Song() {
    static const engine::analysis::Analysis a = [] {
        const std::string mp3 = ReadFile(RenderScoreCached(ImportScore({112, 0.2, 1, 48, 17})).mp3);
        std::string error;
        const auto clip = engine::AudioClip::DecodeMp3(
            {reinterpret_cast<const uint8_t*>(mp3.data()), mp3.size()}, "song", &error);
        return engine::analysis::Analyse(clip->data());
    }();
    return a;
}

int Type(const NodeTableData& r) {
    return r.type;
}

TEST(GunBeatMapMaker, EveryDifficultyMakesAPlayableMapOnTheMusic) {
    const auto& a = Song();
    ASSERT_TRUE(a.hasBeat());
    size_t previousCount = 0;
    for (int d = 1; d <= 4; ++d) {
        SCOPED_TRACE(d);
        const auto rows = GunBeatMapMaker::Make(a, d);
        EXPECT_TRUE(CheckBeatMap(GunBeatMapMaker::ToJson(rows)).empty());
        EXPECT_GE(rows.size(), previousCount) << "a harder map has at least as many blocks";
        previousCount = rows.size();
        const double perMinute = static_cast<double>(rows.size()) / (a.duration / 60);
        EXPECT_GE(perMinute, GunBeatMapMaker::Band(d).first);
        EXPECT_LE(perMinute, GunBeatMapMaker::Band(d).second);
        std::map<int, int> kinds;
        for (const auto& r : rows) kinds[Type(r)]++;
        EXPECT_EQ(kinds[static_cast<int>(eBlockType::Star)], 3);
        EXPECT_EQ(kinds[static_cast<int>(eBlockType::Key)], 1);
        EXPECT_GE(kinds[static_cast<int>(eBlockType::ChangeColor)], 1) << "sections change the colour";
        EXPECT_GE(kinds[static_cast<int>(eBlockType::Gold)], 2) << "a gold run";
        if (d >= 2) {
            EXPECT_GE(kinds[static_cast<int>(eBlockType::Long)], 1) << "the break's held notes";
        }
        EXPECT_NEAR(rows.back().time, a.duration - 1.5, 0.01) << "the last row ends the song";

        double goldFrom = 1e9, goldTo = -1;
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& r = rows[i];
            if (Type(r) == static_cast<int>(eBlockType::Gold)) {
                goldFrom = std::min<double>(goldFrom, r.time);
                goldTo = std::max<double>(goldTo, r.time);
            }
            if (i + 1 == rows.size()) break;
            // Every block but the closing one stands on an onset the analysis heard, or on the beat
            // grid where a passage has none.
            bool onMusic = false;
            for (const auto& o : a.onsets) onMusic |= std::abs(o.time - r.time) < 1e-3;
            for (size_t b = 0; b + 1 < a.beats.size(); ++b)
                for (int q = 0; q < 4; ++q)
                    onMusic |= std::abs(a.beats[b] + (a.beats[b + 1] - a.beats[b]) * q / 4 - r.time) < 2e-3;
            EXPECT_TRUE(onMusic) << "row " << r.Index << " at " << r.time;
            if (i == 0) continue;
            const auto& p = rows[i - 1];
            const double free = Type(p) == static_cast<int>(eBlockType::Long) ? p.p : p.time;
            EXPECT_GE(r.time - free, GunBeatMapMaker::MinGap(d) - 1e-3) << "row " << r.Index;
            // A move the mark can make: never more road than the difficulty allows in the time.
            EXPECT_LE(std::abs(r.x - p.x),
                      std::max(0.05, GunBeatMapMaker::MaxSweep(d) * (r.time - free)) + 2e-3)
                << "row " << r.Index;
        }
        // Gold is one run: no plain block of the song's loudest section sits inside it.
        for (const auto& r : rows) {
            if (r.time > goldFrom && r.time < goldTo) {
                EXPECT_NE(Type(r), static_cast<int>(eBlockType::Normal)) << "row " << r.Index;
            }
        }
    }
}

TEST(GunBeatMapMaker, LateralPositionsFollowTheTune) {
    const auto rows = GunBeatMapMaker::Make(Song(), 3);
    std::map<int, int> places;
    for (const auto& r : rows) places[static_cast<int>(std::lround(r.x * 10))]++;
    EXPECT_GE(places.size(), 5u) << "the blocks use the whole road, not two lanes";
}

}  // namespace
