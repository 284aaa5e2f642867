// What the special reward pop-up announces: a gun level (6), a gun fire (7) or a charm (8), with
// before/after rows. Plain values built by GunRewardUtil and handed to the pop-up. Main thread only.
#pragma once
#include <string>
#include <vector>

struct typeSpecialRewardDesInfo {
    std::string Title;
    std::string Now;
    std::string Next;
};

struct typeSpecialRewardInfo {
    int type = 0;
    std::string skinId;
    int color = 0;
    std::vector<typeSpecialRewardDesInfo> desInfos;
};
