// The attribution event tokens, read once from the build settings section "attribution" (the
// service issues them for the game's account; none is written in source). An absent token is
// empty and its event is not sent. Main thread only.
#pragma once
#include <string>

struct Event_Adjust_Type {
    static const std::string& ad_impression();
    static const std::string& ad_impression_value();
    static const std::string& adi_show_success();
    static const std::string& adv_show_success();
    static const std::string& native_show_success();
    static const std::string& total_ads_revenue_001();
    static const std::string& total_ads_revenue_002();
    static const std::string& total_ads_revenue_003();
    static const std::string& total_ads_revenue_004();
    static const std::string& total_ads_revenue_005();
    // By accumulator number 1..5.
    static const std::string& total_ads_revenue(int number);
};
