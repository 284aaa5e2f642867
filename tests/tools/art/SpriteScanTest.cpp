// The scan for sprite names in code and templates, on a small tree of its own.
#include <algorithm>

#include "tests/tools/art/ArtTestSupport.h"
#include "tools/art/SpriteScan.h"

using namespace art_test;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Checks the scan that collects sprite names from source files and prefab templates, and the
// comparison of those names with what the atlases hold. Describe turns each reference into "atlas
// name", with a question mark where no atlas is known, and sorts the result so that the tests do
// not depend on the order in which the tree is walked. The scan tests build a small tree in a
// temporary directory, while the comparison works on atlases written out in memory.
std::vector<std::string> Describe(const std::vector<art::SpriteRef>& refs) {
    std::vector<std::string> out;
    for (auto& r : refs) out.push_back((r.atlas.empty() ? "?" : r.atlas) + " " + r.name);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SpriteScan, FindsLiteralNamesWithTheirAtlasAndSkipsBuiltNames) {
    TempDir dir;
    WriteFile(dir / "game/play/Hud.cpp", R"(
void Hud::Show() {
    heart->SetSprite("Atlas/gameUILayer", "yxn_icn_ax1");
    auto s = GunAtlasUtil::getAtlas_main()->GetSprite("zjm_img_easy");
    icon->sprite = GunAtlasUtil::getAtlas_set()->GetSprite( "set_btn_on" );
    frame->SetSprite("Atlas/common", "frame_" + std::to_string(color));
    auto named = atlas->GetSprite(name);
    songIcon->SetSprite("Atlas/songIcon", std::to_string(songId));
    playIcon->SetSprite(kMainAtlas, mine ? "zjm_btn_stop" : "zjm_btn_play");
    auto any = atlas->GetSprite("js_icn_coin3");
    // img->SetSprite("Atlas/common", "old_sprite");
    auto other = TryGetSprite("not_a_call");
    img->SetSprite(
        "Atlas/keyCollectLayer",
        "jl_icn_ys3");
}
)");
    WriteFile(dir / "game/ui/Row.h", R"(inline void F() { a->SetSprite("Atlas/songIcon", "1008"); })");
    // The call is well formed, but the extension is not one of source code, so the name must not
    // turn up.
    WriteFile(dir / "game/ui/notes.txt", R"(x->GetSprite("ignored_not_code"))");
    // The child's image names no atlas and does not inherit one from its parent, so icn_lock is
    // expected with a question mark.
    WriteFile(dir / "Resources/Prefabs/Layers/A.json", R"({ "name": "A",
        "components": [ { "type": "Image", "atlas": "Atlas/common", "sprite": "btn_green" } ],
        "children": [ { "name": "b", "components": [ { "type": "Image", "sprite": "icn_lock" } ] } ] })");
    // An atlas description also has a key called sprite. It lies outside the prefabs and must not
    // be taken for a reference.
    WriteFile(dir / "Resources/Atlas/common.json", R"({ "sprites": { "sprite": [0, 0, 1, 1] } })");

    auto refs = art::ScanTree(dir / "game", dir / "Resources");
    // getAtlas_main and getAtlas_set become Atlas/main and Atlas/setLayer. Both arms of the
    // conditional are collected, without an atlas because kMainAtlas is a constant and not a
    // literal. The name that starts with "frame_" is only a piece of one and is left out, as is
    // the commented call.
    EXPECT_EQ(Describe(refs),
              (std::vector<std::string>{"? icn_lock", "? js_icn_coin3", "? zjm_btn_play", "? zjm_btn_stop",
                                        "Atlas/common btn_green", "Atlas/gameUILayer yxn_icn_ax1",
                                        "Atlas/keyCollectLayer jl_icn_ys3", "Atlas/main zjm_img_easy",
                                        "Atlas/setLayer set_btn_on", "Atlas/songIcon 1008"}));
    auto multi = std::find_if(refs.begin(), refs.end(), [](auto& r) { return r.name == "jl_icn_ys3"; });
    ASSERT_NE(multi, refs.end());
    EXPECT_NE(multi->where.find("Hud.cpp:13"), std::string::npos) << multi->where;
}

TEST(SpriteScan, ReportsWhatTheAtlasesLack) {
    AtlasSet atlases = {{"Atlas/common", {{"btn_green", {0, 0, 8, 8}}, {"icn_lock", {8, 0, 8, 8}}}},
                        {"Atlas/main", {{"zjm_img_easy", {0, 0, 8, 8}}}}};
    struct Case {
        art::SpriteRef ref;
        bool missing;
    };
    const std::vector<Case> cases = {
        {{"Atlas/common", "btn_green", "a"}, false},
        {{"", "zjm_img_easy", "b"}, false},        // no atlas named: any atlas will do
        {{"Atlas/main", "btn_green", "c"}, true},  // present, but in another atlas
        {{"Atlas/shop", "btn_green", "d"}, true},  // the atlas itself is missing
        {{"", "no_such_sprite", "e"}, true},
        {{"Atlas/common", "btn_green ", "f"}, true},  // names are exact
    };
    for (auto& c : cases) {
        // Each reference is checked alone, so the number of complaints is 0 or 1 and belongs to
        // this case.
        auto missing = MissingSprites({c.ref}, atlases);
        EXPECT_EQ(missing.size(), c.missing ? 1u : 0u) << c.ref.where;
        if (c.missing && !missing.empty()) {
            EXPECT_NE(missing[0].find(c.ref.where + ":"), std::string::npos);
        }
    }
}

TEST(SpriteScan, BrokenTemplateIsAnErrorNotASilentPass) {
    TempDir dir;
    // The text stops inside the components array, so it is not complete JSON.
    WriteFile(dir / "Resources/Prefabs/Bad.json", R"({ "components": [ { "sprite": "x" )");
    EXPECT_THROW(art::ScanTree(dir / "game", dir / "Resources"), std::runtime_error);
}

}  // namespace
