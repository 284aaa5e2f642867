// One card of the seven-day login cycle: its day, reward, claimed mark and today's highlight;
// tapping today's card claims it. Six are made by UIDailyLoginLayer from a card template, the big
// seventh sits in the screen's own template; owned by its GameObject. Main thread only.
#pragma once
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace engine
class DailyLoginRewardData;

class GunDailyLoginRewardItem : public engine::Component {
public:
    void Init(const DailyLoginRewardData& data);
    void OnRewardBtnClick();
    // Whether this card is the one to claim today.
    bool IsToday() const;

    engine::Text* descTxt = nullptr;
    engine::Text* titleTxt = nullptr;
    engine::Image* iconImg = nullptr;
    engine::Button* rewardBtn = nullptr;
    engine::GameObject* stateRoot = nullptr;
    engine::GameObject* effectRoot = nullptr;
    engine::GameObject* commonBg = nullptr;
    engine::GameObject* specialBg = nullptr;

    int id() const { return _id; }
    int rewardId() const { return _rewardId; }
    bool isGetReward() const { return _isGetReward; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void SetAmountDesc(int amount);
    int _id = 0;
    std::string _type;
    std::string _value;
    int _cnt = 0;
    int _rewardId = 0;
    bool _isGetReward = false;
};
