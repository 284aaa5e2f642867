// One milestone of the cumulative login bar: the claimed-day count it needs and its reward
// ("2_150" = 150 diamonds). A plain value held by the bar. Main thread only.
#pragma once
#include <string>

struct AccrualRewardData {
    int accrualValue = 0;
    std::string reward;
};
