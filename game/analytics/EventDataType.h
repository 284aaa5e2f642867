// Names of the event service's page events; the enumerator's name is the event sent. Only
// click_replay is sent by the game (the result screen's replay button). Plain values; any thread.
#pragma once
#include <string_view>

enum class EventDataType {
    page_main,
    page_prepare,
    page_revive,
    page_settlement,
    page_show_shop,
    click_play,
    click_return,
    game_start,
    game_enter,
    game_again,
    game_revive,
    click_next,
    click_replay,
    click_listen,
    click_back,
    click_song_filter,
    game_finish,
    play_song,
    adv_show,
    adv_show_success,
    adi_show,
    adi_show_success,
    Ad_revenue_impression,
    Total_Ads_Revenue_001,
    Total_Ads_Revenue_002,
    Total_Ads_Revenue_003,
    user_type,
    Ram,
};

constexpr int kEventDataTypeCount = 28;

std::string_view EventDataTypeText(EventDataType t);
