/*
 * Each paid impression enters through one of two static calls, which do nothing until a component
 * has set `Instance`. Both send the impression events, add the revenue to five accumulators kept
 * in the settings store and write an attribution record; mediated impressions also feed a day
 * total that is checked against the thresholds of the player's country. The day total lives in
 * memory, while the accumulators, the next milestone and the last day seen are stored. The
 * threshold table starts with built-in values, and a routine begun in `Start` may replace it as a
 * whole.
 */
#include "game/analytics/RevenueHelper.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/Log.h"
#include "engine/platform/BuildSettings.h"
#include "engine/store/SettingsStore.h"
#include "engine/text/Ascii.h"
#include "engine/text/Culture.h"
#include "game/analytics/AnalyticHelper.h"
#include "game/analytics/AnalyticsServices.h"
#include "game/analytics/Event_Adjust_Type.h"
#include "game/analytics/IHttpPoster.h"
#include "game/base/GunGameLog.h"

ENGINE_COMPONENT(RevenueHelper);

namespace {

constexpr const char* kRemotePath = "/android/public/Zuvuze.json.txt";

// The single-precision 0.01 … 0.05, widened: the comparisons must match those values exactly.
constexpr double kThreshold[5] = {static_cast<double>(0.01f), static_cast<double>(0.02f),
                                  static_cast<double>(0.03f), static_cast<double>(0.04f),
                                  static_cast<double>(0.05f)};

// Accumulator 1 is stored without a number while 2 gives "Total_Ads_Revenue_002", so key and event
// name differ for 1 only. Changing a key here would lose the totals already stored on players'
// machines.
std::string AccumulatorKey(int n) {
    return n == 1 ? "Total_Ads_Revenue" : "Total_Ads_Revenue_00" + std::to_string(n);
}
std::string AccumulatorEvent(int n) {
    return "Total_Ads_Revenue_00" + std::to_string(n);
}

// Falls back both when no build settings are loaded and when they have no "revenue" section, so
// callers need no check of their own.
std::string Setting(const char* key, const char* fallback = "") {
    if (!engine::BuildSettings::HasCurrent()) return fallback;
    engine::Props s = engine::BuildSettings::Current().Section("revenue");
    return s.valid() ? s.String(key, fallback) : fallback;
}

AnalyticProps ImpressionParams(const std::string& network, const std::string& unit, const std::string& format,
                               double revenue) {
    return {{"ad_platform", Setting("adPlatform")},
            {"ad_source", network},
            {"ad_unit_name", unit},
            {"ad_format", format},
            {"value", revenue},
            {"currency", "USD"}};
}

// The format becomes part of the first event's name in lower case: "BANNER" gives
// "ad_impression_banner". The same parameters go out under all three names.
void SendImpressionEvents(const std::string& format, const AnalyticProps& params) {
    AnalyticHelper::LogEvent("ad_impression_" + engine::text::AsciiLower(format), params);
    AnalyticHelper::LogEvent("ad_impression_value", params);
    AnalyticHelper::LogEvent("ad_impression", params);
    AnalyticHelper::AdjustEvent(Event_Adjust_Type::ad_impression_value());
}

void RecordAttributionRevenue(double revenue, const std::string& network, const std::string& unit,
                              const std::string& placement) {
    AnalyticsServices::Attribution().TrackAdRevenue(
        AdRevenueRecord{Setting("revenueSource"), revenue, "USD", network, unit, placement});
}

}  // namespace

RevenueHelper::RevenueHelper() : _revenueDic(BuiltInThresholds()) {}
// Defined here because the header only forward-declares the poster and call types, and their
// unique_ptr members need the complete types to be destroyed.
RevenueHelper::~RevenueHelper() = default;

// Each list runs from the highest amount to the lowest: index 0 is the top 10 percent milestone
// and index 4 the top 50 percent one, which is tried first each day.
RevenueHelper::Thresholds RevenueHelper::BuiltInThresholds() {
    return {{"US", {0.305, 0.193, 0.136, 0.1, 0.073}},
            {"VN", {0.049, 0.03, 0.02, 0.015, 0.011}},
            {"RU", {0.053, 0.033, 0.023, 0.017, 0.012}}};
}

void RevenueHelper::Awake() {
    Instance = this;
}

// A later instance may already have taken the static over in its `Awake`; the check keeps the
// older one from clearing it.
void RevenueHelper::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

// Takes effect only if set before the download routine looks for a poster, since that routine
// makes the desktop one when there is none.
void RevenueHelper::SetHttpPoster(std::unique_ptr<IHttpPoster> poster) {
    poster_ = std::move(poster);
}

void RevenueHelper::Start() {
    StartRoutine(StartUpdateRevenueJson());
}

engine::Routine RevenueHelper::StartUpdateRevenueJson() {
    const std::string host = Setting("configHost");
    if (host.empty()) co_return;
    if (!poster_) poster_ = MakeDesktopHttpPoster();
    HttpCallRequest req;
    req.url = host + kRemotePath;
    req.caFile = Setting("caFile");
    // The call is held in a member because dropping it aborts the request, so destroying the
    // component also ends a download under way.
    call_ = poster_->Send(std::move(req));
    while (!call_->done()) co_await engine::RealSeconds(0.1f);
    if (!call_->Ok()) {
        GunGameLog::Warn("revenue thresholds: " + (call_->error().empty()
                                                       ? "HTTP " + std::to_string(call_->status())
                                                       : call_->error()));
        call_.reset();
        co_return;
    }
    Thresholds parsed;
    std::string error;
    // Copied before the reset, because `body()` returns a reference into the call that is about to
    // be destroyed.
    const std::string body = call_->body();
    call_.reset();
    if (!ToDouble(body, parsed, error)) {
        engine::Log::Error("Error getting response " + error);
        co_return;
    }
    // An empty object parses without error but would switch off every milestone, so the present
    // table is kept. A filled one is not merged: a file with "US" alone drops the built-in VN and
    // RU.
    if (!parsed.empty()) {
        _revenueDic = std::move(parsed);
        engine::SettingsStore::Current().SetString("Zuvuze_Json_Data", body);
    }
}

bool RevenueHelper::ToDouble(std::string_view text, Thresholds& out, std::string& error) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (!doc.is_object()) {
        error = "the thresholds are not an object";
        return false;
    }
    Thresholds result;
    for (const auto& [country, list] : doc.items()) {
        // A milestone reads indexes 0 to 4, so a shorter list would be read past its end.
        if (!list.is_array() || list.size() < 5) {
            error = "thresholds of " + country + " are not a list of at least five numbers";
            return false;
        }
        std::vector<double> values;
        for (const auto& v : list) {
            // Integers are refused as well as text: 1 fails the whole file, while 1.0 passes.
            if (!v.is_number_float()) {
                error = "threshold " + v.dump() + " of " + country + " is not a decimal number";
                return false;
            }
            values.push_back(v.get<double>());
        }
        result.emplace(country, std::move(values));
    }
    out = std::move(result);
    return true;
}

std::string RevenueHelper::GetISOCountryCode() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // The first variable that is set and not empty decides. With LC_ALL="C" the result is an
        // error text even if LANG names a region.
        if (!v || !*v) continue;
        std::string locale(v);
        auto us = locale.find('_');
        // Two characters must follow the underscore. In "en_US.UTF-8" it stands at 2, so 5 is
        // within the length and "US" is cut out; "en_U" has length 4 and is refused.
        if (us == std::string::npos || us + 3 > locale.size()) return "Error locale has no region: " + locale;
        std::string region = locale.substr(us + 1, 2);
        // Only capital letters count, so "es_419" has no region here. The cast is needed because
        // `isupper` is undefined for negative char values.
        if (!std::isupper(static_cast<unsigned char>(region[0])) ||
            !std::isupper(static_cast<unsigned char>(region[1])))
            return "Error locale has no region: " + locale;
        return region;
    }
    return "Error no locale set";
}

// Compares calendar days, not elapsed time: 00:01 is newer than 23:59 of the evening before, but
// 23:59 is not newer than 00:01 of the same day. A clock set back gives false.
bool RevenueHelper::IsNewerDay(engine::DateTime time0, engine::DateTime time1) {
    return time0 > time1 && time0.Date() > time1.Date();
}

double RevenueHelper::Total_Ads_Revenue(int number) {
    std::string text = engine::SettingsStore::Current().GetString(AccumulatorKey(number), "0");
    double value = 0;
    // Unreadable text is logged and counts as 0, so the next impression starts the accumulator
    // over.
    if (!engine::text::TryParseDouble(text, value)) {
        GunGameLog::Error("Total_Ads_Revenue_00" + std::to_string(number) + " GetString error" + text);
        return 0;
    }
    return value;
}

void RevenueHelper::SetTotal_Ads_Revenue(int number, double value) {
    engine::SettingsStore::Current().SetString(AccumulatorKey(number), engine::text::DoubleToString(value));
}

// The default of 4 is the lowest milestone, the same value a new day sets. A stored -1 means the
// day's milestones have all been reported.
int RevenueHelper::UpRevenueIndex() {
    return engine::SettingsStore::Current().GetInt("UpRevenueIndex", 4);
}
void RevenueHelper::SetUpRevenueIndex(int value) {
    engine::SettingsStore::Current().SetInt("UpRevenueIndex", value);
}

// A missing or unreadable date becomes 1 January 2000, which makes the next check treat today as a
// new day.
engine::DateTime RevenueHelper::lastRevDate() {
    const engine::DateTime fallback = engine::DateTime::FromParts(2000, 1, 1);
    std::string text =
        engine::SettingsStore::Current().GetString("lastRevDate", engine::text::ToShortDateString(fallback));
    engine::DateTime d;
    return engine::text::TryParseShortDate(text, d) ? d : fallback;
}

void RevenueHelper::SetlastRevDate(engine::DateTime value) {
    engine::SettingsStore::Current().SetString("lastRevDate", engine::text::ToShortDateString(value));
}

// The reset comes first, so a read after midnight gives 0 and not yesterday's sum.
double RevenueHelper::TotalRevenue() {
    ResetDayValue();
    return _totalRevenue;
}

void RevenueHelper::ReportRevenue(const RevenueImpression& info) {
    if (!Instance) return;
    // An exception ends the remaining reports of this impression but does not reach the ads code.
    // The attribution record comes last here, so it is skipped when an earlier step throws.
    try {
        Instance->ReportAdImpressionRevenue(info);
        Instance->ReportTotalAdRevenue001(info.revenue);
        Instance->ReportTotalAdRevenue002(info.revenue);
        Instance->ReportTotalAdRevenue003(info.revenue);
        Instance->ReportTotalAdRevenue004(info.revenue);
        Instance->ReportTotalAdRevenue005(info.revenue);
        Instance->ReportAdsRevenueTop(info.revenue);
        RecordAttributionRevenue(info.revenue, info.networkName, info.adUnitIdentifier, info.placement);
    } catch (const std::exception& e) {
        GunGameLog::Error(std::string("ReportRevenue: ") + e.what());
    }
}

void RevenueHelper::ReportAdImpressionRevenue(const RevenueImpression& info) {
    SendImpressionEvents(info.adFormat, ImpressionParams(info.networkName, info.adUnitIdentifier,
                                                         info.adFormat, info.revenue));
}

void RevenueHelper::ReportNativeRevenue(double revenue, const std::string& network,
                                        const std::string& unitName, const std::string& format,
                                        const std::string& /*placement*/) {
    if (!Instance) return;
    try {
        // Recorded first, unlike in `ReportRevenue`, so a failure in the events below cannot
        // prevent it. Native revenue reaches the accumulators but not the day total.
        RecordAttributionRevenue(revenue, "", "", "");
        AnalyticProps params = ImpressionParams(network, unitName, format, revenue);
        for (int n = 1; n <= 5; ++n) Instance->ReportTotal(n, revenue);
        SendImpressionEvents(format, params);
    } catch (const std::exception& e) {
        GunGameLog::Error(std::string("ReportNativeRevenue: ") + e.what());
    }
}

void RevenueHelper::ReportTotalAdRevenue001(double revenue) {
    ReportTotal(1, revenue);
}
void RevenueHelper::ReportTotalAdRevenue002(double revenue) {
    ReportTotal(2, revenue);
}
void RevenueHelper::ReportTotalAdRevenue003(double revenue) {
    ReportTotal(3, revenue);
}
void RevenueHelper::ReportTotalAdRevenue004(double revenue) {
    ReportTotal(4, revenue);
}
void RevenueHelper::ReportTotalAdRevenue005(double revenue) {
    ReportTotal(5, revenue);
}

// `number` must be 1 to 5, as it indexes the threshold table unchecked.
void RevenueHelper::ReportTotal(int number, double revenue) {
    double total = Total_Ads_Revenue(number) + revenue;
    // Stored before the event is sent: if sending throws, the total survives and fires again with
    // the next impression.
    SetTotal_Ads_Revenue(number, total);
    // The widened floats are not the decimal values: 0.01f is just below 0.01, so a total of 0.01
    // fires, while 0.05f is just above 0.05, so a total of 0.05 does not.
    if (total >= kThreshold[number - 1]) {
        AnalyticHelper::LogEvent(AccumulatorEvent(number),
                                 AnalyticProps{{"currency", "USD"}, {"value", total}});
        AnalyticHelper::AdjustEvent(Event_Adjust_Type::total_ads_revenue(number));
        // What exceeds the threshold is not carried over. For accumulator 1, a stored 0.006 plus
        // 0.005 reports 0.011 and starts again from 0.
        SetTotal_Ads_Revenue(number, 0);
    }
}

void RevenueHelper::ResetDayValue() {
    engine::DateTime now = engine::Clock::Now();
    if (IsNewerDay(now, lastRevDate())) {
        _totalRevenue = 0;
        SetUpRevenueIndex(4);
        SetlastRevDate(now);
    }
}

void RevenueHelper::ReportAdsRevenueTop(double revenue) {
    // The error texts of the country lookup match no country code, so an unreadable locale ends
    // here like an unlisted country, before anything is added to the day total.
    auto it = _revenueDic.find(GetISOCountryCode());
    if (it == _revenueDic.end()) return;
    ResetDayValue();
    _totalRevenue += revenue;
    int i = UpRevenueIndex();
    if (i < 0) return;
    ResetDayValue();
    // Read again because the second reset may have begun a new day and put the index back to 4.
    i = UpRevenueIndex();
    if (i < 0 || static_cast<size_t>(i) >= it->second.size()) return;
    // At most one milestone is reported per impression. In the US with index 4, a total of 0.2
    // passes 0.073 and logs "AdLTV_OneDay_Top50Percent"; the 0.1 milestone at index 3 waits for
    // the next impression.
    if (_totalRevenue > it->second[static_cast<size_t>(i)]) {
        AnalyticHelper::LogEvent("AdLTV_OneDay_Top" + std::to_string(10 * i + 10) + "Percent",
                                 AnalyticProps{{"currency", "USD"}, {"value", _totalRevenue}});
        // After index 0, the top 10 percent, this stores -1, which silences milestones until the
        // day changes.
        SetUpRevenueIndex(i - 1);
    }
}
