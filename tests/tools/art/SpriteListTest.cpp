// Sprite lists, packing, the PNG writer and the generator run on a list of its own.
#include <cstdlib>
#include <random>

#include "tests/tools/art/ArtTestSupport.h"
#include "tools/art/Atlas.h"
#include "tools/art/Shapes.h"
#include "tools/art/SpriteList.h"

using namespace art_test;
using testing_support::BuildDir;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Follows a text list of sprites to a finished atlas: families in braces expand into named
// recipes, recipes are packed with gutters, pixels are written as PNG, and the built tool does the
// whole run at the end. Names flattens a parsed list in its own order, so one comparison covers
// which sprites came out, how many and in what sequence. Tests that need tables write them into a
// temporary directory and hand that directory to the parser or the tool, so the game's own tables
// play no part. Random sizes and pixels come from generators with fixed seeds, so a failure
// repeats.
std::vector<std::string> Names(const art::SpriteList& l) {
    std::vector<std::string> n;
    for (auto& s : l.sprites) n.push_back(s.name);
    return n;
}

TEST(SpriteList, FamiliesComeFromTableColumnsWithRowSettings) {
    TempDir dir;
    // This table ends its lines with CR LF and the next one with LF alone. The colour is the last
    // column, so a carriage return left on it would turn "2" into "2\r" and fail the accent check
    // below.
    WriteFile(dir / "gunTable.txt", "lv\tskinId\tcolor\r\n1\t6006_a\t2\r\n2\t6007_b\t2\r\n3\t6008_c\t5\r\n");
    WriteFile(dir / "charmTable.txt", "id\tcolor\n8001\t5\n8002\t6\n");
    auto list = art::ParseSpriteList(
        "# guns\n"
        "{gunTable.skinId|x,y}   96x64  gun    accent=$color   # striped by frame colour\n"
        "frame_{gunTable.color+charmTable.color|1..6}  32  frame  fill=auto\n"
        "{charmTable.id}_ui  40  charm fill=#FF8800\n",
        "gun", "gun.txt", dir.path());
    // The frame family joins two columns: colours 2, 2, 5 and then 5, 6 give 2, 5, 6, each value
    // once. Both tables exist, so the fallback 1..6 adds nothing, and frame_1, frame_3 and frame_4
    // must not appear.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"6006_a", "6007_b", "6008_c", "frame_2", "frame_5",
                                                     "frame_6", "8001_ui", "8002_ui"}));
    // $color is read from the row that supplied the name, so the first gun gets 2 and the third
    // gets 5.
    EXPECT_EQ(list.sprites[0].Param("accent"), "2");
    EXPECT_EQ(list.sprites[2].Param("accent"), "5");
    EXPECT_EQ(list.sprites[0].width, 96);
    EXPECT_EQ(list.sprites[0].height, 64);
    // A single number for the size means a square.
    EXPECT_EQ(list.sprites[3].width, 32);
    EXPECT_EQ(list.sprites[3].height, 32);
    EXPECT_EQ(list.sprites[6].Param("fill"), "#FF8800");  // a colour is not a comment
}

TEST(SpriteList, FallbackListServesUntilTheTablesExist) {
    TempDir dir;
    // The directory is still empty here, so the names come from the part after the bar. Single
    // values and ranges can be mixed, ranges include both ends, and the written order is kept:
    // 1008 stays ahead of 1.
    auto list = art::ParseSpriteList(
        "{songTable.id|1008,1..3}  64  songicon\n"
        "{gunfireTable.id|7001..7002}  64  fire  fill=$fireColor\n",
        "x", "x.txt", dir.path());
    EXPECT_EQ(Names(list), (std::vector<std::string>{"1008", "1", "2", "3", "7001", "7002"}));
    EXPECT_EQ(list.sprites[4].Param("fill"), "auto");  // no row to read a colour from

    // One of two tables present: its values and the fallback, so no frame goes missing meanwhile.
    WriteFile(dir / "charmTable.txt", "id\tcolor\n8001\t4\n8002\t9\n");
    auto frames = art::ParseSpriteList("frame_{gunTable.color+charmTable.color|1..3} 32 frame\n", "x",
                                       "x.txt", dir.path());
    EXPECT_EQ(Names(frames),
              (std::vector<std::string>{"frame_4", "frame_9", "frame_1", "frame_2", "frame_3"}));
}

TEST(SpriteList, MalformedLinesNameTheFileAndLine) {
    TempDir dir;
    // The table exists but has only lv and skinId. That makes the nosuch case fail on its column
    // even though it offers a fallback, because a fallback stands in for a missing table and not
    // for a misspelt column.
    WriteFile(dir / "gunTable.txt", "lv\tskinId\n1\ta\n");
    struct Case {
        std::string text;
        int line;
    };
    const std::vector<Case> bad = {
        {"heart 64", 2},                        // no shape
        {"heart 6x4x heart", 2},                // bad size
        {"heart 0 heart", 2},                   // empty size
        {"heart 4096 heart", 2},                // absurd size
        {"heart 64 heart fill", 2},             // setting without value
        {"frame_{gunTable.color 64 frame", 2},  // unclosed family
        {"{gunTable.nosuch|1} 64 frame", 2},    // unknown column
        {"{noTable.id} 64 frame", 2},           // no table, no fallback
        {"{a..b} 64 frame", 2},                 // no source, bad range
        {"x 64 heart\nx 64 star", 3},           // duplicate name
    };
    for (auto& c : bad) {
        try {
            art::ParseSpriteList("# header\n" + c.text + "\n", "common", "common.txt", dir.path());
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const art::ListError& e) {
            EXPECT_NE(std::string(e.what()).find("common.txt:" + std::to_string(c.line)), std::string::npos)
                << e.what();
        }
    }
}

TEST(SpriteList, ColoursResolveAndTyposFail) {
    // Hex 80 is 128, so green is 128/255. A fourth pair of digits is alpha: hex 40 is 64, giving
    // 64/255.
    EXPECT_NEAR(art::ResolveColor("#FF8000", "", 0).g, 128 / 255.0f, 1e-4);
    EXPECT_NEAR(art::ResolveColor("#FF800040", "", 0).a, 64 / 255.0f, 1e-4);
    // Rarity indices and the frame family's "auto" agree, so frame_3 matches a colour-3 gun.
    auto three = art::ResolveColor("3", "", 0), autoThree = art::ResolveColor("auto", "3", 7);
    EXPECT_FLOAT_EQ(three.r, autoThree.r);
    EXPECT_FLOAT_EQ(three.b, autoThree.b);
    // A hex colour of the wrong length, one with digits that are not hex and an unknown word must
    // each throw, not fall back to some default colour.
    for (const char* bad : {"#FF80", "#GG0000", "reddish", ""}) {
        EXPECT_THROW(art::ResolveColor(bad, "", 0), art::ListError) << bad;
    }
}

TEST(Packing, RandomSizesNeverOverlapAndStayInside) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        // Between 1 and 60 sprites with sides from 1 to 300, so that single sprites, slivers and
        // large blocks all meet in the packer.
        std::vector<art::Recipe> sprites(1 + rng() % 60);
        for (size_t i = 0; i < sprites.size(); ++i) {
            sprites[i].name = "s" + std::to_string(i);
            sprites[i].width = 1 + int(rng() % 300);
            sprites[i].height = 1 + int(rng() % 300);
        }
        auto pack = art::Pack(sprites, 2);
        // The loops index the pack by the position in the input, so the counts must agree before
        // going on. Pack also has to keep the input order, which the name check confirms.
        ASSERT_EQ(pack.sprites.size(), sprites.size());
        for (size_t i = 0; i < sprites.size(); ++i) {
            const auto& a = pack.sprites[i];
            EXPECT_EQ(a.name, sprites[i].name);
            EXPECT_EQ(a.width, sprites[i].width);
            // The gutter applies at the outer edges too: a sprite 10 wide placed at x 2 needs an
            // atlas at least 14 wide.
            EXPECT_TRUE(a.x >= 2 && a.y >= 2 && a.x + a.width + 2 <= pack.width &&
                        a.y + a.height + 2 <= pack.height);
            for (size_t j = i + 1; j < sprites.size(); ++j) {
                const auto& b = pack.sprites[j];
                // Gutters included: two pixels between any two sprites.
                bool apart = a.x + a.width + 2 <= b.x || b.x + b.width + 2 <= a.x ||
                             a.y + a.height + 2 <= b.y || b.y + b.height + 2 <= a.y;
                EXPECT_TRUE(apart) << round << ": " << a.name << " and " << b.name;
            }
        }
    }
}

TEST(Png, WrittenPixelsDecodeExactly) {
    TempDir dir;
    const int w = 37, h = 23;  // odd sizes: rows not aligned to anything
    std::vector<uint8_t> rgba(w * h * 4);
    std::mt19937 rng(3);
    for (auto& b : rgba) b = uint8_t(rng());
    ASSERT_TRUE(art::WritePng(dir / "p.png", w, h, rgba));
    auto pic = LoadPicture(dir / "p.png");
    ASSERT_TRUE(pic) << IMG_GetError();
    EXPECT_EQ(pic->width, w);
    EXPECT_EQ(pic->height, h);
    EXPECT_EQ(pic->rgba, rgba);
}

// The tool as the build runs it, on lists and tables of the test's own.
TEST(ArtTool, DrawsEachListIntoItsAtlasFromTheTables) {
    TempDir dir;
    // If the tool missed the table, the family would fall back to a sprite called zzz. The exact
    // count and the two names checked below show that the rows were really used.
    WriteFile(dir / "lists/gun.txt", "{gunTable.skinId|zzz} 96x64 gun accent=$color\n");
    WriteFile(dir / "lists/common.txt", "white 8 solid\nfill_{gunTable.color} 32 frame fill=auto\n");
    WriteFile(dir / "tables/gunTable.txt", "lv\tskinId\tcolor\n1\t6006_handgun1\t1\n2\t6014_rifle1\t3\n");
    std::string cmd = (BuildDir() / "bin/shooter-art").string() + " --out " + (dir / "out").string() +
                      " --lists " + (dir / "lists").string() + " --tables " + (dir / "tables").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    auto gun = ReadAtlas(dir / "out/Atlas/gun.json");
    auto common = ReadAtlas(dir / "out/Atlas/common.json");
    ASSERT_TRUE(gun && common);
    EXPECT_EQ(gun->size(), 2u);
    EXPECT_TRUE(gun->count("6006_handgun1") && gun->count("6014_rifle1"));
    EXPECT_EQ(gun->at("6014_rifle1").w, 96);
    EXPECT_EQ(gun->at("6014_rifle1").h, 64);
    EXPECT_TRUE(common->count("white") && common->count("fill_1") && common->count("fill_3"));
    EXPECT_TRUE(LoadPicture(dir / "out/Atlas/gun.png"));

    // A typo in a list stops the build instead of shipping a hole.
    WriteFile(dir / "lists/common.txt", "white 8 sloid\n");
    // Stderr is dropped because the complaint is expected here. The output of the first run is
    // still on disk, so the exit status is what tells the two runs apart.
    EXPECT_NE(std::system((cmd + " 2>/dev/null").c_str()), 0);
}

}  // namespace
