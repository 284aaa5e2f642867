/*
 * Fills the three texts of one row: Awake looks the labels up by child name and Init writes
 * through those pointers, so Awake has to run first.
 */
#include "game/reward/GunSpecialRewardDesItem.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Text.h"

ENGINE_COMPONENT(GunSpecialRewardDesItem);

void GunSpecialRewardDesItem::Awake() {
    txt_title = FindChild<engine::Text>("txt_title");
    txt_now = FindChild<engine::Text>("txt_now");
    txt_next = FindChild<engine::Text>("txt_next");
}

void GunSpecialRewardDesItem::Init(const std::string& title, const std::string& now,
                                   const std::string& next) {
    txt_title->text = title;
    txt_now->text = now;
    txt_next->text = next;
}
