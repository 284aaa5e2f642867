// The login rewards screen: six daily cards and the big seventh, the countdown to the next
// calendar day, and the cumulative milestone bar. Opened once a day by the main screen and by the
// chapter card's login button; closes when the reward pop-up it opened closes. Owned by its
// GameObject. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/messages/Messages.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class Text;
class Transform;
}  // namespace engine
class GunAccrualLoginRewards;
class GunDailyLoginRewardItem;

class UIDailyLoginLayer : public LayerBase {
public:
    static constexpr int GuideTargetSid = 1010;
    static constexpr int GuideTargetStep = 8;
    // How many charm rewards the open screen has shown, so each row offers the next locked
    // charm. A value of the run, not stored.
    static inline int32_t DailyCharmRewardShowCnt = 0;

    void Close() override;

    GunAccrualLoginRewards* accrualRewards = nullptr;
    GunDailyLoginRewardItem* rewardBigItem = nullptr;
    std::string rewardItem = "Prefabs/GunUI/GunDailyLoginRewardItem";
    engine::Transform* rewardRoot = nullptr;
    engine::Button* closeBtn = nullptr;
    engine::Button* maskBtn = nullptr;
    engine::Text* dayTxt = nullptr;
    engine::Text* timeTxt = nullptr;
    std::vector<GunDailyLoginRewardItem*> rewardItems;
    engine::DateTime freshDate() const { return _freshDate; }

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    engine::Vec2 cardSpacing{280, 320};  // the six cards stand in two rows of three
    engine::DateTime _freshDate;
    engine::Subscription _closeSub;
    bool _closed = false;
};
