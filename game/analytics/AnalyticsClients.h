// The small client interfaces the reporting fronts talk to, one per outside service: product
// analytics, the event service, attribution and the social SDK. The desktop answers are in
// DesktopAnalytics; tests install recording doubles. Owned by AnalyticsServices.
// Main thread only, except where a callback says it may arrive on a worker thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/analytics/AnalyticValue.h"

// The product-analytics SDK: events with properties, super and user properties, device id.
class IProductAnalyticsClient {
public:
    virtual ~IProductAnalyticsClient() = default;
    virtual void Start(const std::string& appId, const std::string& serverUrl, const std::string& mode,
                       const std::string& timeZone) = 0;
    virtual void EnableAttributionSharing() = 0;
    virtual void SetLogging(bool enabled) = 0;
    virtual void SetSuperProperties(const AnalyticProps& props) = 0;
    virtual void EnableAutoTrack(int flags) = 0;
    virtual std::string DeviceId() = 0;
    virtual void Track(const std::string& eventName, const AnalyticProps* props) = 0;
    virtual void UserSet(const std::string& name, const AnalyticValue& value) = 0;
};

// One typed parameter of the event service: a float, an integer or a text.
struct EventParam {
    enum class Kind { Double, Long, Text };
    std::string name;
    Kind kind = Kind::Text;
    double d = 0;
    int64_t l = 0;
    std::string s;
    bool operator==(const EventParam&) const = default;
};

// The event service of the kind used for ad-revenue optimisation.
class IEventServiceClient {
public:
    virtual ~IEventServiceClient() = default;
    // Answers once with "Available" or the reason it is not; the answer may come on any thread.
    using DependencyCallback = std::function<void(const std::string& result)>;
    virtual void CheckDependencies(DependencyCallback done) = 0;
    virtual void FixDependencies(DependencyCallback done) = 0;
    virtual void LogEvent(const std::string& name, const std::vector<EventParam>& params) = 0;
};

// The attribution service: events by short token, and ad revenue records.
struct AdRevenueRecord {
    std::string source;
    double revenue = 0;
    std::string currency;
    std::string network;  // empty when the impression did not say
    std::string unit;
    std::string placement;
};

class IAttributionClient {
public:
    virtual ~IAttributionClient() = default;
    virtual void TrackEvent(const std::string& token) = 0;
    virtual void TrackAdRevenue(const AdRevenueRecord& record) = 0;
};

// The social SDK, initialised only for app-activation tracking.
class ISocialClient {
public:
    virtual ~ISocialClient() = default;
    virtual bool IsInitialized() = 0;
    // `onInit(success)`; `onHideUnity(isGameShown)` when the SDK covers or uncovers the game.
    virtual void Init(std::function<void(bool)> onInit, std::function<void(bool)> onHideUnity) = 0;
    virtual void ActivateApp() = 0;
};
