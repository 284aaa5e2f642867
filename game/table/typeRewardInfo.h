// A reward as the tables carry it: an eRewardType code and an amount or id, both as text, and
// whether it is a chest's big reward. A plain value owned by the caller; main thread only.
#pragma once
#include <string>

struct typeRewardInfo {
    std::string type;
    std::string value;
    bool isBigReward = false;
};
