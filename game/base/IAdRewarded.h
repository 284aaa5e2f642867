// The receiver of a rewarded ad's answer: called exactly once per accepted request that reaches
// an ad network, with `rewarded` true when the player earned the reward. Implemented by every
// screen that offers a rewarded ad.
#pragma once
#include "game/base/AdType.h"

class IAdRewarded {
public:
    virtual ~IAdRewarded() = default;
    virtual void OnAdRewarded(bool rewarded, AdType type) = 0;
};
