/*
 * Builds the daily login screen from the reward table and keeps its countdown running. Awake finds
 * the widgets; Start makes the cards for days 1 to 6, fills the day 7 card that the template
 * already holds, and wires the ways to close. Update then rewrites the countdown text from the
 * clock. The close button, the mask and the "RewardLayerClose" message all end in Close, which
 * lets only the first of them through.
 */
#include "game/login/UIDailyLoginLayer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/StaticState.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/data/GunGameData.h"
#include "game/guide/GuideBtn.h"
#include "game/language/GunLanguagesTable.h"
#include "game/login/GunAccrualLoginRewards.h"
#include "game/login/GunDailyLoginRewardItem.h"
#include "game/table/GunDailyLoginDataManager.h"

ENGINE_COMPONENT(UIDailyLoginLayer);

namespace {
// A fresh start of the game finds the run's charm count as at start-up.
[[maybe_unused]] const bool kRunCountReset =
    engine::OnStaticReset([] { UIDailyLoginLayer::DailyCharmRewardShowCnt = 0; });
}  // namespace

void UIDailyLoginLayer::Configure(const engine::Props& props) {
    LayerBase::Configure(props);
    rewardItem = props.String("rewardItem", rewardItem);
    cardSpacing = props.GetVec2("cardSpacing", cardSpacing);
}

void UIDailyLoginLayer::Awake() {
    // The count is static and outlives the screen, so each opening has to start it from zero
    // again.
    UIDailyLoginLayer::DailyCharmRewardShowCnt = 0;
    accrualRewards = FindChild<GunAccrualLoginRewards>("root/accrualRewards");
    rewardBigItem = FindChild<GunDailyLoginRewardItem>("root/rewardBigItem");
    rewardRoot = FindChild<engine::Transform>("root/rewardRoot");
    closeBtn = FindChild<engine::Button>("root/closeBtn");
    maskBtn = FindChild<engine::Button>("mask");
    dayTxt = FindChild<engine::Text>("root/dayTxt");
    timeTxt = FindChild<engine::Text>("root/timeTxt");
}

void UIDailyLoginLayer::Start() {
    auto tmpl = engine::Resources::LoadTemplate(rewardItem);
    const auto* table = GunDailyLoginDataManager::Instance();
    // A template that fails to load ends the loop at once, yet the seventh card, the buttons and
    // the countdown are still set up.
    for (int id = 1; id <= 6 && tmpl; ++id) {
        const DailyLoginRewardData* data = table->GetRewardData(id);
        if (!data) continue;
        engine::GameObject* go = engine::Instantiate(tmpl, rewardRoot);
        auto* card = go ? go->GetComponent<GunDailyLoginRewardItem>() : nullptr;
        if (!card) continue;
        go->SetName("card" + std::to_string(id));
        if (auto* rt = go->GetComponent<engine::RectTransform>()) {
            // The place comes from the id, not from the number of cards made, so a day missing
            // from the table leaves a gap. With the default spacing, id 1 is slot 0 at (-280, 160)
            // and id 6 is slot 5 at (280, -160).
            const int slot = id - 1;
            rt->SetAnchoredPosition(
                {(slot % 3 - 1) * cardSpacing.x, (slot < 3 ? 0.5f : -0.5f) * cardSpacing.y});
        }
        card->Init(*data);
        if (id == 1) go->AddComponent<GuideBtn>()->Init(GuideTargetSid, GuideTargetStep, this);
        rewardItems.push_back(card);
    }
    if (const DailyLoginRewardData* big = table->GetRewardData(7)) rewardBigItem->Init(*big);
    _closeSub = engine::Messages::Subscribe("RewardLayerClose", [this](const engine::Message&) { Close(); });
    closeBtn->onClick.AddListener([this] { Close(); });
    maskBtn->onClick.AddListener([this] { Close(); });
    dayTxt->text = std::to_string(GunGameData::DailyLoginDay());
    accrualRewards->InitData();
    _freshDate = engine::Clock::Now().Date().AddDays(1);
}

void UIDailyLoginLayer::Update() {
    const engine::DateTime now = engine::Clock::Now();
    // Midnight passed with the screen open: count down to the next one.
    if (_freshDate.Date() <= now.Date()) _freshDate = now.Date().AddDays(1);
    // The fraction of a second is cut off. With 3725 seconds left, the parts below are 1, 2 and 5,
    // shown as 01:02:05.
    const int64_t left = static_cast<int64_t>(_freshDate.SecondsSince(now));
    // Whole hours, not the hour-of-day part, so a fresh day reads 24:00:00 rather than 00:00:00.
    const int hours = static_cast<int>(left / 3600);
    const int minutes = static_cast<int>(left / 60 % 60);
    const int seconds = static_cast<int>(left % 60);
    timeTxt->text =
        engine::text::Format("{0}  {1:D2}:{2:D2}:{3:D2}", GunLanguagesTable::Instance()->Name("Refresh in:"),
                             hours, minutes, seconds);
}

void UIDailyLoginLayer::Close() {
    // A second request to close, for instance a tap after the message has already closed the
    // screen, must not reach the base Close again.
    if (_closed) return;
    _closed = true;
    _closeSub = {};
    closeBtn->onClick.RemoveAllListeners();
    maskBtn->onClick.RemoveAllListeners();
    LayerBase::Close();
}
