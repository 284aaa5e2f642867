// One chest of the key-chest screen: closed (bobbing at a random phase) until a key opens it, then
// its drawn reward. Created nine times by GunKeyCollectLayer under its chest root; owned by its
// GameObject. Main thread only.
#pragma once
#include <optional>

#include "engine/core/Component.h"
#include "game/table/typeRewardInfo.h"

namespace engine {
class Animator;
class Button;
class GameObject;
}  // namespace engine
class GunKeyCollectLayer;
class GunRewardItem;
class GunRewardPool;

class GunKeyRewardItem : public engine::Component {
public:
    void InitData(GunRewardPool* rewardPool, GunKeyCollectLayer* parent);
    void OnRewardBtnClick();

    engine::Animator* ani = nullptr;
    GunRewardItem* item = nullptr;
    engine::GameObject* mask = nullptr;
    engine::Button* rewardBtn = nullptr;
    bool isCanShowNormal = true;
    bool isRewardClick = false;
    // What this chest gave, once opened.
    const std::optional<typeRewardInfo>& drawn() const { return _drawn; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Routine Reveal();
    GunRewardPool* _rewardPool = nullptr;
    GunKeyCollectLayer* _parent = nullptr;  // the layer owns this chest's object
    std::optional<typeRewardInfo> _drawn;
};
