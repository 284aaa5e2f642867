/*
 * Hands out attribution tokens through one lookup helper. The named accessors each pass their own
 * name as the settings key and return a reference into the helper's cache. The accumulator tokens
 * can also be picked by number, which is how the revenue totals ask for theirs.
 */
#include "game/analytics/Event_Adjust_Type.h"

#include <map>

#include "engine/assets/Props.h"
#include "engine/platform/BuildSettings.h"

namespace {
// The first lookup of a key is final: an empty result is cached like any other, so the build
// settings must be current before the first call. The returned references stay valid because
// std::map does not move its nodes when others are added.
const std::string& Token(const char* key) {
    static std::map<std::string, std::string> cache;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    std::string value;
    if (engine::BuildSettings::HasCurrent()) {
        engine::Props s = engine::BuildSettings::Current().Section("attribution");
        if (s.valid()) value = s.String(key);
    }
    return cache.emplace(key, value).first->second;
}
}  // namespace

const std::string& Event_Adjust_Type::ad_impression() {
    return Token("ad_impression");
}
const std::string& Event_Adjust_Type::ad_impression_value() {
    return Token("ad_impression_value");
}
const std::string& Event_Adjust_Type::adi_show_success() {
    return Token("adi_show_success");
}
const std::string& Event_Adjust_Type::adv_show_success() {
    return Token("adv_show_success");
}
const std::string& Event_Adjust_Type::native_show_success() {
    return Token("native_show_success");
}
const std::string& Event_Adjust_Type::total_ads_revenue_001() {
    return Token("total_ads_revenue_001");
}
const std::string& Event_Adjust_Type::total_ads_revenue_002() {
    return Token("total_ads_revenue_002");
}
const std::string& Event_Adjust_Type::total_ads_revenue_003() {
    return Token("total_ads_revenue_003");
}
const std::string& Event_Adjust_Type::total_ads_revenue_004() {
    return Token("total_ads_revenue_004");
}
const std::string& Event_Adjust_Type::total_ads_revenue_005() {
    return Token("total_ads_revenue_005");
}
// Numbers outside 1 to 4 share the default branch, so 5, but also 0 or 6, gives the fifth token.
const std::string& Event_Adjust_Type::total_ads_revenue(int n) {
    switch (n) {
        case 1:
            return total_ads_revenue_001();
        case 2:
            return total_ads_revenue_002();
        case 3:
            return total_ads_revenue_003();
        case 4:
            return total_ads_revenue_004();
        default:
            return total_ads_revenue_005();
    }
}
