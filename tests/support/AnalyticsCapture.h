// A capture of everything the game reports to the analytics services, for any screen's test:
// construct one in a test (after the harness set-up) and it installs recording doubles for the
// product-analytics, event-service, attribution and social clients; every call lands in `calls`
// in order. The event service's dependency check answers "Available" at once unless a test set
// `eventServiceCheck` to another answer or to hold it (`holdDependencyCheck`, then
// `CompleteDependencyCheck`). Uninstalls on destruction. Main thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "game/analytics/AnalyticsClients.h"

namespace testing_support {

struct AnalyticsCall {
    std::string service;  // "product", "event", "attribution", "social"
    std::string kind;     // "track", "user_set", "super", "event", "ad_revenue", "activate"
    std::string name;     // event name, property name or token
    AnalyticProps props;  // product properties (with "value" for user_set)
    bool hasProps = false;
    std::vector<EventParam> params;  // event-service parameters
    AdRevenueRecord revenue;
};

class AnalyticsCapture {
public:
    AnalyticsCapture();
    ~AnalyticsCapture();

    std::vector<AnalyticsCall> calls;
    std::string eventServiceCheck = "Available";
    bool holdDependencyCheck = false;
    bool socialInitialized = false;
    bool socialInitSucceeds = true;

    void CompleteDependencyCheck(const std::string& result);
    // Names of one service's calls of one kind, in order.
    std::vector<std::string> Names(const std::string& service, const std::string& kind) const;
    // The last call matching, or null.
    const AnalyticsCall* Last(const std::string& service, const std::string& name) const;
    int Count(const std::string& service, const std::string& name) const;

    std::function<void(bool)> socialHideCallback;

private:
    IEventServiceClient::DependencyCallback pendingCheck_;
};

// The typed parameter named `name` of an event-service call, or null.
const EventParam* FindParam(const AnalyticsCall& call, const std::string& name);
// The product property named `name`, or null.
const AnalyticValue* FindProp(const AnalyticsCall& call, const std::string& name);

}  // namespace testing_support
