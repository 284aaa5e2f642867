// One milestone view of the cumulative login bar: its day count, and closed, claimable or opened.
// Tapping a claimable one pays it. A child of the bar's rows, owned by its GameObject. Main thread
// only.
#pragma once
#include "engine/core/Component.h"
#include "game/login/AccrualRewardData.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine
class GunAccrualRewardsBase;

class GunAccrualRewardItem : public engine::Component {
public:
    void Init(GunAccrualRewardsBase* parent, const AccrualRewardData& data, int curAccrual);
    void OnRewardBtnClick();

    engine::Text* txt_AccrualValue = nullptr;
    engine::GameObject* obj_open = nullptr;
    engine::GameObject* obj_close = nullptr;
    engine::GameObject* obj_click = nullptr;
    engine::Button* btn_reward = nullptr;
    bool isCanClick() const { return _isCanClick; }
    const AccrualRewardData& data() const { return _accrualRewardData; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    GunAccrualRewardsBase* _parent = nullptr;  // an ancestor of this view
    AccrualRewardData _accrualRewardData;
    bool _isCanClick = false;
};
