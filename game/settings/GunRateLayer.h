// The five-star rating prompt: four or five stars lead to the in-app review, or to the store
// page when a review was already asked within the last month; fewer only close it. Sends
// "RateLayerClose" whenever it closes (the result screen waits for it). A pop-up, owned by its
// object. Main thread only.
#pragma once
#include <vector>

#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class GameObject;
class Transform;
}  // namespace engine

class GunRateLayer : public LayerBase {
public:
    std::vector<engine::Button*> starLst;
    engine::Button* closeBtn = nullptr;
    engine::Button* ensureBtn = nullptr;
    engine::Transform* content = nullptr;
    engine::Transform* root = nullptr;
    int _starCnt = 0;

    void ChooseStars(int n);
    void OnClickClose();
    void OnClickEnsure();

protected:
    void Awake() override;
};
