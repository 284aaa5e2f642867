// The plain reward pop-up: one GunRewardItem per reward, which shows and (unless only shown)
// grants it; its close button appears after 2 s and closing posts "RewardLayerClose".
// Opened by GunRewardUtil through the layer manager; owned by its GameObject. Main thread only.
#pragma once
#include <string>

#include "engine/core/Object.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class Transform;
}  // namespace engine

class GunRewardLayer : public LayerBase {
public:
    static inline engine::Ref<GunRewardLayer> s_instance;

    void Init(const std::string& types, const std::string& values, bool isOnlyShow);
    void OnClickClose();

    std::string rewardItem = "Prefabs/GunUI/GunRewardItem";
    engine::Transform* rewardRoot = nullptr;
    engine::Button* btn_close = nullptr;

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Routine ShowClose();
    float closeDelay = 2.0f;
};
