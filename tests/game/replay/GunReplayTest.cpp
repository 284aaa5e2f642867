// The replay file: a run written and read back is the same run; a damaged, cut, hostile or
// foreign file is refused with a reason and never crashes; a changed song or beat map is told
// apart; and the kept files: the best run per song, the last 20 others, a new best pushing the
// old one among them, an unreadable best left alone.
#include "game/replay/GunReplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "game/beatmap/NodeData.h"
#include "game/replay/GunReplayStore.h"
#include "tests/support/Harness.h"

using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

GunReplay MakeRun(int songId, int stars, int64_t gold, int64_t at = 1'700'000'000) {
    GunReplay r;
    r.songId = songId;
    r.songName = "Neon Drizzle";
    r.mapDigest = "digest";
    r.audioOffsetMs = -35;
    r.dragSensitivity = 1.3f;
    r.roadWidth = 2.8125f;
    r.recordedAt = at;
    r.finished = true;
    r.perfect = 50;
    r.good = 3;
    r.miss = 2;
    r.stars = stars;
    r.relives = 1;
    r.gold = gold;
    for (int i = 0; i < 600; ++i) r.samples.push_back({i / 60.f, std::sin(i / 30.f) * 2.f});
    // A relive rewinds: the samples after it start three seconds back.
    for (int i = 0; i < 300; ++i) r.samples.push_back({7.f + i / 60.f, -1.f});
    r.relivesAt = {600};
    return r;
}

void ExpectSame(const GunReplay& a, const GunReplay& b) {
    EXPECT_EQ(a.songId, b.songId);
    EXPECT_EQ(a.songName, b.songName);
    EXPECT_EQ(a.mapDigest, b.mapDigest);
    EXPECT_EQ(a.audioOffsetMs, b.audioOffsetMs);
    EXPECT_EQ(a.dragSensitivity, b.dragSensitivity);
    EXPECT_EQ(a.roadWidth, b.roadWidth);
    EXPECT_EQ(a.recordedAt, b.recordedAt);
    EXPECT_EQ(a.finished, b.finished);
    EXPECT_EQ(std::tie(a.perfect, a.good, a.miss, a.stars, a.relives, a.gold),
              std::tie(b.perfect, b.good, b.miss, b.stars, b.relives, b.gold));
    ASSERT_EQ(a.samples.size(), b.samples.size());
    for (size_t i = 0; i < a.samples.size(); ++i) {
        // Exactly: the watched play puts these very moments and aims on its track.
        EXPECT_EQ(a.samples[i].clock, b.samples[i].clock) << i;
        EXPECT_EQ(a.samples[i].aim, b.samples[i].aim) << i;
    }
    EXPECT_EQ(a.relivesAt, b.relivesAt);
}

class GunReplayTest : public testing_support::EngineTest {};

TEST_F(GunReplayTest, ARunWrittenAndReadBackIsTheSameRunBitForBit) {
    const GunReplay run = MakeRun(2, 3, 7100);
    std::string error;
    ASSERT_TRUE(run.Save(data_ / "run.shrp", &error)) << error;
    auto back = GunReplay::Load(data_ / "run.shrp", &error);
    ASSERT_TRUE(back) << error;
    ExpectSame(run, *back);
    EXPECT_FALSE(std::filesystem::exists(data_ / "run.shrp.tmp"));
}

// Whatever the bytes, Decode answers with a run or a reason; it never reads past them, never
// allocates what a header claims beyond what any song needs, and never hands the play times that
// go backwards or aims off the road.
TEST_F(GunReplayTest, DamagedCutHostileAndForeignFilesAreRefusedWithAReason) {
    const std::string good = MakeRun(2, 3, 7100).Encode();
    auto patched = [&](size_t at, std::function<void(char*)> change) {
        std::string b = good;
        change(b.data() + at);
        return b;
    };
    auto u32 = [](uint32_t v) {
        return [v](char* p) {
            for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        };
    };
    // Where the header's fields lie for this run (its name is 12 bytes, its digest 6): magic,
    // version, song, name, digest, offset, sensitivity, then the road's width at 46, the time,
    // finished at 58, five counts, gold, and the sample, relive and unpacked sizes from 90.
    const size_t name = 12, road = 46, finished = 58, samples = 90;
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    std::string backwards;
    {
        GunReplay r = MakeRun(2, 3, 7100);
        r.relivesAt.clear();  // the rewind at 600 is no longer a relive
        backwards = r.Encode();
    }
    std::string offRoad;
    {
        GunReplay r = MakeRun(2, 3, 7100);
        r.samples[10].aim = 1e9f;
        offRoad = r.Encode();
    }
    std::string nan;
    {
        GunReplay r = MakeRun(2, 3, 7100);
        r.samples[3].clock = std::nanf("");
        nan = r.Encode();
    }
    std::string lateRelive;
    {
        GunReplay r = MakeRun(2, 3, 7100);
        r.relivesAt = {5000};
        lateRelive = r.Encode();
    }
    for (const Case& c : {
             Case{"empty", "", "not a replay file"},
             Case{"another file", "PK\x03\x04 a zip archive", "not a replay file"},
             Case{"header only", good.substr(0, 30), "cut short"},
             Case{"cut in the samples", good.substr(0, good.size() - 20), "damaged or cut short"},
             Case{"another version", patched(4, u32(99)), "another version (99)"},
             Case{"a name longer than any", patched(name, u32(0xFFFFFFF0u)), "cut short"},
             Case{"billions of samples", patched(samples, u32(0xFFFFFFFFu)),
                  "more samples than any song has"},
             Case{"sizes that disagree", patched(samples + 8, u32(12)), "a damaged header"},
             Case{"a road of no width", patched(road, u32(0)), "a damaged header"},
             Case{"finished neither yes nor no", patched(finished, u32(7)), "a damaged header"},
             Case{"flipped packed bytes", patched(good.size() - 30, [](char* p) { p[0] ^= 0x5A; }),
                  "damaged or cut short"},
             Case{"time going back without a relive", backwards, "the samples go back in time"},
             Case{"an aim off the road", offRoad, "off the song or the road"},
             Case{"a time that is no number", nan, "off the song or the road"},
             Case{"a relive past the samples", lateRelive, "relives are out of order"},
         }) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(GunReplay::Decode(c.bytes, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(GunReplayTest, AChangedSongOrBeatMapIsToldApart) {
    std::vector<NodeData> map = {{0, eBlockType::Normal, 1.f, 0.5f, 0, 0},
                                 {1, eBlockType::Long, 2.f, 0.2f, 1.5f, 2.5f}};
    GunReplay run = MakeRun(2, 3, 7100);
    run.mapDigest = BeatMapDigest(map);
    const std::string name = run.songName;
    EXPECT_FALSE(WhyNotWatchable(run, &name, &map));
    struct Case {
        const char* what;
        std::function<void(std::vector<NodeData>&)> edit;
    };
    for (const Case& c : {Case{"a block moved in time", [](auto& m) { m[0].time += 0.01f; }},
                          Case{"a block moved across", [](auto& m) { m[1].posX = 0.3f; }},
                          Case{"a hold made longer", [](auto& m) { m[1].endTime = 3.f; }},
                          Case{"a block of another kind", [](auto& m) { m[0].type = eBlockType::Star; }},
                          Case{"a block removed", [](auto& m) { m.pop_back(); }}}) {
        SCOPED_TRACE(c.what);
        std::vector<NodeData> edited = map;
        c.edit(edited);
        const auto why = WhyNotWatchable(run, &name, &edited);
        ASSERT_TRUE(why);
        EXPECT_NE(why->find("beat map of song 2 changed"), std::string::npos) << *why;
    }
    const std::string renamed = "Neon Drizzle (remix)";
    EXPECT_NE(WhyNotWatchable(run, &renamed, &map).value_or("").find("changed since"), std::string::npos);
    EXPECT_NE(WhyNotWatchable(run, nullptr, &map).value_or("").find("no longer in the game"),
              std::string::npos);
}

TEST_F(GunReplayTest, TheBestRunOfEachSongIsKeptAndTheLastTwentyOthersRotate) {
    GunReplayStore::SetRoot(data_.path());
    ASSERT_TRUE(GunReplayStore::Keep(MakeRun(2, 1, 100, 10)));
    EXPECT_TRUE(GunReplayStore::HasBest(2));
    EXPECT_TRUE(GunReplayStore::Recent().empty());
    // Better: more stars, then more gold. The old best joins the recent runs.
    ASSERT_TRUE(GunReplayStore::Keep(MakeRun(2, 2, 50, 11)));
    EXPECT_EQ(GunReplayStore::Best(2)->stars, 2);
    ASSERT_EQ(GunReplayStore::Recent().size(), 1u);
    ASSERT_TRUE(GunReplayStore::Keep(MakeRun(2, 2, 40, 12)));  // worse: recent
    EXPECT_EQ(GunReplayStore::Best(2)->gold, 50);
    ASSERT_TRUE(GunReplayStore::Keep(MakeRun(5, 0, 0, 13)));  // another song's first: its best
    EXPECT_TRUE(GunReplayStore::HasBest(5));
    EXPECT_EQ(GunReplayStore::Newest(), GunReplayStore::BestFile(5));
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(GunReplayStore::Keep(MakeRun(2, 0, i, 100 + i)));
    const auto recent = GunReplayStore::Recent();
    ASSERT_EQ(recent.size(), GunReplayStore::kRecent);
    // Newest first, and the oldest went.
    EXPECT_EQ(GunReplay::Load(recent.front(), nullptr)->recordedAt, 129);
    EXPECT_EQ(GunReplay::Load(recent.back(), nullptr)->recordedAt, 110);
    EXPECT_EQ(GunReplayStore::Best(2)->gold, 50) << "the best is never rotated out";

    // A best that no longer reads is left as it is (it may be the only copy of a good run).
    WriteFile(GunReplayStore::BestFile(5), "damaged");
    ASSERT_TRUE(GunReplayStore::Keep(MakeRun(5, 3, 999, 200)));
    EXPECT_EQ(ReadFile(GunReplayStore::BestFile(5)), "damaged");
    EXPECT_EQ(GunReplay::Load(GunReplayStore::Recent().front(), nullptr)->gold, 999);
}

}  // namespace
