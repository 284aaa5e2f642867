// The key-chest screen: opened with three keys (spent on entry), nine closed chests each opened
// by one key and revealing a reward drawn without replacement; twice per opening an ad gives three
// more keys. Opened by the result screen and the chapter card through the layer manager; owned by
// its GameObject; the draw pool lives with it. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/base/IAdRewarded.h"
#include "game/reward/GunRewardPool.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class CanvasGroup;
class GameObject;
class Image;
class Transform;
}  // namespace engine
class GunKeyRewardItem;
class GunRewardItem;

class GunKeyCollectLayer : public LayerBase, public IAdRewarded {
public:
    static constexpr int ChestCount = 9;
    static constexpr int KeysPerAd = 3;

    int KeyCnt() const { return _keyCnt; }
    void KeyCnt(int value);  // refreshes the key images and the button groups

    void SetBigReward();
    void CreateRewardItems();
    void RefreshKeyShow();
    void RefreshBtnRoot();
    void OnAdBtnClick();
    // Leaves at once with no key unused, else asks first (the unused keys are lost).
    void OnCloseBtnClick();
    void Leave();
    void OnNextBtnClick();
    void OnAdRewarded(bool rewarded, AdType type) override;

    GunRewardPool* rewardPool() const { return _rewardPool.get(); }
    int adCnt() const { return _adCnt; }
    bool isDelayEnd = false;

    std::vector<engine::Image*> KeyLst;
    engine::Transform* rewardItemRoot = nullptr;
    std::string rewardItem = "Prefabs/GunUI/GunKeyRewardItem";
    std::vector<GunKeyRewardItem*> rewardItems;
    engine::GameObject* adRoot = nullptr;
    engine::CanvasGroup* adGroup = nullptr;
    engine::GameObject* commonRoot = nullptr;
    engine::GameObject* nextRoot = nullptr;
    engine::Button* nextBtn = nullptr;
    engine::Button* adBtn = nullptr;
    engine::Button* closeBtn = nullptr;
    GunRewardItem* bigReward = nullptr;

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine SettleAdRoot();
    std::unique_ptr<GunRewardPool> _rewardPool;
    int _adCnt = 0;
    int _keyCnt = 0;
    engine::Vec2 chestSpacing{300, 300};
};
