/*
 * Fills the top bar from the saved game data. RefreshUI reads all values anew each time, so
 * callers and messages pass no amounts. It binds the widgets first, which makes it usable before
 * Awake has run.
 */
#include "game/mainui/GunTopPanel.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/data/GunGameData.h"
#include "game/ui/GunCommonUtil.h"

ENGINE_COMPONENT(GunTopPanel);

void GunTopPanel::Awake() {
    Bind();
    refreshTop_ = engine::Messages::Subscribe("RefreshTop", [this](const engine::Message&) { RefreshUI(); });
    rewardClose_ =
        engine::Messages::Subscribe("RewardLayerClose", [this](const engine::Message&) { RefreshUI(); });
    RefreshUI();
}

// The host screen may ask for a refresh while it wakes, before this child has woken.
void GunTopPanel::Bind() {
    // text_diamond doubles as the mark that binding is done, so repeated refreshes skip the
    // lookups.
    if (text_diamond) return;
    text_diamond = FindChild<engine::Text>("diamond/text_diamond");
    text_gold = FindChild<engine::Text>("gold/text_gold");
    text_star = FindChild<engine::Text>("star/text_star");
    text_lv = TryFindChild<engine::Text>("lv/text_lv");
    btn_diamond = FindChild<engine::Button>("diamond");
    btn_star = FindChild<engine::Button>("star");
}

void GunTopPanel::OnDestroy() {
    // Both callbacks capture this, so they must not outlive the panel.
    refreshTop_.Reset();
    rewardClose_.Reset();
}

void GunTopPanel::RefreshUI() {
    Bind();
    text_diamond->SetText(GunCommonUtil::NumberFormat(static_cast<double>(GunGameData::GetMyDiamond()), 1));
    text_gold->SetText(GunCommonUtil::NumberFormat(static_cast<double>(GunGameData::GetMyGold()), 1));
    text_star->SetText(std::to_string(GunGameData::GetStar()));
    // Screens whose bar has no level label simply skip this line.
    if (text_lv) text_lv->SetText(engine::text::Format("Lv.{0}", GunGameData::CurMaxGunLv()));
}
