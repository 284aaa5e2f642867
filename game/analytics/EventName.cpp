/*
 * Looks up the text of an EventName in a table indexed by the enumerator's value.
 */
#include "game/analytics/EventName.h"

#include <array>

std::string_view EventNameText(EventName e) {
    // Entries stand in enum order, from adiCount at 0 to load_fail at 36. An enumerator added in
    // the middle needs its text at the same place, or later events go out under a neighbour's
    // name; kEventNameCount must grow too, since too many entries do not compile.
    static constexpr std::array<std::string_view, kEventNameCount> kNames = {
        "adiCount",
        "advCount",
        "ad_impression",
        "ad_inter_show_success",
        "ad_reward_show_success",
        "ad_mediation_init_success",
        "ad_reward_request",
        "ad_reward_request_fail",
        "ad_reward_request_success",
        "ad_reward_click",
        "ad_reward_close",
        "ad_reward_given",
        "ad_inter_request",
        "ad_inter_request_fail",
        "ad_inter_request_success",
        "ad_inter_shouldshow",
        "ad_splash_show_success",
        "ad_native_show_success",
        "click_main_songstart",
        "click_overpage_songstart",
        "enter_ingame",
        "click_ingame_taptoplay",
        "enter_revive",
        "click_revive",
        "enter_overpage",
        "click_overpage_song",
        "click_overpage_replay",
        "click_overpage_return",
        "click_overpage_next",
        "cost_diamond",
        "gain_diamond",
        "nu_enter_ingame",
        "nu_ingame_taptoplay",
        "nu_enter_overpage",
        "load_begin",
        "load_success",
        "load_fail",
    };
    // A negative value casts to a huge index, so the one upper check covers both ends.
    auto i = static_cast<size_t>(e);
    return i < kNames.size() ? kNames[i] : std::string_view();
}
