// Returns its object to its pool `waitTime` seconds of game time after the object was taken
// (judgement labels, hit effects). `waitTime` is a template setting. Main thread only.
#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "game/base/TimeEvent.h"

class GunPoolItem : public engine::Component {
public:
    void StartTimer();
    float waitTime = 0;

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void OnDestroy() override;

private:
    void MakeTimeEvent();
    std::shared_ptr<TimeEvent> _timeEvent;
};
