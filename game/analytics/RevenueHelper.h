// Turns every paid ad impression into revenue reports: the event service's impression events,
// the attribution revenue record, five running accumulators that fire past small thresholds, and
// the per-country daily percentile milestones whose thresholds a remote file may replace once per
// launch. A component of the first scene (static `Instance`); the ads call the statics.
// Main thread only.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"

class IHttpPoster;
class IHttpCall;

// One paid mediated impression as the ad facade hands it over.
struct RevenueImpression {
    std::string adUnitIdentifier;
    std::string adFormat;
    std::string networkName;
    std::string placement;
    double revenue = 0;  // US dollars
};

class RevenueHelper : public engine::Component {
public:
    using Thresholds = std::map<std::string, std::vector<double>>;

    static inline RevenueHelper* Instance = nullptr;

    static void ReportRevenue(const RevenueImpression& impression);
    static void ReportNativeRevenue(double revenue, const std::string& network, const std::string& unitName,
                                    const std::string& format, const std::string& placement);
    void ReportAdImpressionRevenue(const RevenueImpression& impression);
    void ReportTotalAdRevenue001(double revenue);
    void ReportTotalAdRevenue002(double revenue);
    void ReportTotalAdRevenue003(double revenue);
    void ReportTotalAdRevenue004(double revenue);
    void ReportTotalAdRevenue005(double revenue);
    void ReportAdsRevenueTop(double revenue);
    void ResetDayValue();

    // The region of the desktop locale (LC_ALL, LC_MESSAGES, LANG: "en_US.UTF-8" → "US");
    // "Error " + the reason when none can be read.
    static std::string GetISOCountryCode();
    static bool IsNewerDay(engine::DateTime time0, engine::DateTime time1);
    // Reads a threshold file: an object of country → at least five numbers, each written with a
    // decimal point. False (and `error` says why) for anything else; `out` is then untouched.
    static bool ToDouble(std::string_view json, Thresholds& out, std::string& error);
    static Thresholds BuiltInThresholds();

    // The stored values (invariant-culture text for the accumulators).
    static double Total_Ads_Revenue(int number);
    static void SetTotal_Ads_Revenue(int number, double value);
    static int UpRevenueIndex();
    static void SetUpRevenueIndex(int value);
    static engine::DateTime lastRevDate();
    static void SetlastRevDate(engine::DateTime value);
    double TotalRevenue();

    const Thresholds& revenueDic() const { return _revenueDic; }
    // For tests and the app: where the remote file comes from (defaults: the settings).
    void SetHttpPoster(std::unique_ptr<IHttpPoster> poster);

    RevenueHelper();
    ~RevenueHelper() override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void ReportTotal(int number, double revenue);
    engine::Routine StartUpdateRevenueJson();

    Thresholds _revenueDic;
    double _totalRevenue = 0;
    std::unique_ptr<IHttpPoster> poster_;
    std::unique_ptr<IHttpCall> call_;
};
