/*
 * Records analytics traffic by putting a double in place of each service client. The doubles share
 * one AnalyticsCapture by reference: they append to its single list, which keeps the order across
 * services, and read its public fields to decide how to answer. A test sets those fields before
 * the game code calls in, then searches the list with the query methods and the two free Find
 * functions.
 */
#include "tests/support/AnalyticsCapture.h"

#include <memory>

#include "game/analytics/AnalyticsServices.h"

namespace testing_support {
namespace {

// Fills only the three identifying texts. Properties, parameters and revenue stay at their
// defaults for the caller to add, and hasProps stays false.
AnalyticsCall Make(std::string service, std::string kind, std::string name) {
    AnalyticsCall c;
    c.service = std::move(service);
    c.kind = std::move(kind);
    c.name = std::move(name);
    return c;
}

class Product final : public IProductAnalyticsClient {
public:
    explicit Product(AnalyticsCapture& c) : c_(c) {}
    // Only the app id is kept, as the call's name; the other three arguments are dropped.
    void Start(const std::string& appId, const std::string&, const std::string&,
               const std::string&) override {
        c_.calls.push_back(Make("product", "start", appId));
    }
    // This and SetLogging leave no entry, so they do not affect counts or order.
    void EnableAttributionSharing() override {}
    void SetLogging(bool) override {}
    void SetSuperProperties(const AnalyticProps& props) override {
        AnalyticsCall call = Make("product", "super", "");
        call.props = props;
        call.hasProps = true;
        c_.calls.push_back(std::move(call));
    }
    void EnableAutoTrack(int flags) override {
        c_.calls.push_back(Make("product", "autotrack", std::to_string(flags)));
    }
    std::string DeviceId() override { return "test-device"; }
    void Track(const std::string& name, const AnalyticProps* props) override {
        AnalyticsCall call = Make("product", "track", name);
        // Keeps a null pointer distinct from an empty set: null leaves hasProps false, while an
        // empty set makes it true with no properties.
        if (props) {
            call.props = *props;
            call.hasProps = true;
        }
        c_.calls.push_back(std::move(call));
    }
    void UserSet(const std::string& name, const AnalyticValue& value) override {
        AnalyticsCall call = Make("product", "user_set", name);
        // Wrapped under the key "value" so that FindProp can read it like any tracked property.
        call.props = {{"value", value}};
        call.hasProps = true;
        c_.calls.push_back(std::move(call));
    }

private:
    AnalyticsCapture& c_;
};

class Events final : public IEventServiceClient {
public:
    Events(AnalyticsCapture& c, IEventServiceClient::DependencyCallback& pending)
        : c_(c), pending_(pending) {}
    void CheckDependencies(DependencyCallback done) override {
        // There is one slot for a held callback, so a second held check replaces the first. When
        // not holding, the callback runs before this method returns.
        if (c_.holdDependencyCheck) {
            pending_ = std::move(done);
            return;
        }
        done(c_.eventServiceCheck);
    }
    // Completes at once, even while holdDependencyCheck is set; the hold applies only to the
    // check.
    void FixDependencies(DependencyCallback done) override {
        c_.calls.push_back(Make("event", "fix", ""));
        done("");
    }
    void LogEvent(const std::string& name, const std::vector<EventParam>& params) override {
        AnalyticsCall call = Make("event", "event", name);
        call.params = params;
        c_.calls.push_back(std::move(call));
    }

private:
    AnalyticsCapture& c_;
    IEventServiceClient::DependencyCallback& pending_;
};

class Attribution final : public IAttributionClient {
public:
    explicit Attribution(AnalyticsCapture& c) : c_(c) {}
    void TrackEvent(const std::string& token) override {
        c_.calls.push_back(Make("attribution", "event", token));
    }
    void TrackAdRevenue(const AdRevenueRecord& r) override {
        // The revenue source serves as the name, so Last and Count can look it up, and the full
        // record travels in `revenue`.
        AnalyticsCall call = Make("attribution", "ad_revenue", r.source);
        call.revenue = r;
        c_.calls.push_back(std::move(call));
    }

private:
    AnalyticsCapture& c_;
};

class Social final : public ISocialClient {
public:
    explicit Social(AnalyticsCapture& c) : c_(c) {}
    bool IsInitialized() override { return c_.socialInitialized; }
    void Init(std::function<void(bool)> onInit, std::function<void(bool)> onHide) override {
        // The hide callback and the initialised flag are stored before onInit runs, so code inside
        // onInit that asks IsInitialized sees the outcome. With socialInitSucceeds false, the flag
        // stays false and onInit gets false.
        c_.socialHideCallback = std::move(onHide);
        c_.socialInitialized = c_.socialInitSucceeds;
        onInit(c_.socialInitSucceeds);
    }
    void ActivateApp() override { c_.calls.push_back(Make("social", "activate", "activate_app")); }

private:
    AnalyticsCapture& c_;
};

}  // namespace

AnalyticsCapture::AnalyticsCapture() {
    // The doubles hold references to this object and to its pendingCheck_, so a capture must stay
    // where it was built while it is installed.
    AnalyticsServices::Install(std::make_unique<Product>(*this),
                               std::make_unique<Events>(*this, pendingCheck_),
                               std::make_unique<Attribution>(*this), std::make_unique<Social>(*this));
}

AnalyticsCapture::~AnalyticsCapture() {
    // Runs while the members still exist, since they are destroyed only after the destructor body.
    AnalyticsServices::Reset();
}

void AnalyticsCapture::CompleteDependencyCheck(const std::string& result) {
    // The slot is emptied and the hold lifted before the callback runs. If the callback starts
    // another check, that one is answered immediately from eventServiceCheck, not from `result`.
    // With nothing pending, the call only lifts the hold.
    auto cb = std::move(pendingCheck_);
    pendingCheck_ = nullptr;
    holdDependencyCheck = false;
    if (cb) cb(result);
}

std::vector<std::string> AnalyticsCapture::Names(const std::string& service, const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.service == service && c.kind == kind) out.push_back(c.name);
    return out;
}

const AnalyticsCall* AnalyticsCapture::Last(const std::string& service, const std::string& name) const {
    // Searches from the newest call and ignores `kind`. The pointer leads into `calls`, so
    // recording another call may invalidate it.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->service == service && it->name == name) return &*it;
    return nullptr;
}

// Counts across kinds: a "track" and a "user_set" with the same name both add one.
int AnalyticsCapture::Count(const std::string& service, const std::string& name) const {
    int n = 0;
    for (const auto& c : calls)
        if (c.service == service && c.name == name) ++n;
    return n;
}

// The first match wins when a name repeats. The result points into `call` and is valid only as
// long as that call is.
const EventParam* FindParam(const AnalyticsCall& call, const std::string& name) {
    for (const auto& p : call.params)
        if (p.name == name) return &p;
    return nullptr;
}

const AnalyticValue* FindProp(const AnalyticsCall& call, const std::string& name) {
    for (const auto& [k, v] : call.props)
        if (k == name) return &v;
    return nullptr;
}

}  // namespace testing_support
