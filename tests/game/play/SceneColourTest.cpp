// Scene colours and pickups: palettes per element, alpha-only tinting, the registry dropping dead
// elements, the relive stepping the colour back, the corridor loop, diamonds a good player takes,
// and the result line of a closed play.
#include <gtest/gtest.h>

#include "engine/scene/Colliders.h"
#include "engine/scene/Renderers.h"
#include "engine/ui/Text.h"
#include "game/play/CreateObjManager.h"
#include "game/play/DiamondScript.h"
#include "game/play/GunMaterialColor.h"
#include "game/play/GunMaterialColorManager.h"
#include "game/play/GunPickupSpawner.h"
#include "game/play/GunPlaySession.h"
#include "game/play/PlayReport.h"
#include "game/play/SceneLoop.h"
#include "tests/game/play/PlayFixture.h"

using namespace play_test;
using testing_support::StepFrames;

namespace {

// Two kinds of test share this fixture. Some build elements by hand beside a play that is only
// begun, call the tinting, pickup or planning code directly, and read the result back from the
// sprite renderer or the transform. The others tap start, steer the aiming mark in step with the
// play clock and read the session, HUD or report. Several maps end with a Gold entry at 30 s, far
// past the last step, so the play is still open when `scene_` is read.
class ColourTest : public PlayTest {
protected:
    // The starting colour has four different channels, so a test can tell which ones a tint
    // replaced and which it kept. Creating the element is enough to enter it in
    // GunMaterialColorManager's list; no test registers one itself.
    GunMaterialColor* Sprite(std::vector<engine::Color> palette, eAlphaType alpha = eAlphaType::eNormal) {
        auto* go = engine::GameObject::Create("tinted");
        go->AddComponent<engine::SpriteRenderer>()->color = {0.2f, 0.4f, 0.6f, 0.5f};
        auto* c = go->AddComponent<GunMaterialColor>();
        c->bianSeType = BianSeType::SpriteRender;
        c->listColors = std::move(palette);
        c->_alphaType = alpha;
        return c;
    }
    static engine::Color Of(GunMaterialColor* c) { return c->GetComponent<engine::SpriteRenderer>()->color; }
};

TEST_F(ColourTest, AnElementsOwnPaletteWinsWhereItHasAnEntryForTheIndex) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 30.f)};
    Begin(1, map);
    // Five scene colours against three of the element's own: indices 0 to 2 have an own entry, 3
    // and 4 do not. GetNextColor has to wrap round, since the second loop below goes from index 4
    // to index 1.
    scene_->listColors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}};
    GunMaterialColor* own = Sprite({{0.1f, 0.1f, 0.1f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0.3f, 0.3f, 0.3f, 1}});
    while (scene_->GetCurColorIndex() != 4) scene_->GetNextColor();
    own->SetColor(scene_->GetCurColor(), eAlphaType::eNormal);
    EXPECT_FLOAT_EQ(Of(own).r, 1);
    EXPECT_FLOAT_EQ(Of(own).b, 1) << "index 4 is past its three colours: the colour given is used";
    EXPECT_FLOAT_EQ(Of(own).a, 0.5f) << "rgb mode keeps the element's alpha";
    while (scene_->GetCurColorIndex() != 1) scene_->GetNextColor();
    // The scene's colour at index 1 has green 1, so the 0.2 read back can only come from the
    // element's own list.
    own->SetColor(scene_->GetCurColor(), eAlphaType::eNormal);
    EXPECT_FLOAT_EQ(Of(own).g, 0.2f) << "index 1: its own second colour";

    // Each channel passed in differs from the starting one: red would turn from 0.2 to 0.9 if it
    // were written, and alpha has to go from 0.5 to 0.25.
    GunMaterialColor* alphaOnly = Sprite({});
    alphaOnly->SetColor({0.9f, 0.9f, 0.9f, 0.25f}, eAlphaType::eOnly);
    EXPECT_FLOAT_EQ(Of(alphaOnly).r, 0.2f) << "alpha mode keeps red, green and blue";
    EXPECT_FLOAT_EQ(Of(alphaOnly).a, 0.25f);
}

TEST_F(ColourTest, TheRegistryDropsDestroyedElementsAtTheNextChange) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 30.f)};
    Begin(1, map);
    StepFrames(1);
    // The scene's own tinted elements are taken off the list first, so the sizes below count just
    // the three made here.
    GunMaterialColorManager::Clear();
    GunMaterialColor* a = Sprite({});
    GunMaterialColor* b = Sprite({});
    GunMaterialColor* c = Sprite({});
    ASSERT_EQ(GunMaterialColorManager::list.size(), 3u);
    // The middle element goes, because a loop that stepped on after erasing it would skip `c`. The
    // list is pruned inside SetColor, not at destruction.
    engine::DestroyImmediate(b->gameObject());
    GunMaterialColorManager::SetColor({0, 1, 0, 1});
    EXPECT_EQ(GunMaterialColorManager::list.size(), 2u);
    EXPECT_FLOAT_EQ(Of(a).g, 1);
    EXPECT_FLOAT_EQ(Of(c).g, 1) << "the element after the dropped one is still tinted";
}

TEST_F(ColourTest, AReliveStepsTheColourBackUnlessAColourBlockWasHit) {
    // The colour block lies at the left edge (posX 0) while the mark waits at road position 3, to
    // the right. The index still moves on by 6 s, so the change does not depend on a hit.
    std::vector<NodeData> map = {Entry(1, eBlockType::ChangeColor, 2.f, 0.f),
                                 Entry(2, eBlockType::Gold, 30.f)};
    Begin(1, map);
    TapStart();
    PlaceMark(3);  // the colour block passes unhit
    const int start = scene_->GetCurColorIndex();
    StepToClock(6);
    ASSERT_NE(scene_->GetCurColorIndex(), start);
    scene_->GameDie(false, 6);
    testing_support::StepSeconds(2.1f);
    scene_->Relive();
    EXPECT_EQ(scene_->GetCurColorIndex(), start);
    EXPECT_TRUE(scene_->IsChangeColor()) << "the change at 2 s lies before the rewind point, 3 s";
}

TEST_F(ColourTest, TheCorridorPieceJumpsAheadWhenThePlayerTouchesIt) {
    auto* root = engine::GameObject::Create("Corridor");
    auto* l1 = engine::GameObject::Create("loop1", root->transform());
    auto* l2 = engine::GameObject::Create("loop2", root->transform());
    l2->transform()->SetLocalPosition({0, 0, 40});
    root->AddComponent<engine::BoxCollider>()->size = {2, 2, 2};
    auto* loop = root->AddComponent<SceneLoop>();
    auto* player = engine::GameObject::Create("Player");
    player->SetTag("Player");
    // The box around the origin reaches from -1 to 1 in z, so a player at 30 is clear of it and
    // the first frame must leave loop1 in place.
    player->transform()->SetPosition({0, 0, 30});
    player->AddComponent<engine::BoxCollider>();
    StepFrames(1);
    EXPECT_FLOAT_EQ(l1->transform()->localPosition().z, 0);
    player->transform()->SetPosition({0, 0, 0});
    StepFrames(2);
    // The spacing is 40 - 0, the distance between the two pieces, so loop1 goes from 0 to 40 while
    // loop2 stays.
    EXPECT_FLOAT_EQ(l1->transform()->localPosition().z, 40) << "loop1 moved on by the spacing";
    EXPECT_FLOAT_EQ(l2->transform()->localPosition().z, 40);
    (void)loop;
}

TEST_F(ColourTest, DiamondsSpreadOverTheTapEntriesSoAGoodPlayerTakesThemAll) {
    std::vector<NodeData> map;
    // Every fourth entry is a hold: indices 4, 8 and 12, which leaves nine tap entries out of
    // twelve.
    for (int i = 0; i < 12; ++i)
        map.push_back(Entry(i + 1, i % 4 == 3 ? eBlockType::Long : eBlockType::Normal, 2.f + i));
    std::vector<int> planned;
    GunPickupSpawner::Plan(map, 3, planned);
    ASSERT_EQ(planned.size(), 3u);
    // Plan returns entry indices, which start at 1 here, hence the -1 to reach the entry in `map`.
    for (int index : planned) EXPECT_NE(map[static_cast<size_t>(index - 1)].type, eBlockType::Long);
    EXPECT_LT(planned[0], planned[1]);
    // The same vector is passed again: Plan replaces what it held, so 20 wanted gives 9 rather
    // than 12, and 0 wanted leaves it empty.
    GunPickupSpawner::Plan(map, 20, planned);
    EXPECT_EQ(planned.size(), 9u) << "never more diamonds than tap entries";
    GunPickupSpawner::Plan(map, 0, planned);
    EXPECT_TRUE(planned.empty());

    // Song 1 promises 3: hitting every block takes every diamond through the aim's touch.
    std::vector<NodeData> play;
    for (int i = 0; i < 9; ++i)
        play.push_back(Entry(i + 1, eBlockType::Normal, 2.f + 0.5f * i, (i % 3) * 0.5f));
    play.push_back(Entry(10, eBlockType::Gold, 30.f));
    Begin(1, play);
    TapStart();
    for (int i = 0; i < 9; ++i) {
        // posX runs from 0 to 1 across the road, and x * 2 - 1 turns it into -1 to 1 times the
        // road width: 0, 0.5 and 1 become the left edge, the centre and the right edge.
        PlaceMark(scene_->roadWidth * ((i % 3) * 0.5f * 2 - 1));
        // The mark stays put until 0.1 s after the entry's time, so the block is judged before the
        // mark leaves its lane; the next entry is then still 0.4 s away.
        StepToClock(2.f + 0.5f * i + 0.1f);
    }
    EXPECT_EQ(scene_->session.PerfectCnt, 9);
    EXPECT_EQ(scene_->diamondCount, 3);
    EXPECT_EQ(Hud()->txt_diamond->text, "3/3");
}

TEST_F(ColourTest, ATakenPickupGreysItsSiblingsOfTheSameEntry) {
    std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 30.f)};
    Begin(1, map);
    // Index 7 is not in the map, so its group holds only the two pickups made below. Pickups are
    // grouped by the entry's index, which both take from `e`.
    NodeData e = Entry(7, eBlockType::Normal, 5.f);
    auto make = [&] {
        auto* go = engine::GameObject::Create("Diamond", scene_->blockTrans);
        go->AddComponent<engine::SpriteRenderer>();
        auto* d = go->AddComponent<DiamondScript>();
        d->InitData(e, 0, engine::Ref<GunGameScene>(scene_));
        return d;
    };
    DiamondScript* first = make();
    DiamondScript* second = make();
    EXPECT_EQ(CreateObjManager::Instance().GroupSize(7), 2u);
    // The take is reported directly, without a collision. The one passed in stays enabled; the
    // other is disabled and faded to alpha 0.3.
    CreateObjManager::Instance().ColiderCreateObj(first);
    EXPECT_TRUE(second->isDisable());
    EXPECT_FALSE(first->isDisable());
    EXPECT_FLOAT_EQ(second->GetComponent<engine::SpriteRenderer>()->color.a, 0.3f);
    // 5 s times 3, the speed Begin sets by default, gives 15 along the parent's y axis.
    EXPECT_FLOAT_EQ(first->transform()->localPosition().y, 5.f * 3) << "placed at time × speed";
}

TEST_F(ColourTest, AClosedPlayPrintsOneResultLine) {
    std::vector<std::string> lines;
    PlayReport::Enable(true);
    PlayReport::SetSink([&](const std::string& l) { lines.push_back(l); });
    // The Key entry is in the centre, under the mark at 0, and is hit. The Normal entry is at the
    // right edge, and the mark is moved to -3 before its time, so it is missed.
    std::vector<NodeData> map = {Entry(1, eBlockType::Key, 2.f), Entry(2, eBlockType::Normal, 3.f, 1.f),
                                 Entry(3, eBlockType::Gold, 4.f)};
    Begin(2, map);
    TapStart();
    PlaceMark(0);
    StepToClock(2.5f);
    PlaceMark(-3);
    // The play closes by itself after its last entry; from here on `scene_` must not be read, only
    // the captured lines.
    testing_support::StepUntil([] { return !GunGameScene::instance; }, 10);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], R"({"event":"result","song":2,"stars":0,"gold":100,"diamonds":0,"key":true,)"
                        R"("perfect":1,"good":0,"miss":1,"relives":0,"finished":true})");
    // The reporting switch and the sink are static and outlive the test, and the sink refers to
    // the local `lines`, so both are reset before it goes out of scope.
    PlayReport::Enable(false);
    PlayReport::SetSink(nullptr);
}

}  // namespace
