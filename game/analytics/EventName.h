// Names of product-analytics events and of two user properties; the enumerator's name is the
// text sent. Below, the catalogue every sender must follow (where it is sent from; properties
// with their types). Plain values; any thread.
// clang-format off
//
// Product analytics, AnalyticDataHelper::Track:
// | event                         | sent from                                        | properties                                      |
// |-------------------------------|--------------------------------------------------|-------------------------------------------------|
// | ad_mediation_init_success     | ads: mediation SDK initialised                   | —                                               |
// | ad_reward_request             | ads: rewarded load starts                        | —                                               |
// | ad_reward_request_success     | ads: rewarded loaded                             | —                                               |
// | ad_reward_request_fail        | ads: rewarded load failed                        | "errorMessage" text                             |
// | ad_reward_show_success        | ads: rewarded displayed                          | "type" AdType                                   |
// | ad_reward_click               | ads: rewarded clicked                            | "type" AdType                                   |
// | ad_reward_given               | ads: reward callback                             | "type" AdType                                   |
// | ad_reward_close               | ads: rewarded closed                             | "isFinish" bool                                 |
// | ad_inter_request              | ads: interstitial load starts                    | —                                               |
// | ad_inter_request_success      | ads: interstitial loaded                         | —                                               |
// | ad_inter_request_fail         | ads: interstitial load failed                    | "errorMessage" text                             |
// | ad_inter_shouldshow           | ads: interstitial request passed the debounce    | "type" text (the AdType name)                   |
// | ad_inter_show_success         | ads: interstitial displayed                      | "type" AdType                                   |
// | ad_impression                 | ads: mediated revenue paid                       | "adtype" text (format, lower case), "adrevenue" double, "unitid" text |
// | "ad_impression"               | ads: app-open revenue paid                       | "adtype" = "opanad", "adrevenue" double, "unitid" text |
// | "ad_impression"               | native ad bridge: native revenue                 | as the native bridge defines                    |
// | "ad_native_shouldshow", "ad_native_load_success", "ad_native_hide", "ad_native_click", ad_native_show_success | native ad bridge | as the native bridge defines |
// | load_begin                    | song loading screen: beat map, then audio starts | "type" text ("json"/"mp3"), "ID" int            |
// | load_success                  | song loading screen: beat map or audio loaded    | "type" text, "ID" int                           |
// | load_fail                     | song loading screen: beat map or audio failed    | "type" text, "ID" int, "error_code" text        |
// | enter_ingame                  | HUD created                                      | "songname" int (song id)                        |
// | nu_enter_ingame               | HUD created during the tutorial                  | —                                               |
// | click_ingame_taptoplay        | HUD: tap to start                                | "songname" int, "isReplay" bool, "skinID" int   |
// | nu_ingame_taptoplay           | HUD: tap to start before the first result screen | —                                               |
// | enter_revive                  | relive layer opens                               | "songname" int, "percent" double, "Speed" float |
// | click_revive                  | relive ad button                                 | "songname" int                                  |
// | enter_overpage                | result screen opens                              | "songname" int, "percent" int, "star" int       |
// | nu_enter_overpage             | first result screen ever                         | —                                               |
// | click_overpage_return         | result screen back                               | "songname" int                                  |
// | click_overpage_next           | result screen next song                          | "songname" text (next song's name)              |
// | click_overpage_replay         | result screen replay                             | "song_id" int                                   |
// | click_main_songstart          | song list opened from home: song started         | "songname" int, "type" text ("free"/"diamond"/"ad") |
// | click_overpage_songstart      | song list opened from the result: song started   | "songname" int, "type" text                     |
// | "gain_coin"                   | result, composition board, key chests            | "way" text ("playSong"/"sellGun"/"adCoin"/"keyReward"), "num" int64 |
// | "cost_coin"                   | composition board: gun bought                    | "way" = "weapons", "num" int64                  |
// | "click_adCoin"                | composition board: gold for an ad                | —                                               |
// | "megre_weapon"                | composition board: two guns merged               | "lv" int (new level)                            |
// | "click_main_mergeTab"         | home screen merge tab                            | —                                               |
// | "click_starreward"            | chapter star reward claimed                      | "star" int                                      |
// | "nu_click_starreward"         | the same, the first time ever                    | "star" int                                      |
// | "enter_rate"                  | rating layer opens                               | —                                               |
// | "click_rate"                  | rating confirmed                                 | "star" int                                      |
// ad_splash_show_success, click_overpage_song, cost_diamond, gain_diamond have no sender.
//
// User properties, AnalyticDataHelper::UserSet: "user_lt", "user_ab", "user_ram", "user_bluetooth"
// (start-up, here); adiCount, advCount (ads, after each interstitial / rewarded show); "user_lv"
// (composition board: highest gun level, text).
//
// Event service, AnalyticHelper: "adi_show_success", "adv_show_success" with "type" (ads);
// "ad_impression_<format>", "ad_impression_value", "ad_impression", "Total_Ads_Revenue_001".."005"
// and "AdLTV_OneDay_Top<N>Percent" (RevenueHelper, here); click_replay with "song_id" int, paged
// (result screen replay, through TrackEvent(EventDataType::click_replay, ..., true)).
// Attribution, AnalyticHelper::AdjustEvent: the Event_Adjust_Type tokens (ads, native bridge, here).
// clang-format on
#pragma once
#include <string_view>

enum class EventName {
    adiCount,
    advCount,
    ad_impression,
    ad_inter_show_success,
    ad_reward_show_success,
    ad_mediation_init_success,
    ad_reward_request,
    ad_reward_request_fail,
    ad_reward_request_success,
    ad_reward_click,
    ad_reward_close,
    ad_reward_given,
    ad_inter_request,
    ad_inter_request_fail,
    ad_inter_request_success,
    ad_inter_shouldshow,
    ad_splash_show_success,
    ad_native_show_success,
    click_main_songstart,
    click_overpage_songstart,
    enter_ingame,
    click_ingame_taptoplay,
    enter_revive,
    click_revive,
    enter_overpage,
    click_overpage_song,
    click_overpage_replay,
    click_overpage_return,
    click_overpage_next,
    cost_diamond,
    gain_diamond,
    nu_enter_ingame,
    nu_ingame_taptoplay,
    nu_enter_overpage,
    load_begin,
    load_success,
    load_fail,
};

constexpr int kEventNameCount = 37;

std::string_view EventNameText(EventName e);
