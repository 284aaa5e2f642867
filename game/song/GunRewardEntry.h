// The reward utility's announce-and-grant entry as the chapter card calls it. The reward screens
// define it; until they are in the build a plain grant of diamonds and gold stands in (see
// GunRewardEntry.cpp). Main thread only.
#pragma once
#include <string>

class GunRewardUtil {
public:
    // `types` and `values` are the reward's texts ("2" and "50"); grants unless `isOnlyShow`.
    static void ShowRewardLayer(const std::string& types, const std::string& values, bool isOnlyShow);
};
