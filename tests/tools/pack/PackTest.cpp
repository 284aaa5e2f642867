// shooter-pack as ./dev runs it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/crypto/Crypto.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/Harness.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The exit code of a finished tool run together with the text it wrote to stderr, which the tests
// search for the expected message.
struct Outcome {
    int code;
    std::string err;
};

// The program's path goes first and the arguments follow. The tool is a separate process, so its
// stderr travels through errFile, which is read back only after RunProgram has returned the exit
// code.
Outcome RunTool(const std::string& tool, const std::vector<std::string>& args, const fs::path& errFile) {
    std::vector<std::string> all{(testing_support::BuildDir() / "bin" / tool).string()};
    all.insert(all.end(), args.begin(), args.end());
    const int code = testing_support::RunProgram(all, {.err = errFile});
    return {code, ReadFile(errFile)};
}

// A real, short song: the pack tool decodes every song's audio.
const std::string& SongMp3() {
    // The static makes the render and the read happen once per test process; later calls hand out
    // the same string, so the reference stays good.
    static const std::string mp3 = ReadFile(testing_support::RenderScoreCached(testing_support::ShortScore(12)).mp3);
    return mp3;
}

// The id is pasted in without quotes, so it must be a number: Map("7") has rows with Index 1 and
// Index 7, which makes the maps differ from song to song. The second row is a long block that
// starts at 2 and ends at p, 3.
std::string Map(const std::string& id) {
    return "[{\"Index\":1,\"type\":1,\"time\":1.5,\"x\":0.5,\"p\":0},{\"Index\":" + id +
           ",\"type\":3,\"time\":2,\"x\":0.25,\"p\":3}]";
}

class PackTest : public testing_support::EngineTest {
protected:
    // Lays down inputs that pack without complaint. The table-driven tests call it again before
    // each case, which puts back the settings, the table and these songs and maps after the last
    // case spoiled one.
    void SetUp() override {
        EngineTest::SetUp();
        WriteFile(assets() / "settings.json", R"({"appVersion":"1.2.3","packageId":"t","contentServerUrl":"http://x"})");
        // Rows for songs 1 and 2 only. Song 7 gets audio and a map below but no row here, so the
        // tests can tell what is shipped from what stays on the server.
        WriteFile(assets() / "content/tables/songTable.txt", "id\tname\tconfigNote\n1\ta\t1\n2\tb\t2\n");
        for (std::string id : {"1008", "1", "2", "7"}) {
            WriteFile(assets() / "content/songs" / (id + ".mp3"), SongMp3());
            WriteFile(assets() / "content/notes" / (id + ".json"), Map(id));
        }
    }
    fs::path assets() const { return data_ / "assets"; }
    fs::path out() const { return data_ / "out"; }
    // The output folder is the same on each call, so a second Pack() in one test is a repack over
    // the first one's output.
    Outcome Pack() { return RunTool("shooter-pack", {"--assets", assets().string(), "--out", out().string()}, data_ / "err.txt"); }
    // Reads the packed settings, not those in assets, so it needs a Pack() that succeeded; without
    // that file the parse throws.
    std::string Key() { return nlohmann::json::parse(ReadFile(out() / "packaged/settings.json"))["contentCipherKey"]; }
};

TEST_F(PackTest, WritesBothTreesWithHashedNamesAndEncipheredTables) {
    auto r = Pack();
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string key = Key();
    ASSERT_EQ(key.size(), 8u);
    for (char c : key) EXPECT_TRUE(c >= 'a' && c <= 'z');
    const auto settings = nlohmann::json::parse(ReadFile(out() / "packaged/settings.json"));
    EXPECT_EQ(settings["contentServerUrl"], "http://x");

    // The 123 in the file names answers to appVersion 1.2.3 from SetUp, without its dots.
    const std::string list = ReadFile(out() / "packaged/allver_123.ver.txt");
    const std::string manifest = ReadFile(out() / "packaged/resources.ver.txt");
    // The list holds a hash of the whole manifest, so a change to any line of the manifest shows
    // up here too.
    EXPECT_NE(list.find("resources|" + engine::Sha1Base64(manifest) + "|6\n"), std::string::npos) << list;
    EXPECT_NE(list.find("config_123|"), std::string::npos);
    // For a song the bare id is hashed and the extension stays readable. Tables and beat maps
    // differ: there the full name, such as "7.json", is hashed and nothing is added after it.
    const std::string song7 = "Songs/" + engine::Md5Hex(std::string_view("7")) + ".mp3";
    const std::string song1 = "Songs/" + engine::Md5Hex(std::string_view("1")) + ".mp3";
    EXPECT_EQ(manifest.find(song7), std::string::npos) << "song 7 is not shipped";
    // A manifest line is name, hash and size. The closing newline is part of the search, so a
    // longer number that merely begins with the right size does not match.
    EXPECT_NE(manifest.find(song1 + "|" + engine::Sha1Base64(SongMp3()) + "|" + std::to_string(SongMp3().size()) + "\n"),
              std::string::npos);
    // Songs go out as they are: the stored bytes equal the MP3, while tables and beat maps are
    // enciphered.
    EXPECT_EQ(ReadFile(out() / "server/shooter/resources" / song7), SongMp3());
    EXPECT_NE(ReadFile(out() / "server/shooter/resources.ver.txt").find(song7), std::string::npos);

    const std::string table = ReadFile(out() / "packaged/config_123/Tables" / engine::Md5Hex(std::string_view("songTable.txt")));
    // The key has 8 letters and AES-128 wants 16 bytes, so the letters fill the first half and
    // zeros the rest. The same 16 bytes serve as key and as initialisation vector.
    std::array<uint8_t, 16> k{};
    std::copy(key.begin(), key.end(), k.begin());
    auto plain = engine::Aes128CbcDecrypt({reinterpret_cast<const uint8_t*>(table.data()), table.size()}, k, k);
    // Must be an ASSERT, as the next line dereferences the result.
    ASSERT_TRUE(plain);
    EXPECT_EQ(std::string(plain->begin(), plain->end()), "id\tname\tconfigNote\n1\ta\t1\n2\tb\t2\n");
    const std::string notes = ReadFile(out() / "server/shooter/resources/Notes" / engine::Md5Hex(std::string_view("7.json")));
    EXPECT_EQ(notes.size() % 16, 0u);
}

TEST_F(PackTest, RepackKeepsTheKeyAndTheVersionUntilContentChanges) {
    ASSERT_EQ(Pack().code, 0);
    const std::string key = Key();
    const std::string list = ReadFile(out() / "packaged/allver_123.ver.txt");
    ASSERT_EQ(Pack().code, 0);
    EXPECT_EQ(Key(), key);
    // The whole list is compared, so a repack of unchanged content may alter neither the version
    // nor a hash.
    EXPECT_EQ(ReadFile(out() / "packaged/allver_123.ver.txt"), list);
    // One letter differs from the table in SetUp: song 2 is now called c.
    WriteFile(assets() / "content/tables/songTable.txt", "id\tname\tconfigNote\n1\ta\t1\n2\tc\t2\n");
    ASSERT_EQ(Pack().code, 0);
    EXPECT_EQ(Key(), key);
    // Six characters take in the newline, so a version such as 20 would not pass for 2.
    EXPECT_EQ(ReadFile(out() / "packaged/allver_123.ver.txt").substr(0, 6), "Ver:2\n");
}

TEST_F(PackTest, BadInputFailsWithAMessageNamingIt) {
    struct Case {
        const char* what;
        // Run from the loop, not while the table is built, because the damage has to come after
        // SetUp has written the good files.
        std::function<void()> spoil;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"song without beat map", [&] { fs::remove(assets() / "content/notes/7.json"); }, "7.json"},
        {"score the synthesiser refuses", [&] { WriteFile(assets() / "content/songs/9.score", "tempo 120"); },
         "shooter-synth failed on"},
        {"beat map not JSON", [&] { WriteFile(assets() / "content/notes/2.json", "{oops"); }, "song 2: beat map"},
        {"settings without version", [&] { WriteFile(assets() / "settings.json", "{}"); }, "appVersion"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.spoil();
        auto r = Pack();
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// Bad content is refused with the file, the row and the field it is in, before anything ships.
TEST_F(PackTest, RefusesBadBeatMapsAndSongRowsNamingFileRowAndField) {
    // A good row at time 1, put in front where the second row is the one at fault; the time of 0.5
    // in the out-of-order case is wrong only because of it.
    const std::string row1 = R"({"Index":1,"type":1,"time":1,"x":0.5,"p":0})";
    struct Case {
        const char* what;
        std::string map;  // song 2's beat map; empty keeps the good one
        std::string table;
        std::string message;
    };
    // Rows of a table are counted with the header as row 1, so a line added after these three is
    // row 4. Beat maps have no header, and their first entry is row 1.
    const std::string goodTable = "id\tname\tconfigNote\n1\ta\t1\n2\tb\t2\n";
    const std::vector<Case> cases = {
        {"unknown type", "[" + row1 + R"(,{"Index":2,"type":"one","time":2,"x":0.5}])", goodTable,
         "2.json: row 2, field type: not a number"},
        {"type out of range", "[" + row1 + R"(,{"Index":2,"type":9,"time":2,"x":0.5}])", goodTable,
         "row 2, field type: 9 is not a block kind"},
        {"negative time", R"([{"Index":1,"type":1,"time":-5,"x":0.5}])", goodTable, "row 1, field time: -5 is before"},
        {"time out of order", "[" + row1 + R"(,{"Index":2,"type":1,"time":0.5,"x":0.5}])", goodTable,
         "row 2, field time: 0.5 comes before"},
        {"x off the road", R"([{"Index":1,"type":1,"time":1,"x":7}])", goodTable, "row 1, field x: 7 is off the road"},
        {"long block ending before it starts", R"([{"Index":1,"type":3,"time":4,"x":0.5,"p":3}])", goodTable,
         "row 1, field p: a long block ends (3) before it starts (4)"},
        {"long block without end", R"([{"Index":1,"type":3,"time":4,"x":0.5}])", goodTable, "row 1, field p: a long block needs"},
        {"empty map", "[]", goodTable, "the file: no rows"},
        {"entry number not whole", R"([{"Index":1.5,"type":1,"time":1,"x":0.5}])", goodTable,
         "row 1, field Index: not a whole number"},
        {"time beyond what the play can hold", R"([{"Index":1,"type":1,"time":1e300,"x":0.5}])", goodTable,
         "row 1, field time: not a finite number"},
        {"row naming no song", "", goodTable + "9\tz\t9\n", "songTable.txt: row 4, field id: song 9 has no audio"},
        {"row naming no beat map", "", "id\tname\tconfigNote\n1\ta\t1\n2\tb\tnone\n",
         "songTable.txt: row 3, field configNote: no beat map \"none\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (!c.map.empty()) WriteFile(assets() / "content/notes/2.json", c.map);
        WriteFile(assets() / "content/tables/songTable.txt", c.table);
        auto r = Pack();
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Checks that the refusal came before the manifest was written, not just that the tool
        // ended with an error.
        EXPECT_FALSE(fs::exists(out() / "packaged/resources.ver.txt")) << "nothing was packed";
    }
}

TEST_F(PackTest, AudioThatDoesNotDecodeIsRefused) {
    // The file is there and not empty, so it is the decoding that must fail and not the search for
    // the audio.
    WriteFile(assets() / "content/songs/2.mp3", std::string(4000, 'z'));
    auto r = Pack();
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("song 2: the audio does not decode"), std::string::npos) << r.err;
}

// What the importer makes passes the pack tool's checks, so a player's song can become a shipped
// one; and the pack tool makes the same kind of map from a ready MP3 when asked to.
TEST_F(PackTest, ImportedBeatMapsRoundTripThroughThePackCheck) {
    const auto song = testing_support::RenderScoreCached(testing_support::ImportScore({124, 0.2, 1, 24, 9}));
    // The importer gets a data directory of its own, apart from the assets, so nothing reaches the
    // pack tool except what the test copies over.
    auto imported = RunTool("shooter-import", {song.mp3.string(), "--data-dir", (data_ / "player").string(), "--difficulty", "3"},
                            data_ / "import.txt");
    ASSERT_EQ(imported.code, 0) << imported.err;
    const std::string map = ReadFile(data_ / "player/mysongs/1000001.json");
    // Audio and map are replaced together, so song 7 is packed with the map made for this very
    // MP3.
    WriteFile(assets() / "content/songs/7.mp3", ReadFile(song.mp3));
    WriteFile(assets() / "content/notes/7.json", map);
    auto r = Pack();
    ASSERT_EQ(r.code, 0) << r.err;

    std::array<uint8_t, 16> k{};
    // Read once, after the first good pack. The last deciphering below uses it again, which works
    // because a repack into the same folder keeps its key.
    const std::string key = Key();
    std::copy(key.begin(), key.end(), k.begin());
    // Reads the file anew at each call, so it shows the latest pack. A failed deciphering gives an
    // empty string, which fails the comparison instead of dereferencing nothing.
    auto deciphered = [&](const std::string& id) {
        const std::string stored = ReadFile(out() / "server/shooter/resources/Notes" / engine::Md5Hex(id + ".json"));
        auto plain = engine::Aes128CbcDecrypt({reinterpret_cast<const uint8_t*>(stored.data()), stored.size()}, k, k);
        return plain ? std::string(plain->begin(), plain->end()) : std::string();
    };
    // Byte for byte: the pack tool checks a map but does not rewrite it.
    EXPECT_EQ(deciphered("7"), map);

    // No beat map beside the MP3: refused, unless the pack tool is asked to make one.
    fs::remove(assets() / "content/notes/7.json");
    r = Pack();
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("--beatmap-from-audio"), std::string::npos) << r.err;
    // Pack() has a fixed argument list, so the extra flag needs a direct call.
    r = RunTool("shooter-pack", {"--assets", assets().string(), "--out", out().string(), "--beatmap-from-audio"},
                data_ / "err.txt");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string made = deciphered("7");
    const auto rows = nlohmann::json::parse(made);
    ASSERT_GT(rows.size(), 20u) << made;
    int stars = 0;
    // Each comparison adds 0 or 1, so this counts the rows of type 5.
    for (const auto& row : rows) stars += row["type"] == 5;
    EXPECT_EQ(stars, 3);
}

}  // namespace
