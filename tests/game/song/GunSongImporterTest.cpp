// Files dropped on the game, imported by the game itself: one after another on a worker, the
// outcome told by a tip and the "My songs" header, a new song announced to the list, and a song
// without a beat mapped on its loudest moments once the player asks.
#include "game/song/GunMySongs.h"
#include "game/song/GunMySongsHeader.h"
#include "game/song/GunSongImporter.h"
#include "game/table/GunSongTable.h"
#include "tests/game/song/SongListFixture.h"
#include "tests/support/AudioFixtures.h"

using namespace testing_support;
using namespace song_test;

namespace {

class SongImporterTest : public SongListTest {
protected:
    void SetUp() override {
        SongListTest::SetUp();
        PutTable("songTable", std::string(kSongHeader) + SongRow(1, 0, 0));
        GunMySongs::Open(data_.path());
        changed_ =
            engine::Messages::Subscribe("MySongsChanged", [this](const engine::Message&) { ++changes_; });
    }
    void TearDown() override {
        GunSongImporter::Reset();
        SongListTest::TearDown();
    }
    // Waits (in real time: the work is on another thread) until nothing is being imported.
    static bool Settled() {
        return StepUntilReal(
            [] {
                const auto st = GunSongImporter::Current();
                return !st.busy && st.queued == 0 && !st.lastKey.empty();
            },
            120);
    }
    engine::Subscription changed_;
    int changes_ = 0;
};

TEST_F(SongImporterTest, DroppedFilesAreImportedInTurnAndTheOutcomeShown) {
    const auto good = RenderScoreCached(ImportScore({116, 0, 1, 20, 3})).mp3;
    const auto bad = data_ / "notes.mp3";
    WriteFile(bad, "not music at all");
    GunSongImporter::Enqueue(bad);
    GunSongImporter::Enqueue(good);
    EXPECT_TRUE(GunSongImporter::Current().busy);
    EXPECT_EQ(GunSongImporter::Current().queued, 1);
    EXPECT_NE(GunMySongsHeader::StatusText().find("Importing notes.mp3"), std::string::npos);
    // A tip stays up a second: each is looked at as its import ends.
    ASSERT_TRUE(StepUntilReal([] { return GunSongImporter::Current().lastKey == "Import not audio"; }));
    EXPECT_EQ(Tips(), (std::vector<std::string>{Text("Import not audio")}));
    ASSERT_TRUE(StepUntilReal([] { return GunSongImporter::Current().lastKey == "Song added"; }, 120));
    EXPECT_EQ(Tips().back(), Text("Song added"));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(GunMySongs::Songs().size(), 1u);
    EXPECT_EQ(GunMySongs::Songs()[0].difficulty, GunSongImporter::kDifficulty);
    EXPECT_EQ(changes_, 1) << "the list hears of the new song once";
    EXPECT_NE(GunSongTable::Instance()->GetDataBySongId(GunMySongs::kFirstId), nullptr) << "published";
    EXPECT_EQ(GunMySongsHeader::StatusText(), Text("My songs hint"));
}

TEST_F(SongImporterTest, ASongWithoutABeatIsOfferedAPlainBeatMap) {
    // Held tones at odd moments: music, but no pulse to build on.
    std::vector<float> pcm(44100 * 2 * 24, 0.f);
    for (double t : {0.5, 2.9, 4.1, 7.7, 8.6, 12.3, 13.1, 16.9, 18.2, 20.0}) {
        for (int i = 0; i < 44100; ++i) {
            const double x = i / 44100.0;
            const float v =
                static_cast<float>(0.3 * std::sin(M_PI * x) * std::sin(2 * M_PI * (220 + 40 * t) * x));
            pcm[(static_cast<size_t>(t * 44100) + i) * 2] += v;
            pcm[(static_cast<size_t>(t * 44100) + i) * 2 + 1] += v;
        }
    }
    const auto file = data_ / "drift.mp3";
    const auto mp3 = synth::EncodeMp3(pcm);
    WriteFile(file, std::string(mp3.begin(), mp3.end()));
    GunSongImporter::Enqueue(file);
    ASSERT_TRUE(Settled());
    auto st = GunSongImporter::Current();
    EXPECT_EQ(st.lastKey, "Import no beat");
    EXPECT_TRUE(st.offerPlainBeat);
    EXPECT_EQ(GunMySongsHeader::StatusText(), Text("Import no beat") + " (drift.mp3)");
    EXPECT_TRUE(GunMySongs::Songs().empty());

    GunSongImporter::AcceptPlainBeat();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(GunSongImporter::Current().lastKey, "Song added");
    ASSERT_EQ(GunMySongs::Songs().size(), 1u);
    EXPECT_EQ(GunMySongs::Songs()[0].bpm, 0);
}

// The same file dropped twice: the second is held for the player to choose, never kept beside the
// first; the header's Replace puts it in the first one's place, under the same id.
TEST_F(SongImporterTest, TheSameSongDroppedAgainIsOfferedToReplaceTheOneKept) {
    const auto song = RenderScoreCached(ImportScore({118, 0, 1, 20, 8})).mp3;
    GunSongImporter::Enqueue(song);
    GunSongImporter::Enqueue(song);
    ASSERT_TRUE(StepUntilReal([] { return GunSongImporter::Current().lastKey == "Import duplicate"; }, 120));
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(GunSongImporter::Current().offerReplace);
    EXPECT_FALSE(GunSongImporter::Current().offerPlainBeat);
    EXPECT_EQ(Tips().back(), Text("Import duplicate"));
    ASSERT_EQ(GunMySongs::Songs().size(), 1u);
    EXPECT_EQ(changes_, 1);

    GunSongImporter::AcceptReplace();
    ASSERT_TRUE(StepUntilReal([] { return GunSongImporter::Current().lastKey == "Song added"; }, 120));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(GunMySongs::Songs().size(), 1u);
    EXPECT_EQ(GunMySongs::Songs()[0].id, GunMySongs::kFirstId);
    EXPECT_FALSE(GunSongImporter::Current().offerReplace);
    EXPECT_EQ(changes_, 2) << "the list hears of the replaced song";
}

}  // namespace
