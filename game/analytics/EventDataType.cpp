/*
 * Maps an EventDataType to its event text by using the enumerator's value as a table index.
 */
#include "game/analytics/EventDataType.h"

#include <array>

std::string_view EventDataTypeText(EventDataType t) {
    // The order must match the enum: click_replay has value 12, so its text must be entry 12. A
    // missing entry would still compile and leave an empty text at the end.
    static constexpr std::array<std::string_view, kEventDataTypeCount> kNames = {
        "page_main",
        "page_prepare",
        "page_revive",
        "page_settlement",
        "page_show_shop",
        "click_play",
        "click_return",
        "game_start",
        "game_enter",
        "game_again",
        "game_revive",
        "click_next",
        "click_replay",
        "click_listen",
        "click_back",
        "click_song_filter",
        "game_finish",
        "play_song",
        "adv_show",
        "adv_show_success",
        "adi_show",
        "adi_show_success",
        "Ad_revenue_impression",
        "Total_Ads_Revenue_001",
        "Total_Ads_Revenue_002",
        "Total_Ads_Revenue_003",
        "user_type",
        "Ram",
    };
    auto i = static_cast<size_t>(t);
    // A value outside the table gives an empty text.
    return i < kNames.size() ? kNames[i] : std::string_view();
}
