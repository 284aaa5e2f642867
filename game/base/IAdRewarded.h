// The receiver of a rewarded ad's answer: called exactly once per accepted request that reaches
// an ad network, with `rewarded` true when the player earned the reward. The answer comes once the
// ad has closed, so what the reward starts never runs behind the ad. Implemented by every screen
// that offers a rewarded ad.
#pragma once
#include "game/base/AdType.h"

// Why an answer came back unrewarded: no ad could be shown, or the player closed it before it
// paid (a screen says the second differently: another try would show an ad).
enum class AdRefusal { NotReady, ClosedEarly };

class IAdRewarded {
public:
    virtual ~IAdRewarded() = default;
    virtual void OnAdRewarded(bool rewarded, AdType type) = 0;
    // Set by the ad facade just before an unrewarded answer.
    AdRefusal lastRefusal = AdRefusal::NotReady;
};
