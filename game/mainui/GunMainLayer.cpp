/*
 * Runs the main screen's tabs. Every tab change, whether from a bottom button, the back key or the
 * first opening in Awake, goes through onClickTab, which hides all existing pages, resets icons,
 * highlights the chosen tab and then creates or shows its page. The page references are the only
 * record of what has been created, so an empty one means the page must be made. Enabling the
 * screen after a result may also put the daily login screen on top.
 */
#include "game/mainui/GunMainLayer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/GameObject.h"
#include "engine/text/Culture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/GunGlobalFunc.h"
#include "game/data/GunGameData.h"
#include "game/mainui/GunTopPanel.h"
#include "game/song/UISongLayer.h"
#include "game/ui/GunLayerManager.h"

ENGINE_COMPONENT(GunMainLayer);

namespace {

using L = GunConsts::Layer;

struct TabInfo {
    L layer;
    const char* selectedIcon;
};

// Indexed by tab number, so the order must match kTabButtons and the cases in PageSlot and
// onClickTab.
constexpr TabInfo kTabs[5] = {
    {L::ShopLayer, "sc_bn_shop_l"},
    {L::UISongLayer, "zjm_icn_zy"},
    {L::GunCompositionLayer, "hc_icn_gun_xz"},
    {L::GunSetLayer, "zjm_icn_set2"},
    {L::SearchLayer, "sc_bn_sou_l"},
};

constexpr const char* kCommonAtlas = "Atlas/common";

}  // namespace

void GunMainLayer::Configure(const engine::Props& p) {
    LayerBase::Configure(p);
    showColor = p.GetColor("showColor", showColor);
    hideColor = p.GetColor("hideColor", hideColor);
}

void GunMainLayer::Awake() {
    LayerBase::Awake();
    childRoot = FindChild<engine::Transform>("childRoot");
    bottomTrans = FindChild<engine::Transform>("bottomTrans");
    img_song = FindChild<engine::Image>("bottomTrans/btn_song");
    img_gun = FindChild<engine::Image>("bottomTrans/btn_gun");
    img_set = FindChild<engine::Image>("bottomTrans/btn_set");
    top = FindChild<GunTopPanel>("top");
    for (int i = 0; i < 5; ++i) {
        auto* btn = FindChild<engine::Button>(std::string("bottomTrans/") + kTabButtons[i]);
        btn->onClick.AddListener([this, i] { onClickTab(i); });
    }
    // This button is optional, unlike the five tab buttons above, which are used without a check.
    if (auto* set = TryFindChild<engine::Button>("btn_setting"))
        set->onClick.AddListener([this] { onClickSet(); });

    if (engine::GameObject* pref = GunLayerManager::prefCamera()) pref->SetActive(true);
    s_instance = engine::Ref<GunMainLayer>(this);
    engine::EventSystem::current().multiTouchEnabled = false;
    // Opens the song list as the first page. It needs the widgets found above, and it plays no
    // switch sound because the song page does not exist yet.
    onClickTab(1);
    RefreshUI();
}

void GunMainLayer::OnDestroy() {
    // Another main screen may have registered itself before this one is destroyed; its reference
    // must stay.
    if (s_instance.get() == this) s_instance = nullptr;
}

void GunMainLayer::OnEnable() {
    LayerBase::OnEnable();
    if (GunLayerManager::curLastLayer == L::GameOverLayer) OfferDailyLogin();
}

// Back from a result: the login rewards offer themselves once a calendar day, and not at all
// once today's reward has been taken.
void GunMainLayer::OfferDailyLogin() {
    // An empty or unreadable date does not block the offer. If the reward was taken on the 5th,
    // any time on the 5th returns here, while 00:01 on the 6th goes on to the next check. A clock
    // set back before the 5th also returns.
    const std::string taken = GunGameData::dailyLoginDate();
    engine::DateTime takenDay;
    if (!taken.empty() && engine::text::TryParseShortDate(taken, takenDay) &&
        !GunGlobalFunc::IsNewerDay(engine::Clock::Now(), takenDay))
        return;
    if (GunGameData::IsShowDailyLogin()) GunLayerManager::ShowLayer(L::UIDailyLoginLayer);
}

// Gives the slot itself, so the caller can store a new page in it. Tab 1 yields null because the
// song page has its own typed reference; callers must handle that tab separately.
engine::Ref<LayerBase>* GunMainLayer::PageSlot(int index) {
    switch (index) {
        case 0:
            return &shopLayer;
        case 2:
            return &gunLayer;
        case 3:
            return &setLayer;
        case 4:
            return &searchLayer;
        default:
            return nullptr;
    }
}

void GunMainLayer::SetIcon(engine::Image* tab, const char* sprite) {
    engine::Transform* icon = tab->transform()->Find("Image");
    if (!icon) return;
    if (auto* img = icon->gameObject()->GetComponent<engine::Image>()) img->SetSprite(kCommonAtlas, sprite);
}

void GunMainLayer::SetIconAt(engine::Transform* root, const char* path, const char* sprite) {
    engine::Transform* icon = root->Find(path);
    if (!icon) return;
    if (auto* img = icon->gameObject()->GetComponent<engine::Image>()) img->SetSprite(kCommonAtlas, sprite);
}

void GunMainLayer::onClickTab(int index) {
    if (index < 0 || index > 4) return;
    _curTab = index;
    // The only silent selection is the song tab while its page is not yet made. Returning to an
    // existing song page does play the sound.
    if (!(index == 1 && !songLayer)) {
        if (auto* audio = GunAudioScript::getAudioScript()) audio->playSound("switch_page", 1);
    }

    // Pages are hidden, not destroyed, so they keep their state. The checks skip tabs not opened
    // yet and pages destroyed meanwhile.
    if (songLayer) songLayer->gameObject()->SetActive(false);
    for (int i : {0, 2, 3, 4})
        if (LayerBase* page = PageSlot(i)->get()) page->gameObject()->SetActive(false);

    SetIcon(img_song, "zjm_icn_zy2");
    SetIcon(img_set, "zjm_icn_set");
    SetIcon(img_gun, "hc_icn_gun");
    // This tints the button's own image; the icon is a separate child named "Image", so it stays
    // visible when the default hideColor makes the button image fully transparent.
    for (engine::Image* img : {img_song, img_set, img_gun}) img->color = hideColor;

    const TabInfo& tab = kTabs[index];
    switch (index) {
        case 0:
            SetIconAt(bottomTrans, "btn_shop/Image", tab.selectedIcon);
            break;
        case 4:
            SetIconAt(bottomTrans, "btn_search/Image", tab.selectedIcon);
            break;
        default: {
            // Only 1, 2 and 3 arrive here, since 0 and 4 have their own cases and other values
            // were rejected at the top.
            engine::Image* img = index == 1 ? img_song : index == 2 ? img_gun : img_set;
            SetIcon(img, tab.selectedIcon);
            img->color = showColor;
            break;
        }
    }

    if (index == 1) {
        if (!songLayer) {
            // If the layer is not created or is of another type, songLayer stays empty and the
            // next press tries again. The list is loaded only on creation, not when the page is
            // shown again.
            auto* page = dynamic_cast<UISongLayer*>(GunLayerManager::ShowLayer(tab.layer, childRoot));
            songLayer = engine::Ref<UISongLayer>(page);
            if (page) page->loadSongList("homepage");
        } else {
            songLayer->gameObject()->SetActive(true);
        }
    } else {
        // Must be a reference: the page assigned below has to land in the member, or each press
        // would create another one. PageSlot cannot return null here, as index 1 took the other
        // branch.
        engine::Ref<LayerBase>& slot = *PageSlot(index);
        if (!slot)
            slot = engine::Ref<LayerBase>(GunLayerManager::ShowLayer(tab.layer, childRoot));
        else
            slot->gameObject()->SetActive(true);
    }

    if (index == 2) AnalyticDataHelper::Track("click_main_mergeTab");
}

void GunMainLayer::onClickSet() {
    if (auto* audio = GunAudioScript::getAudioScript()) audio->playSound_btn();
    // Opens settings without childRoot as parent and leaves _curTab and the setLayer slot
    // untouched, unlike the settings tab.
    GunLayerManager::ShowLayer(L::GunSetLayer);
}

bool GunMainLayer::OnBack() {
    // The merge board puts a gun picked up by a press back before the tab is left.
    if (_curTab == 2 && gunLayer && gunLayer->isActiveAndEnabled() && gunLayer->OnBack()) return true;
    if (_curTab == 1) return false;
    onClickTab(1);
    return true;
}

void GunMainLayer::RefreshUI() {
    top->RefreshUI();
}
