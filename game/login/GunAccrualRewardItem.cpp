/*
 * Shows one milestone and pays it on a tap. The bar calls Init on each redraw, which picks one of
 * three looks from the current count and the stored claim state; only the claimable look arms the
 * button. A tap marks the milestone through the bar, then shows its reward. Awake must run before
 * Init, because Init writes through the widgets found there.
 */
#include "game/login/GunAccrualRewardItem.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/audio/GunAudioScript.h"
#include "game/data/GunGameData.h"
#include "game/login/GunAccrualRewardsBase.h"
#include "game/reward/GunRewardUtil.h"
#include "game/reward/eRewardType.h"
#include "game/table/TableUtil.h"

ENGINE_COMPONENT(GunAccrualRewardItem);

static engine::Color Hex(const char* text) {
    engine::Color c = engine::Color::White();
    engine::Color::TryParseHex(text, c);
    return c;
}

void GunAccrualRewardItem::Awake() {
    txt_AccrualValue = FindChild<engine::Text>("text");
    obj_open = FindChild<engine::Transform>("open")->gameObject();
    obj_close = FindChild<engine::Transform>("close")->gameObject();
    obj_click = FindChild<engine::Transform>("clickRoot")->gameObject();
    btn_reward = GetComponent<engine::Button>();
    if (btn_reward) btn_reward->onClick.AddListener([this] { OnRewardBtnClick(); });
}

void GunAccrualRewardItem::OnDestroy() {
    if (btn_reward) btn_reward->onClick.RemoveAllListeners();
}

void GunAccrualRewardItem::Init(GunAccrualRewardsBase* parent, const AccrualRewardData& data,
                                int curAccrual) {
    _parent = parent;
    _accrualRewardData = data;
    txt_AccrualValue->text = std::to_string(data.accrualValue);
    obj_open->SetActive(false);
    obj_click->SetActive(false);
    obj_close->SetActive(true);
    _isCanClick = false;
    // Still ahead: closed and not tappable. A milestone equal to the count is already reached, so
    // 10 at a count of 10 goes on below.
    if (data.accrualValue > curAccrual) {
        txt_AccrualValue->color = Hex("#FFFFFF");
        return;
    }
    txt_AccrualValue->color = Hex("#FDF10C");
    if (parent->GetRewardState(data.accrualValue) == 1) {
        obj_open->SetActive(true);
        obj_close->SetActive(false);
    } else {
        _isCanClick = true;
        obj_click->SetActive(true);
    }
}

void GunAccrualRewardItem::OnRewardBtnClick() {
    if (!_isCanClick || !_parent) return;
    // Cleared before anything is paid, so a second tap before the next Init does nothing.
    _isCanClick = false;
    GunAudioScript::getAudioScript()->playSound_btn();
    const std::vector<std::string> parts = TableUtil::Split(_accrualRewardData.reward, '_');
    // The milestone is marked first: the pop-up's close refreshes the bar, which must see it. Mark
    // and diamonds are one commit.
    GunGameData::Transaction claim;
    _parent->SetRewardState(_accrualRewardData.accrualValue, 1);
    // "2_150" gives the parts "2" and "150"; the size check keeps a reward without "_" from being
    // indexed past its end.
    if (parts.size() >= 2 && GunRewardUtil::ParseInt(parts[0]) == static_cast<int>(eRewardType::eDiamond))
        GunRewardUtil::ShowRewardLayer(parts[0], parts[1], false);
}
