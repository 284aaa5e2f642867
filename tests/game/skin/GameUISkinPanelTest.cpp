// The skin picker inside a play's HUD, with the shipped tables, the real carousel and a recording
// stand-in for the gun and HUD around it.
#include "game/skin/GameUISkinPanel.h"

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/composition/GunProgressSeams.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/skin/GunGameUISkinCell.h"
#include "game/table/GunTable.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/Tables.h"

using namespace testing_support;

namespace {
// Opens the skin picker in the loaded main scene and checks what choosing, equipping, unlocking by
// ad and closing do to three places: the panel's own state, the profile in GunGameData and the
// calls made on its host. The fixture sets the best gun level, creates the panel, hands it the
// recording host and lets time pass so that the start selection is made. The tests then choose a
// skin by id or tap a button and read the results. Ads are answered at once through a replaced
// hook, so no test waits for one.
const std::string kPanel = "Canvas/SafeArea/GameUISkinPanel";

// Keeps each call as one string, the method name, a space and the argument, so order and arguments
// compare in a single vector. With an empty id the trailing space stays, as in "SetPlayCharmSkin
// ".
struct RecordingHost : ISkinPanelHost {
    std::vector<std::string> calls;
    void SetPlayerSkin(const std::string& id) override { calls.push_back("SetPlayerSkin " + id); }
    void SetPlayCharmSkin(const std::string& id) override { calls.push_back("SetPlayCharmSkin " + id); }
    void SetCharm(const std::string& id) override { calls.push_back("SetCharm " + id); }
    void SetBulletEffect(const std::string& id) override { calls.push_back("SetBulletEffect " + id); }
    void PlayAni(const std::string& name) override { calls.push_back("PlayAni " + name); }
    void SkinBtnClick(eSkinType type) override {
        calls.push_back("SkinBtnClick " + std::to_string(int(type)));
    }
    void StartGame() override { calls.push_back("StartGame"); }
};
}  // namespace

class GameUISkinPanelTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LoadShippedTables();
        ASSERT_TRUE(LoadMainScene());
        GunLanguagesTable::Instance()->InitLanguage();
        GunGameData::DefaultGunSet(1);
        // The answer comes inside the request itself. adAnswer is read at that moment, so a test
        // may change it up to the tap on the ad button.
        GunProgressSeams::showRewardAd = [this](AdType type, IAdRewarded* source) {
            adsAsked.push_back(type);
            source->OnAdRewarded(adAnswer, type);
        };
    }
    // The best gun reached, then the panel opened on a kind and its start selection made.
    GameUISkinPanel* Open(eSkinType type, int bestLv = 3) {
        // The best level is in place before the panel builds its list, because gun ownership
        // follows from it: with 3, guns of levels 1 to 3 are owned and one of level 5 is locked.
        GunCompositionUtil::SetGun(0, GunTable::Instance()->GetGunData(bestLv));
        GunGameData::CurMaxGunLv(bestLv);
        auto tmpl = engine::Resources::LoadTemplate("Prefabs/GunUI/GameUISkinPanel");
        engine::GameObject* go =
            engine::Instantiate(tmpl, engine::GameObject::Find("Canvas/SafeArea")->transform());
        panel = go->GetComponent<GameUISkinPanel>();
        panel->host = &host;
        panel->ShowSkinLst(type);
        StepSeconds(0.5f);
        return panel;
    }
    // Gives -1 for an id that is not in the list. Choose and the lookups in skinLst() use the
    // result as it is, so they need an id of the kind now shown.
    int IndexOf(const std::string& skinId) const {
        const auto& list = panel->skinLst();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].skinId == skinId) return int(i);
        return -1;
    }
    void Choose(const std::string& skinId) {
        panel->SelectCell(IndexOf(skinId));
        StepSeconds(0.4f);
    }
    // A misspelt path also reads as hidden. The test of owned and locked guns expects btn_ad and
    // btn_equip once shown and once not, which proves those two paths.
    bool Shown(const std::string& child) const {
        return engine::GameObject::Find(kPanel + "/" + child) != nullptr;
    }
    GunGameUISkinCell* Cell(int i) const {
        return panel->scrollView->GetCell(i)->GetComponent<GunGameUISkinCell>();
    }

    RecordingHost host;
    GameUISkinPanel* panel = nullptr;
    std::vector<AdType> adsAsked;
    bool adAnswer = true;
};

// The panel opens while the banner ad shows along the bottom edge; none of its buttons may sit
// under it.
TEST_F(GameUISkinPanelTest, NoButtonHidesBehindTheBanner) {
    auto banner = engine::Resources::LoadTemplate("Prefabs/Ads/HouseBanner");
    ASSERT_TRUE(banner);
    const engine::Rect ad =
        ScreenRectOf(*engine::Instantiate(banner, engine::GameObject::Find("Canvas_High")->transform()));
    ASSERT_GT(ad.height, 0);
    Open(eSkinType::eGun);
    std::vector<engine::Button*> buttons;
    panel->gameObject()->GetComponentsInChildren(buttons);
    ASSERT_FALSE(buttons.empty());
    for (engine::Button* b : buttons) {
        if (!b->gameObject()->activeInHierarchy()) continue;
        const engine::Rect r = ScreenRectOf(*b->gameObject());
        // y is the lower edge and grows upwards: with a banner at y 0 and 100 high, a button must
        // start at 100 or above.
        EXPECT_GE(r.y, ad.y + ad.height) << b->gameObject()->name() << " reaches under the banner";
    }
}

TEST_F(GameUISkinPanelTest, GunSkinsUpToTheBestLevelAreOwnedAndTheRestLocked) {
    Open(eSkinType::eGun, 3);
    const auto& list = panel->skinLst();
    ASSERT_EQ(list.size(), size_t(GunTable::Instance()->GetGunDatas().Count()));
    for (int i = 0; i < int(list.size()); ++i) {
        SCOPED_TRACE(list[size_t(i)].skinId);
        EXPECT_EQ(list[size_t(i)].IsUnlock, list[size_t(i)].lv <= 3);
        EXPECT_EQ(Cell(i)->obj_lock->activeSelf(), list[size_t(i)].lv > 3);
        EXPECT_EQ(Cell(i)->txt_lv->text, engine::text::Format("{0:d2}", list[size_t(i)].lv));
    }
    EXPECT_EQ(panel->selectedIndex(), IndexOf("6006_handgun1")) << "starts on the equipped gun";
    EXPECT_TRUE(Shown("tr_equipMask/obj_equiping"));
    EXPECT_TRUE(host.calls.empty()) << "opening on the worn skin previews nothing";

    Choose("6010_smg1");  // level 5: locked
    EXPECT_TRUE(Shown("tr_equipMask/btn_ad"));
    EXPECT_FALSE(Shown("tr_equipMask/btn_equip"));
    Choose("6008_handgun3");  // owned, not worn
    EXPECT_TRUE(Shown("tr_equipMask/btn_equip"));
    EXPECT_FALSE(Shown("tr_equipMask/btn_ad"));
}

TEST_F(GameUISkinPanelTest, ChoosingALockedGunPreviewsItAndClosingPutsTheWornOneBack) {
    Open(eSkinType::eGun, 3);
    Choose("6012_smg3");
    // The whole vector is compared, so the preview is the only call: choosing does not equip.
    ASSERT_EQ(host.calls, std::vector<std::string>{"SetPlayerSkin 6012_smg3"});
    panel->OnSkinCancelBtnClick();
    EXPECT_EQ(host.calls.back(), "SetPlayerSkin 6006_handgun1");
    EXPECT_EQ(GunGameData::SkinId(), "6006_handgun1");
}

TEST_F(GameUISkinPanelTest, AdUnlockedGunIsUsedForTheSongButNotKept) {
    Open(eSkinType::eGun, 3);
    Choose("6012_smg3");
    ASSERT_TRUE(Tap(kPanel + "/tr_equipMask/btn_ad"));
    EXPECT_EQ(adsAsked, std::vector<AdType>{AdType::Skin});
    EXPECT_EQ(GunGameData::SkinId(), "6006_handgun1") << "the profile keeps the owned skin";
    EXPECT_EQ(panel->curGameSkinID, "6012_smg3");
    EXPECT_TRUE(panel->skinLst()[size_t(IndexOf("6012_smg3"))].IsTemporaryUnlock);
    EXPECT_FALSE(panel->skinLst()[size_t(IndexOf("6012_smg3"))].IsUnlock);
    // The preview made by choosing comes earlier in the record, so only the last two calls are
    // compared: the draw animation, then the click for the gun kind, recorded as its number 0.
    const std::vector<std::string> tail(host.calls.end() - 2, host.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"PlayAni draw", "SkinBtnClick 0"}));

    // Opened again in the same song, the lent skin is the one in use and has no lock.
    panel->ShowSkinLst(eSkinType::eGun);
    StepSeconds(0.5f);
    // The start selection follows the skin lent for the song, not the profile, which still holds
    // 6006_handgun1.
    EXPECT_EQ(panel->selectedIndex(), IndexOf("6012_smg3"));
    EXPECT_FALSE(Cell(IndexOf("6012_smg3"))->obj_lock->activeSelf());
    EXPECT_TRUE(Cell(IndexOf("6012_smg3"))->obj_equipped->activeSelf());
}

TEST_F(GameUISkinPanelTest, RefusedAdChangesNothing) {
    adAnswer = false;
    Open(eSkinType::eGun, 3);
    Choose("6012_smg3");
    ASSERT_TRUE(Tap(kPanel + "/tr_equipMask/btn_ad"));
    EXPECT_EQ(panel->curGameSkinID, "6006_handgun1");
    EXPECT_FALSE(panel->skinLst()[size_t(IndexOf("6012_smg3"))].IsTemporaryUnlock);
    // The refusal is told by one pop-up on Canvas_High. Its text is looked up in the language
    // table, so the check does not depend on the language in use.
    engine::Transform* high = engine::GameObject::Find("Canvas_High")->transform();
    ASSERT_EQ(high->childCount(), 1);
    EXPECT_EQ(high->GetChild(0)->Find("Text")->gameObject()->GetComponent<engine::Text>()->text,
              GunLanguagesTable::Instance()->Name("Ads not ready"));
}

TEST_F(GameUISkinPanelTest, EquippingAnOwnedSkinKeepsItAndPutsItOnTheGun) {
    struct Case {
        eSkinType type;
        std::string skinId, call;
        // A getter of the profile. SkinId can also be called with an id to store it; this pointer
        // type picks the form without arguments.
        std::string (*stored)();
    } cases[] = {
        {eSkinType::eGun, "6008_handgun3", "", &GunGameData::SkinId},
        {eSkinType::eGunFire, "7003", "SetBulletEffect 7003", &GunGameData::GunFireSkinId},
        {eSkinType::eCharm, "8002", "SetCharm 8002", &GunGameData::CharmSkinId},
    };
    // Guns are owned by level, but these two must be unlocked in the profile first, or there would
    // be no equip button to tap.
    GunGameData::UnlockGunFire(7003);
    GunGameData::UnlockCharm(8002);
    Open(eSkinType::eGun, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skinId);
        panel->ShowSkinLst(c.type);
        StepSeconds(0.5f);
        Choose(c.skinId);
        // Choosing may already have sent a preview; clearing leaves only what the equip button
        // causes. The gun case names no expected call and skips that check.
        host.calls.clear();
        ASSERT_TRUE(Tap(kPanel + "/tr_equipMask/btn_equip"));
        EXPECT_EQ(c.stored(), c.skinId);
        EXPECT_EQ(panel->curGameSkinID, c.skinId);
        if (!c.call.empty()) {
            EXPECT_EQ(host.calls, std::vector<std::string>{c.call});
        }
        EXPECT_TRUE(Shown("tr_equipMask/obj_equiping"));
        EXPECT_FALSE(Shown("tr_equipMask/btn_equip"));
    }
}

TEST_F(GameUISkinPanelTest, GunFireSevenThousandOneIsAlwaysOwned) {
    Open(eSkinType::eGunFire);
    const auto& list = panel->skinLst();
    ASSERT_FALSE(list.empty());
    for (const SkinData& entry : list) EXPECT_EQ(entry.IsUnlock, entry.skinId == "7001") << entry.skinId;
    EXPECT_EQ(panel->selectedIndex(), IndexOf("7001"));
    EXPECT_FALSE(Cell(0)->txt_lv->gameObject()->activeSelf());
    ASSERT_TRUE(Cell(0)->img_bg->sprite);
}

TEST_F(GameUISkinPanelTest, StartSelectionFollowsTheSkinInUse) {
    struct Case {
        eSkinType type;
        std::string equipped;
        int expected;  // -1: nothing selected
    } cases[] = {
        {eSkinType::eGun, "no_such_gun", -1},
        {eSkinType::eCharm, "", 0},
        {eSkinType::eGunFire, "7004", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equipped);
        if (c.type == eSkinType::eGun) GunGameData::SkinId(c.equipped);
        if (c.type == eSkinType::eGunFire) GunGameData::GunFireSkinId(c.equipped);
        Open(c.type);
        EXPECT_EQ(panel->selectedIndex(), c.expected);
        EXPECT_EQ(panel->curChoiceSkinData().has_value(), c.expected >= 0);
        // Open makes a new panel on each pass, so the old one goes at once; otherwise two would
        // share the same path.
        engine::DestroyImmediate(panel->gameObject());
    }
}

TEST_F(GameUISkinPanelTest, TappingACellSelectsAndScrollsToIt) {
    Open(eSkinType::eGun, 3);
    ASSERT_EQ(panel->selectedIndex(), 0);
    ASSERT_TRUE(Tap(kPanel + "/scrollView/" + panel->scrollView->GetCell(1)->name() + "/img_bg"));
    // The selection changes with the tap itself, while the scroll needs the time stepped below.
    // The scroll position counts in cells, so 1.0 is the second one.
    EXPECT_EQ(panel->selectedIndex(), 1);
    StepSeconds(0.4f);
    EXPECT_NEAR(panel->scrollView->position(), 1.0f, 1e-3f);
    EXPECT_EQ(panel->curChoiceSkinData()->skinId, "6007_handgun2");
}

TEST_F(GameUISkinPanelTest, PlayFromThePanelPutsBackClosesAndStarts) {
    Open(eSkinType::eCharm, 3);
    Choose("8003");
    host.calls.clear();
    ASSERT_TRUE(Tap(kPanel + "/btn_skinCancel"));
    // Order matters: the charm in use goes back on first, then the picker closes, then the game
    // starts. The put-back uses SetPlayCharmSkin, while equipping uses SetCharm.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"SetPlayCharmSkin ", "SkinBtnClick 2", "StartGame"}));
}
