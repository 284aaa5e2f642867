// The atlases the build generates: well formed, complete, and serving every sprite the game names.
#include <algorithm>
#include <set>

#include "tests/tools/art/ArtTestSupport.h"
#include "tools/art/SpriteList.h"
#include "tools/art/SpriteScan.h"

using namespace art_test;
using testing_support::SourceDir;

namespace {

// Checks each atlas's JSON against its own picture. A missing or empty atlas ends the test at
// once, while bad rectangles are all reported.
TEST(GeneratedAtlas, EveryAtlasParsesAndItsRectanglesFitWithoutOverlap) {
    for (const auto& name : GameAtlases()) {
        SCOPED_TRACE(name);
        auto atlas = ReadAtlas(GeneratedAtlasDir() / (name + ".json"));
        ASSERT_TRUE(atlas) << "Atlas/" << name << ".json missing or malformed";
        ASSERT_FALSE(atlas->empty());
        auto pic = LoadPicture(GeneratedAtlasDir() / (name + ".png"));
        ASSERT_TRUE(pic) << IMG_GetError();

        // Copied from the map into a vector so that pairs can be picked by index, comparing each
        // pair once.
        std::vector<std::pair<std::string, Rect>> rects(atlas->begin(), atlas->end());
        int bottom = 0, right = 0;
        for (auto& [sprite, r] : rects) {
            EXPECT_TRUE(r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= pic->width &&
                        r.y + r.h <= pic->height)
                << sprite << " outside the " << pic->width << "x" << pic->height << " picture";
            bottom = std::max(bottom, r.y + r.h);
            right = std::max(right, r.x + r.w);
        }
        // The picture ends just below its lowest sprite (a gutter's worth): no stray rows.
        EXPECT_LE(pic->height - bottom, 4);
        EXPECT_LE(right, pic->width);
        for (size_t i = 0; i < rects.size(); ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const Rect &a = rects[i].second, &b = rects[j].second;
                // Two rectangles are apart if one ends before the other starts on either axis.
                // Touching edges pass: x 0 with width 10 and a neighbour at x 10 give 10 <= 10.
                bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                EXPECT_TRUE(apart) << rects[i].first << " overlaps " << rects[j].first;
            }
        }
    }
}

// A sprite whose recipe drew nothing (or drew it somewhere else) shows as an empty rectangle.
// Some sprites are meant to be translucent (track backgrounds), so "visible" is a low bar.
TEST(GeneratedAtlas, EverySpriteHasVisiblePixelsInsideItsRectangle) {
    // Pixels are read by the rectangle's coordinates without a range check, so this relies on the
    // rectangles lying inside the picture.
    for (const auto& name : GameAtlases()) {
        auto atlas = ReadAtlas(GeneratedAtlasDir() / (name + ".json"));
        auto pic = LoadPicture(GeneratedAtlasDir() / (name + ".png"));
        ASSERT_TRUE(atlas && pic) << name;
        for (auto& [sprite, r] : *atlas) {
            int opaque = 0;
            for (int y = r.y; y < r.y + r.h; ++y) {
                for (int x = r.x; x < r.x + r.w; ++x) opaque += pic->Alpha(x, y) > 32;
            }
            // More than a twentieth of the area must have alpha above 32. A 40x40 sprite has 1600
            // pixels, so 80 is still too few and 81 passes; below 20 pixels of area, one visible
            // pixel is enough.
            EXPECT_GT(opaque, r.w * r.h / 20) << "Atlas/" << name << " " << sprite << " is (nearly) blank";
        }
    }
}

// The flashes a miss plays over the whole view (stretched over the road) once drew a filled
// block there, which hid the next blocks: they keep to the edges and corners.
TEST(GeneratedAtlas, TheMissFlashesOverTheViewLeaveItsMiddleClear) {
    auto atlas = ReadAtlas(GeneratedAtlasDir() / "gameUILayer.json");
    auto pic = LoadPicture(GeneratedAtlasDir() / "gameUILayer.png");
    ASSERT_TRUE(atlas && pic);
    for (const char* sprite : {"corner_red", "crack"}) {
        SCOPED_TRACE(sprite);
        ASSERT_TRUE(atlas->count(sprite));
        const Rect r = atlas->at(sprite);
        int covered = 0, edge = 0;
        for (int y = r.y + r.h / 4; y < r.y + 3 * r.h / 4; ++y)
            for (int x = r.x + r.w / 4; x < r.x + 3 * r.w / 4; ++x) covered += pic->Alpha(x, y) > 16;
        for (int y = r.y; y < r.y + r.h; ++y)
            edge += pic->Alpha(r.x + 2, y) > 16 || pic->Alpha(r.x + r.w - 3, y) > 16;
        EXPECT_LT(covered, r.w * r.h / 4 / 50) << "the middle of the view is covered";
        EXPECT_GT(edge, 0) << "nothing at the edges";
    }
    // The red glow runs all along the sides.
    const Rect red = atlas->at("corner_red");
    for (int y = red.y; y < red.y + red.h; y += 8) EXPECT_GT(pic->Alpha(red.x + 1, y), 128) << y;
}

// Covers the whole rectangle, edges included, in all four channels. The assertion stops at the
// first wrong pixel, so a bad fill gives one message instead of one per pixel.
TEST(GeneratedAtlas, WhiteFillSpriteIsOpaqueWhite) {
    auto atlas = ReadAtlas(GeneratedAtlasDir() / "common.json");
    auto pic = LoadPicture(GeneratedAtlasDir() / "common.png");
    ASSERT_TRUE(atlas && pic && atlas->count("white"));
    Rect r = atlas->at("white");
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            const uint8_t* p = &pic->rgba[(size_t(y) * pic->width + x) * 4];
            ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255) << x << "," << y;
        }
    }
}

// Sprites the game asks for by fixed name, with the atlas each is taken from.
TEST(GeneratedAtlas, HasTheSpritesTheGameNames) {
    // Grouped by atlas because a name can be needed in several: "icn_zs1" must be in both "common"
    // and "dailyLogin", and a copy in one does not serve the other.
    const std::vector<std::pair<std::string, std::vector<std::string>>> named = {
        {"gameUILayer", {"yxn_icn_ax1", "yxn_icn_ax2", "yxn_icn_ys1", "yxn_icn_ys2"}},
        {"common",
         {"yxn_icn_ax1", "yxn_icn_ax2", "yxn_icn_ys1", "yxn_icn_ys2", "zjm_icn_zy", "zjm_icn_zy2",
          "zjm_icn_set", "zjm_icn_set2", "hc_icn_gun", "hc_icn_gun_xz", "sc_bn_shop_l", "sc_bn_sou_l",
          "hc_frame_gz", "js_icn_coin3", "icn_zs1", "icn_zs2", "icn_zs3", "white"}},
        {"main",
         {"zjm_img_easy", "zjm_img_normal", "zjm_img_hard", "zjm_img_crazy", "zjm_icn_star2", "zjm_icn_star5",
          "zjm_btn_play", "zjm_btn_stop"}},
        {"dailyLogin", {"dlr__icn_song", "icn_zs1", "icn_zs2", "icn_zs3"}},
        {"keyCollectLayer", {"jl_icn_ys2", "jl_icn_ys3"}},
    };
    for (auto& [atlasName, sprites] : named) {
        auto atlas = ReadAtlas(GeneratedAtlasDir() / (atlasName + ".json"));
        ASSERT_TRUE(atlas) << atlasName;
        for (auto& s : sprites) EXPECT_TRUE(atlas->count(s)) << "Atlas/" << atlasName << " lacks " << s;
    }
}

// Values of one table column in row order, duplicates kept. The fallback is used when the table
// has no columns or lacks this one; a table with the column but no rows gives an empty list, not
// the fallback.
std::vector<std::string> Column(const std::string& table, const std::string& column,
                                std::vector<std::string> fallback) {
    auto t = art::ReadTable(SourceDir() / "assets/content/tables" / (table + ".txt"));
    int c = t.Column(column);
    if (t.columns.empty() || c < 0) return fallback;
    std::vector<std::string> values;
    for (auto& row : t.rows) {
        // A row cut short before this column is skipped, as indexing it would read past its end.
        if (size_t(c) < row.size()) values.push_back(row[c]);
    }
    return values;
}

// Both ends are included: Range(1, 3) gives "1", "2", "3". When a is greater than b the list is
// empty.
std::vector<std::string> Range(int a, int b) {
    std::vector<std::string> v;
    for (int i = a; i <= b; ++i) v.push_back(std::to_string(i));
    return v;
}

// Families follow the tables: a new gun, fire, charm, song or frame colour gets its sprite.
TEST(GeneratedAtlas, FamiliesCoverEveryTableRow) {
    // These ids, 1 to 12 and 1008, are only the fallback; when the song table has an id column its
    // values are used instead.
    auto songs = Range(1, 12);
    songs.push_back("1008");
    auto frames = Column("gunTable", "color", Range(1, 6));
    // Charm colours add to the gun colours, so an absent column may contribute nothing. A colour
    // found in both tables is merely checked twice.
    auto charmColors = Column("charmTable", "color", {});
    frames.insert(frames.end(), charmColors.begin(), charmColors.end());
    std::vector<std::string> frameNames, charmUi;
    for (auto& f : frames) frameNames.push_back("frame_" + f);
    // Each charm id needs two sprites in the same atlas: 8001 asks for "8001" and "8001_ui".
    auto charms = Column("charmTable", "id", Range(8001, 8008));
    for (auto& c : charms) charmUi.push_back(c + "_ui");

    struct Family {
        std::string atlas;
        std::vector<std::string> names;
    };
    const std::vector<Family> families = {
        {"songIcon", Column("songTable", "id", songs)},
        {"gun", Column("gunTable", "skinId", {"6006_handgun1", "6017_rifle4", "6029_blaster4"})},
        {"gunFire", Column("gunfireTable", "id", Range(7001, 7008))},
        {"charm", charms},
        {"charm", charmUi},
        {"common", frameNames},
    };
    for (auto& f : families) {
        auto atlas = ReadAtlas(GeneratedAtlasDir() / (f.atlas + ".json"));
        ASSERT_TRUE(atlas) << f.atlas;
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(f.names.empty());
        for (auto& n : f.names) EXPECT_TRUE(atlas->count(n)) << "Atlas/" << f.atlas << " lacks " << n;
    }
}

// The guard of the whole art: a sprite named in game code or a template but absent from its atlas.
TEST(GeneratedAtlas, EverySpriteNamedByCodeOrTemplatesExists) {
    auto atlases = ReadAtlases(GeneratedAtlasDir());
    // ReadAtlases leaves out files it cannot parse, so a malformed atlas shows up here as a lower
    // count. An additional atlas fails too until GameAtlases lists it.
    ASSERT_EQ(atlases.size(), GameAtlases().size());
    auto refs = art::ScanTree(SourceDir() / "game", SourceDir() / "assets/Resources");
    auto missing = MissingSprites(refs, atlases);
    // Each missing reference becomes its own failure, so one run lists them all along with where
    // they are named.
    for (auto& m : missing) ADD_FAILURE() << m;
}

}  // namespace

namespace {

// Guns one level apart share their kind and often their frame colour; their pictures still
// differ plainly, so the board's level-1 and level-2 guns are told apart without reading the
// number.
TEST(GeneratedAtlas, EveryGunLevelLooksUnlikeTheLevelBelow) {
    auto atlas = ReadAtlas(GeneratedAtlasDir() / "gun.json");
    auto pic = LoadPicture(GeneratedAtlasDir() / "gun.png");
    ASSERT_TRUE(atlas && pic);
    const std::vector<std::string> levels = {"6006_handgun1", "6007_handgun2", "6008_handgun3",
                                             "6009_handgun4", "6010_smg1",     "6011_smg2",
                                             "6012_smg3",     "6013_smg4"};
    // Takes x and y relative to the sprite's rectangle, so the same offsets address matching
    // pixels of two guns. Channels 0 to 2 are the colours and 3 is alpha.
    auto pixel = [&](const Rect& r, int x, int y, int c) {
        return int(pic->rgba[(size_t(r.y + y) * pic->width + size_t(r.x + x)) * 4 + size_t(c)]);
    };
    // Starts at 1 because each gun is compared with the one before it: eight guns make seven
    // pairs.
    for (size_t i = 1; i < levels.size(); ++i) {
        SCOPED_TRACE(levels[i - 1] + " / " + levels[i]);
        ASSERT_TRUE(atlas->count(levels[i - 1]) && atlas->count(levels[i]));
        const Rect a = atlas->at(levels[i - 1]), b = atlas->at(levels[i]);
        // Pixels are compared at equal offsets, which needs equal sizes; with a smaller b the
        // loops would run into its neighbours in the atlas.
        ASSERT_EQ(a.w, b.w);
        ASSERT_EQ(a.h, b.h);
        long diff = 0, ink = 0;
        for (int y = 0; y < a.h; ++y)
            for (int x = 0; x < a.w; ++x) {
                // Pixels mostly transparent in both guns are left out, or the empty background
                // would pull the mean down. A pixel solid in just one still counts, so a changed
                // outline adds to the difference.
                if (pixel(a, x, y, 3) < 128 && pixel(b, x, y, 3) < 128) continue;
                ++ink;
                for (int c = 0; c < 3; ++c) diff += std::abs(pixel(a, x, y, c) - pixel(b, x, y, c));
            }
        ASSERT_GT(ink, 0);
        // The sum spans three channels, so 60 means about 20 per channel. Division drops the
        // remainder: over 1000 pixels a total of 60999 gives 60 and fails, while 61000 passes.
        EXPECT_GT(diff / ink, 60) << "mean colour distance over the gun's pixels";
    }
}

}  // namespace
