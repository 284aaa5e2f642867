// The pop-up for a new gun level, gun fire or charm: the new look (live gun preview or icon), the
// before/after rows, and for skins an equip button. Touch input of the main canvas comes back
// after 1 s or when the entrance animation ends; closing posts "RewardLayerClose".
// Opened by GunRewardUtil through the layer manager; owned by its GameObject. Main thread only.
#pragma once
#include <string>

#include "engine/core/Object.h"
#include "game/reward/typeSpecialRewardInfo.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Animator;
class Button;
class GameObject;
class Image;
class Transform;
}  // namespace engine

class GunSpecialRewardLayer : public LayerBase {
public:
    static inline engine::Ref<GunSpecialRewardLayer> s_instance;

    void Init(const typeSpecialRewardInfo& info);
    void OnEquipBtnClick();
    void OnClickClose();
    // The end of the entrance animation.
    void onInvoke();

    std::string desItem = "Prefabs/GunUI/GunSpecialRewardDesItem";
    engine::Transform* desItemRoot = nullptr;
    engine::GameObject* renderTextureRoot = nullptr;
    engine::Button* btn_close = nullptr;
    engine::Button* btn_equip = nullptr;
    engine::Image* icon = nullptr;
    engine::Animator* iconAni = nullptr;
    engine::Animator* showAni = nullptr;  // the entrance; its end calls onInvoke
    const typeSpecialRewardInfo& specialRewardInfo() const { return _specialRewardInfo; }

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Routine WaitEntrance();
    typeSpecialRewardInfo _specialRewardInfo;
};
