/*
 * Draws one skin entry and passes the player's click back to the panel. Init only stores the
 * panel, index and entry; Refresh then draws from that copy, so Init must run first. A click goes
 * to the panel's SelectCell, whose redraw brings the choice back through Refresh. Scrolling is
 * separate: OnCarouselPosition only moves the animation pose.
 */
#include "game/skin/GunGameUISkinCell.h"

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/base/GunAtlasUtil.h"
#include "game/skin/GameUISkinPanel.h"

ENGINE_COMPONENT(GunGameUISkinCell);

namespace {
// A null atlas clears the picture, so a reused cell does not keep showing an earlier skin.
void SetSprite(engine::Image* image, const GunAtlasUtil::Atlas& atlas, const std::string& name) {
    image->sprite = atlas ? atlas->GetSprite(name) : nullptr;
}
}  // namespace

void GunGameUISkinCell::Awake() {
    img_bg = FindChild<engine::Image>("img_bg");
    img_icon = FindChild<engine::Image>("img_bg/img_icon");
    obj_equipped = FindChild<engine::Transform>("img_bg/obj_equipped")->gameObject();
    obj_lock = FindChild<engine::Transform>("img_bg/obj_lock")->gameObject();
    txt_lv = FindChild<engine::Text>("img_bg/txt_lv");
    btn = FindChild<engine::Button>("img_bg");
    animator = GetComponent<engine::Animator>();
    btn->onClick.AddListener([this] {
        if (_panel) _panel->SelectCell(_index);
    });
    if (animator) animator->speed = 0;
}

// Poses the cell at its last known position at once, without waiting for the next carousel
// callback.
void GunGameUISkinCell::OnEnable() {
    ApplyPosition();
}

void GunGameUISkinCell::Init(GameUISkinPanel* panel, int index, const SkinData& skinData) {
    _panel = panel;
    _index = index;
    _skinData = skinData;
}

void GunGameUISkinCell::Refresh(const std::string& curGameSkinID, bool selected) {
    // Follows IsTemporaryUnlock, not IsUnlock, so a skin lent by an ad loses its lock too.
    obj_lock->SetActive(!_skinData.IsTemporaryUnlock);
    obj_equipped->SetActive(_skinData.skinId == curGameSkinID);
    switch (_skinData.SkinType) {
        case eSkinType::eGun:
            SetSprite(img_icon, GunAtlasUtil::getAtlas_gun(), _skinData.skinId);
            SetSprite(img_bg, GunAtlasUtil::getAtlas_common(), "frame_" + std::to_string(_skinData.color));
            txt_lv->text = engine::text::Format("{0:d2}", _skinData.lv);
            // Each kind sets this label's visibility, because a cell drawn as a gun may next be
            // given a charm by Init.
            txt_lv->gameObject()->SetActive(true);
            break;
        case eSkinType::eGunFire:
            SetSprite(img_icon, GunAtlasUtil::getAtlas_gunFire(), _skinData.skinId);
            SetSprite(img_bg, GunAtlasUtil::getAtlas_common(), "hc_frame_gz");
            txt_lv->gameObject()->SetActive(false);
            break;
        case eSkinType::eCharm:
            SetSprite(img_icon, GunAtlasUtil::getAtlas_charm(), _skinData.skinId);
            SetSprite(img_bg, GunAtlasUtil::getAtlas_common(), "frame_" + std::to_string(_skinData.color));
            txt_lv->gameObject()->SetActive(false);
            break;
    }
    if (selected && _panel) _panel->SetChoice(_skinData);
}

void GunGameUISkinCell::OnCarouselPosition(float normalizedPosition) {
    currentPosition = normalizedPosition;
    ApplyPosition();
}

// The cell's look (size, fade) is an animation scrubbed by its place, not played in time.
void GunGameUISkinCell::ApplyPosition() {
    if (!animator || !animator->HasState("Scroll")) return;
    // Speed goes to 0 before Play so the clip holds at the given point instead of running on.
    animator->speed = 0;
    animator->Play("Scroll", -1, currentPosition);
}
