// The base of a milestone bar: milestones in pages of N views, the page holding the first one
// still to collect shown, a fill that runs between the passed and the next milestone, and a
// page-turn animation when collecting moves the page on. A component on the bar's object, owned
// by its screen. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/messages/Messages.h"
#include "game/login/AccrualRewardData.h"

namespace engine {
class Animator;
class Image;
class Text;
class Transform;
}  // namespace engine
class GunAccrualRewardItem;

class GunAccrualRewardsBase : public engine::Component {
public:
    virtual int GetRewardState(int accrualValue);
    virtual void SetRewardState(int accrualValue, int state);
    virtual void RefreshTextShow();
    virtual void InitData() = 0;
    virtual void RefreshData();

    // The page whose first view is entry `curMinIndex`; sets isPlayAni when it changes.
    void RefreshPage();
    void RefreshShow();
    // Binds the row's views to entries m.. and returns the fill of that row.
    float DrawRow(const std::vector<GunAccrualRewardItem*>& row, int m);

    engine::Image* sliced = nullptr;
    engine::Image* Anisliced = nullptr;
    engine::Text* progressTxt = nullptr;
    engine::Animator* ani = nullptr;
    std::vector<GunAccrualRewardItem*> accrualRewardLst;
    std::vector<GunAccrualRewardItem*> aniAccrualRewardLst;
    engine::Transform* showRewardRoot = nullptr;
    engine::Transform* aniRewardRoot = nullptr;
    engine::Vec3 showRewardRootPos{};
    engine::Vec3 aniRewardRootPos{};
    int curMinIndex = 0;
    bool isPlayAni = false;
    int reachIndex = 0;
    int reachMaxCnt = 0;
    std::string localDataPath;
    std::vector<AccrualRewardData> list;
    int curAccrual = 0;
    int allAccrual = 0;
    bool firstFill = true;
    float pageWidth = 900;  // how far a page slides when it turns

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnRewardLayerClose();
    engine::Routine TurnPage();
    engine::Subscription _closeSub;
};
