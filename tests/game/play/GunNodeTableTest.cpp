// The beat-map loader over the resource facade: row conversion, the reused list and the song's
// speed, first from texts in the facade's cache, then from content packed by the pack tool and
// read back through file:// (a beat map our synthesiser made for a shipped song).
#include "game/play/GunNodeTable.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/platform/BuildSettings.h"
#include "game/data/GunGameData.h"
#include "game/resource/FileUtility.h"
#include "game/resource/GunResmgrNative.h"
#include "game/resource/GunResourceManager.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/Tables.h"

using testing_support::StepFrames;

namespace {

// What one load reported. The nodes pointer refers to the loader's reused list, so a later load
// changes what an earlier answer points to; it is null when the load failed, and error then says
// why.
struct Answer {
    int calls = 0;
    std::vector<NodeData>* nodes = nullptr;
    std::string error;
};

// Loads run against the main scene and the shipped tables, because the loader takes the speed from
// the song table and reports a missing song in a window on the scene's canvas.
class NodeTableTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(testing_support::LoadMainScene());
        testing_support::LoadShippedTables();
    }
    static void PutNotes(const std::string& name, const std::string& json) {
        // The text is stored under the same key the loader looks up, so a load of this name is
        // answered from the cache and needs no file.
        GunResourceManager::Instance()
            ->loadedTexts[GunResourceManager::StoredName("Notes/" + name + ".json")] = json;
    }
    Answer Load(const std::string& config) {
        Answer a;
        GunNodeTable::Instance()->GetNodeData(config,
                                              [&a](std::vector<NodeData>* nodes, const std::string& error) {
                                                  ++a.calls;
                                                  a.nodes = nodes;
                                                  a.error = error;
                                              });
        // The callback writes into the local answer, so it has to arrive before this method
        // returns.
        testing_support::StepUntilReal([&] { return a.calls > 0; }, 30);
        // Two further frames give a repeated callback the chance to show up, which is what makes a
        // count of exactly 1 meaningful.
        StepFrames(2);
        return a;
    }
};

TEST_F(NodeTableTest, RowsBecomeEntriesLongOnesJudgedAtTheMiddleOfTheirHold) {
    // The rows cover a normal entry with a stray p, a long one whose p is the end of its hold, and
    // one with no p at all. The hold from 10 to 12 gets the time (10 + 12) / 2 = 11.
    PutNotes("77", R"([{"Index":1,"type":1,"time":2.5,"x":0.25,"p":9},
                       {"Index":2,"type":3,"time":10,"x":0.75,"p":12},
                       {"Index":3,"type":4,"time":13,"x":0.5}])");
    const Answer a = Load("77");
    ASSERT_EQ(a.calls, 1);
    ASSERT_NE(a.nodes, nullptr);
    EXPECT_EQ(a.error, "");
    ASSERT_EQ(a.nodes->size(), 3u);
    const NodeData& normal = (*a.nodes)[0];
    EXPECT_EQ(normal.type, eBlockType::Normal);
    EXPECT_FLOAT_EQ(normal.time, 2.5f);
    EXPECT_FLOAT_EQ(normal.posX, 0.25f);
    EXPECT_FLOAT_EQ(normal.startTime, 0) << "p is ignored off long rows";
    EXPECT_FLOAT_EQ(normal.endTime, 0);
    const NodeData& hold = (*a.nodes)[1];
    EXPECT_EQ(hold.type, eBlockType::Long);
    EXPECT_FLOAT_EQ(hold.startTime, 10);
    EXPECT_FLOAT_EQ(hold.endTime, 12);
    EXPECT_FLOAT_EQ(hold.time, 11);
    EXPECT_EQ((*a.nodes)[2].index, 3);
    EXPECT_EQ((*a.nodes)[2].type, eBlockType::ChangeColor);
}

TEST_F(NodeTableTest, TheSameListIsRefilledAndTheSongsSpeedTaken) {
    EXPECT_FLOAT_EQ(GunNodeTable::Instance()->speed, 3) << "before any load";
    PutNotes("1", R"([{"Index":1,"type":1,"time":1,"x":0.5},{"Index":2,"type":1,"time":2,"x":0.5}])");
    PutNotes("2", R"([{"Index":9,"type":6,"time":4,"x":0.1}])");
    // The speed follows the last played song's id, not the name of the notes: notes "1" are loaded
    // with song 3 chosen and take song 3's speed. The id must therefore be set before the load.
    GunGameData::LastSongPlayId(3);  // 7.0 in the shipped table
    const Answer a = Load("1");
    EXPECT_FLOAT_EQ(GunNodeTable::Instance()->speed, 7);
    ASSERT_EQ(a.nodes->size(), 2u);
    GunGameData::LastSongPlayId(10);  // 9.0
    const Answer b = Load("2.json");  // with and without the ending: the same file rule
    EXPECT_EQ(b.nodes, a.nodes) << "one list object, reused";
    ASSERT_EQ(b.nodes->size(), 1u) << "nothing of the first song survives";
    EXPECT_EQ((*b.nodes)[0].index, 9);
    EXPECT_FLOAT_EQ(GunNodeTable::Instance()->speed, 9);
}

TEST_F(NodeTableTest, AFileThatIsNoListOfRowsAnswersWithNothing) {
    // This is valid JSON, but an object and not an array. The caller still gets its one callback,
    // with a null list and an error text.
    PutNotes("5", R"({"Index":1})");
    const Answer a = Load("5");
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.nodes, nullptr);
    EXPECT_NE(a.error, "");
}

TEST_F(NodeTableTest, ASynthesisedBeatMapPackedAndEncipheredLoadsRowForRow) {
    // The rendered song supplies both the pack tool's input and, further down, the rows that the
    // loaded entries are compared with.
    const auto song = testing_support::RenderScoreCached(testing_support::SongScore(1008));
    const auto assets = data_ / "assets";
    const auto out = data_ / "out";
    testing_support::WriteFile(assets / "settings.json", R"({"appVersion":"1.0.0","packageId":"t"})");
    // The shipped table's header and tutorial row: the pack tool wants the audio of every row.
    const std::string table =
        testing_support::ReadFile(testing_support::SourceDir() / "assets/content/tables/songTable.txt");
    const size_t header = table.find('\n'), guide = table.find("\n1008\t");
    ASSERT_NE(guide, std::string::npos);
    // The first piece is the header with its line break. The second starts after the break at
    // guide and runs through the row's own break: with guide at 100 and the next break at 140 it
    // takes 40 characters, 101 to 140.
    testing_support::WriteFile(assets / "content/tables/songTable.txt",
                               table.substr(0, header + 1) + table.substr(guide + 1, table.find('\n', guide + 1) - guide));
    testing_support::WriteFile(assets / "content/notes/1008.json", testing_support::ReadFile(song.notes));
    testing_support::WriteFile(assets / "content/songs/1008.mp3", testing_support::ReadFile(song.mp3));
    ASSERT_EQ(testing_support::RunProgram({(testing_support::BuildDir() / "bin/shooter-pack").string(),
                                           "--assets", assets.string(), "--out", out.string()}),
              0);
    // The settings and both roots are switched to the packed output and the test's own data
    // directory before the native manager is reset and initialised, so that initialisation works
    // on this content.
    engine::BuildSettings::SetCurrent(engine::BuildSettings::Load(out / "packaged/settings.json"));
    FileUtility::SetStreamingAssetsRoot(out / "packaged");
    FileUtility::SetPersistentRoot(data_ / "data");
    GunResmgrNative::ResetForTests();
    bool init = false, config = false;
    GunResourceManager::Instance()->BeginInit([&] { init = true; });
    ASSERT_TRUE(testing_support::StepUntilReal([&] { return init; }));
    // The configuration is loaded only once initialisation has reported back, and the notes only
    // once the configuration is in.
    GunResourceManager::Instance()->LoadAllConfig([&] { config = true; });
    ASSERT_TRUE(testing_support::StepUntilReal([&] { return config; }));

    GunGameData::LastSongPlayId(1008);
    const Answer a = Load("1008");
    ASSERT_NE(a.nodes, nullptr) << a.error;
    const auto rows = nlohmann::json::parse(testing_support::ReadFile(song.notes));
    ASSERT_EQ(a.nodes->size(), rows.size());
    int longs = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        const NodeData& e = (*a.nodes)[i];
        EXPECT_EQ(e.index, r["Index"].get<int>());
        // The numbers in the notes are the enum's own values, so the type can be compared by a
        // plain cast.
        EXPECT_EQ(static_cast<int>(e.type), r["type"].get<int>());
        if (e.type == eBlockType::Long) {
            // Counting the long rows proves that the branch for holds was really exercised;
            // without one, the midpoint check would pass unnoticed.
            ++longs;
            EXPECT_FLOAT_EQ(e.time, (r["time"].get<float>() + r["p"].get<float>()) * 0.5f);
        } else {
            EXPECT_FLOAT_EQ(e.time, r["time"].get<float>());
        }
    }
    EXPECT_GT(longs, 0) << "the tutorial song holds notes";
    EXPECT_FLOAT_EQ(GunNodeTable::Instance()->speed, 6);

    // No notes were packed under this name. The failure arrives through the same single callback
    // as a success, and a window tells the player as well.
    const Answer missing = Load("404");
    EXPECT_EQ(missing.calls, 1);
    EXPECT_EQ(missing.nodes, nullptr);
    EXPECT_NE(missing.error, "");
    EXPECT_NE(engine::GameObject::Find("Canvas_High/GunTipWindow"), nullptr)
        << "the player is told the song is not ready";
    // The native manager is reset again so that its state from the packed content does not reach
    // the next test.
    GunResmgrNative::ResetForTests();
}

}  // namespace
