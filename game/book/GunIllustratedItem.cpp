/*
 * Draws one entry of the collection book as either its picture or its cover. Awake looks up the
 * child objects, so it must have run, and ItemData must be filled, before InitShow is called. Each
 * InitShow decides ownership from saved progress, lets ShowOwned switch between picture and cover,
 * and returns early for a locked entry, leaving its sprites and caption untouched.
 */
#include "game/book/GunIllustratedItem.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/text/Culture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/base/GunAtlasUtil.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/data/GunGameData.h"
#include "game/table/GunFireTable.h"

ENGINE_COMPONENT(GunIllustratedGunItem);
ENGINE_COMPONENT(GunIllustratedGunFireItem);
ENGINE_COMPONENT(GunIllustratedCharmItem);

namespace {
// An atlas that is not available leaves the image with the sprite it already has.
void SetSprite(engine::Image* image, const GunAtlasUtil::Atlas& atlas, const std::string& name) {
    if (atlas) image->sprite = atlas->GetSprite(name);
}

// The sprite name doubles as the numeric id under which ownership is looked up.
int IdOf(const illustratedItemData& data) {
    int32_t id = 0;
    engine::text::TryParseInt(data.icon, id);
    return id;
}
}  // namespace

void GunIllustratedItem::Awake() {
    root = FindChild<engine::Transform>("root")->gameObject();
    frame = FindChild<engine::Image>("root/frame");
    icon = FindChild<engine::Image>("root/icon");
    contextRoot = FindChild<engine::Transform>("root/contextRoot")->gameObject();
    context = FindChild<engine::Text>("root/contextRoot/context");
    mask = FindChild<engine::Transform>("mask")->gameObject();
    upObj = FindChild<engine::Transform>("upObj")->gameObject();
}

void GunIllustratedItem::ShowOwned(bool owned) {
    root->SetActive(owned);
    mask->SetActive(!owned);
}

// With six entries, 1, 2, 4 and 5 get the arrow, 3 and 6 do not. The arrow is looked up outside
// root, so ShowOwned leaves it alone and a locked entry can show it too.
void GunIllustratedGunItem::InitShow(bool end) {
    mask->SetActive(false);
    // Three entries to a row: the arrow points right to the next level, never off the row's end.
    upObj->SetActive(!end && ItemData.index % 3 != 0);
    const GunData* best = GunCompositionUtil::GetCurMaxGunData();
    // A best gun of level 5 owns entries 1 to 5; with no best gun nothing is owned.
    const bool owned = best && ItemData.index <= best->lv;
    ShowOwned(owned);
    if (!owned) return;
    context->text = ItemData.context;
    SetSprite(frame, GunAtlasUtil::getAtlas_common(), ItemData.frame);
    SetSprite(icon, GunAtlasUtil::getAtlas_gun(), ItemData.icon);
}

void GunIllustratedGunFireItem::InitShow(bool /*end*/) {
    mask->SetActive(false);
    upObj->SetActive(false);
    const int id = IdOf(ItemData);
    // The default gun fire counts as owned even when its stored state is 0.
    const bool owned = GunGameData::GetGunFireState(id) != 0 || id == GunFireTable::DefaultGunFireId;
    ShowOwned(owned);
    if (!owned) return;
    contextRoot->SetActive(false);
    frame->gameObject()->SetActive(false);
    SetSprite(icon, GunAtlasUtil::getAtlas_gunFire(), ItemData.icon);
}

void GunIllustratedCharmItem::InitShow(bool /*end*/) {
    mask->SetActive(false);
    upObj->SetActive(false);
    const bool owned = GunGameData::GetCharmState(IdOf(ItemData)) != 0;
    ShowOwned(owned);
    if (!owned) return;
    contextRoot->SetActive(false);
    SetSprite(frame, GunAtlasUtil::getAtlas_common(), ItemData.frame);
    SetSprite(icon, GunAtlasUtil::getAtlas_charm(), ItemData.icon);
}
