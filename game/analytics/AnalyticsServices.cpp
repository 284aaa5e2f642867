/*
 * A registry holds one set of four service clients and hands them out by reference. The desktop
 * clients turn calls into JSON records and append them to one shared EventPipeline; Install swaps
 * in other clients and drops the pipeline. An accessor called before any installation creates a
 * default desktop set, while InstallDesktop builds one from the build settings with an upload
 * target. Desktop clients keep a reference to the pipeline, so each replacement destroys them
 * before it. References returned by the accessors hold only until the next install or Reset.
 */
#include "game/analytics/AnalyticsServices.h"

#include <nlohmann/json.hpp>

#include "engine/assets/Props.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/platform/BuildSettings.h"
#include "game/analytics/EventPipeline.h"

using json = nlohmann::json;

namespace {

json ToJson(const AnalyticValue& v) {
    struct Visitor {
        json operator()(std::monostate) const { return nullptr; }
        json operator()(int32_t x) const { return x; }
        json operator()(int64_t x) const { return x; }
        json operator()(double x) const { return x; }
        // Widening shows the float's exact value: 0.1f is written as 0.10000000149011612, not 0.1.
        json operator()(float x) const { return static_cast<double>(x); }
        json operator()(bool x) const { return x; }
        json operator()(const std::string& x) const { return x; }
        json operator()(AdType x) const { return std::string(AdTypeName(x)); }
    };
    return std::visit(Visitor{}, v.storage());
}

json ToJson(const AnalyticProps& props) {
    // Starting from an object makes an empty list print as {} and not null. JSON keys are unique
    // and sorted here, so the list order is lost and the last of two equal keys wins.
    json o = json::object();
    for (const auto& [k, v] : props) o[k] = ToJson(v);
    return o;
}

#if defined(__linux__)
constexpr const char* kPlatform = "linux";
#elif defined(_WIN32)
constexpr const char* kPlatform = "windows";
#elif defined(__APPLE__)
constexpr const char* kPlatform = "macos";
#else
constexpr const char* kPlatform = "other";
#endif

// Every record says which service it was meant for, what kind of call it was, and when, from
// which build and platform, in which of the install's sessions (the event store groups by them).
json Record(EventPipeline& p, const char* service, const char* kind, const std::string& name) {
    engine::DateTime now = engine::Clock::Now();
    // Callers add their own keys to this object before appending it; a key that is already listed
    // here would be overwritten.
    return json{{"service", service},
                {"kind", kind},
                {"name", name},
                {"time", now.ToIsoString()},
                {"unixMillis", engine::Clock::UnixMillis()},
                {"deviceId", p.deviceId()},
                {"appVersion",
                 engine::BuildSettings::HasCurrent() ? engine::BuildSettings::Current().appVersion : ""},
                {"platform", kPlatform},
                {"session", p.session()}};
}

// The text is a single line. Bytes that are not valid UTF-8 are replaced by the replacement
// character; the default handler would throw, and the whole record would be lost over one bad
// name.
void Append(EventPipeline& p, const json& record) {
    p.Append(record.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Keeps the app id and the super properties between calls, because each track record repeats them
// in full. Events tracked before Start carry an empty app id.
class DesktopProduct final : public IProductAnalyticsClient {
public:
    explicit DesktopProduct(EventPipeline& p) : p_(p) {}
    void Start(const std::string& appId, const std::string& serverUrl, const std::string& mode,
               const std::string& timeZone) override {
        appId_ = appId;
        auto r = Record(p_, "product", "start", "");
        r["appId"] = appId;
        r["serverUrl"] = serverUrl;
        r["mode"] = mode;
        r["timeZone"] = timeZone;
        Append(p_, r);
    }
    void EnableAttributionSharing() override {}
    void SetLogging(bool) override {}
    void SetSuperProperties(const AnalyticProps& props) override {
        // Merges by key: a second call replaces the keys it names and leaves the others standing.
        for (const auto& [k, v] : props) super_[k] = ToJson(v);
    }
    void EnableAutoTrack(int flags) override {
        // App start is the one automatic event a desktop session can honestly report at once.
        if (flags & 1) Track("ta_app_start", nullptr);
    }
    std::string DeviceId() override { return p_.deviceId(); }
    void Track(const std::string& eventName, const AnalyticProps* props) override {
        auto r = Record(p_, "product", "track", eventName);
        r["appId"] = appId_;
        r["properties"] = props ? ToJson(*props) : json::object();
        // Kept apart from "properties", so an event property with the same name as a super
        // property overwrites nothing.
        r["super"] = super_;
        Append(p_, r);
    }
    void UserSet(const std::string& name, const AnalyticValue& value) override {
        auto r = Record(p_, "product", "user_set", name);
        r["value"] = ToJson(value);
        Append(p_, r);
    }

private:
    EventPipeline& p_;
    std::string appId_;
    json super_ = json::object();
};

class DesktopEventService final : public IEventServiceClient {
public:
    explicit DesktopEventService(EventPipeline& p) : p_(p) {}
    // The answer arrives before this call returns, so the caller's state must be ready beforehand,
    // and the callback must not be empty.
    void CheckDependencies(DependencyCallback done) override { done("Available"); }
    void FixDependencies(DependencyCallback done) override { done("Available"); }
    void LogEvent(const std::string& name, const std::vector<EventParam>& params) override {
        auto r = Record(p_, "event", "event", name);
        json o = json::object();
        for (const auto& prm : params) {
            // The kind alone decides which of d, l and s is read; the other two are ignored.
            switch (prm.kind) {
                case EventParam::Kind::Double:
                    o[prm.name] = prm.d;
                    break;
                case EventParam::Kind::Long:
                    o[prm.name] = prm.l;
                    break;
                case EventParam::Kind::Text:
                    o[prm.name] = prm.s;
                    break;
            }
        }
        r["params"] = o;
        Append(p_, r);
    }

private:
    EventPipeline& p_;
};

class DesktopAttribution final : public IAttributionClient {
public:
    explicit DesktopAttribution(EventPipeline& p) : p_(p) {}
    void TrackEvent(const std::string& token) override {
        // The token takes the place of the event name in the record.
        Append(p_, Record(p_, "attribution", "event", token));
    }
    void TrackAdRevenue(const AdRevenueRecord& a) override {
        auto r = Record(p_, "attribution", "ad_revenue", a.source);
        r["revenue"] = a.revenue;
        r["currency"] = a.currency;
        r["network"] = a.network;
        r["unit"] = a.unit;
        r["placement"] = a.placement;
        Append(p_, r);
    }

private:
    EventPipeline& p_;
};

class DesktopSocial final : public ISocialClient {
public:
    explicit DesktopSocial(EventPipeline& p) : p_(p) {}
    bool IsInitialized() override { return initialized_; }
    void Init(std::function<void(bool)> onInit, std::function<void(bool)>) override {
        // Set before the callback runs, so code inside it already sees IsInitialized() as true.
        // The second callback is dropped and is not called on desktop.
        initialized_ = true;
        if (onInit) onInit(true);
    }
    void ActivateApp() override { Append(p_, Record(p_, "social", "event", "activate_app")); }

private:
    EventPipeline& p_;
    bool initialized_ = false;
};

// The order of the members matters: they are destroyed in reverse, so the pipeline, declared
// first, outlives the clients that refer to it at program exit.
struct Registry {
    std::unique_ptr<EventPipeline> pipeline;
    std::unique_ptr<IProductAnalyticsClient> product;
    std::unique_ptr<IEventServiceClient> events;
    std::unique_ptr<IAttributionClient> attribution;
    std::unique_ptr<ISocialClient> social;
};

Registry& Reg() {
    static Registry r;
    return r;
}

// Swaps the whole set at once. The old clients go first because assigning the new pipeline
// destroys the old one they refer to, and the new clients are made last because they bind to the
// new pipeline.
void InstallOver(std::unique_ptr<EventPipeline> pipeline) {
    auto& r = Reg();
    r.product.reset();
    r.events.reset();
    r.attribution.reset();
    r.social.reset();
    r.pipeline = std::move(pipeline);
    r.product = std::make_unique<DesktopProduct>(*r.pipeline);
    r.events = std::make_unique<DesktopEventService>(*r.pipeline);
    r.attribution = std::make_unique<DesktopAttribution>(*r.pipeline);
    r.social = std::make_unique<DesktopSocial>(*r.pipeline);
}

void EnsureInstalled() {
    // The product client stands for the whole set. If Install was given a null product, the next
    // accessor call replaces all four clients with the default desktop ones, which get default
    // options and no poster.
    if (!Reg().product) InstallOver(std::make_unique<EventPipeline>(EventPipeline::Options{}, nullptr));
}

}  // namespace

IProductAnalyticsClient& AnalyticsServices::Product() {
    EnsureInstalled();
    return *Reg().product;
}
IEventServiceClient& AnalyticsServices::EventService() {
    EnsureInstalled();
    return *Reg().events;
}
IAttributionClient& AnalyticsServices::Attribution() {
    EnsureInstalled();
    return *Reg().attribution;
}
ISocialClient& AnalyticsServices::Social() {
    EnsureInstalled();
    return *Reg().social;
}

void AnalyticsServices::InstallDesktop(const std::filesystem::path& dataDir,
                                       std::unique_ptr<IHttpPoster> poster, const std::string& eventsUrl) {
    EventPipeline::Options o;
    o.file = dataDir / "analytics.sqlite";
    if (engine::BuildSettings::HasCurrent()) {
        engine::Props s = engine::BuildSettings::Current().Section("analytics");
        if (s.valid()) {
            const std::string to = s.String("uploadTo", "collector");
            o.collectorUrl = s.String("collectorUrl");
            o.eventsUrl = s.String("eventsUrl");
            if (to == "events") {
                o.form = EventPipeline::Options::Form::Events;
            } else if (to == "clickhouse") {
                // Settings from before the events endpoint sent SQL straight to the database; the
                // game no longer does, and a database address is no endpoint: events stay queued
                // (nothing is lost) until the settings name one.
                o.form = EventPipeline::Options::Form::Events;
                // Cleared even if the settings also name an events address, so only the eventsUrl
                // argument can supply an endpoint in this case.
                o.eventsUrl.clear();
                // With that argument given, the override further down supplies an endpoint and the
                // message would be misleading.
                if (eventsUrl.empty())
                    engine::Log::Error(
                        "analytics.uploadTo \"clickhouse\" is no longer supported (the game sends no "
                        "SQL): set \"uploadTo\": \"events\" and \"eventsUrl\" to the events "
                        "endpoint; events stay queued");
            } else if (to != "collector") {
                engine::Log::Error("analytics.uploadTo is \"" + to +
                                   "\" (want \"collector\" or \"events\"); events stay queued");
                // A misspelt value such as "event" ends up here. The form keeps its default, as it
                // does for "collector", and only the address is blanked.
                o.collectorUrl.clear();
            }
            o.caFile = s.String("caFile");
            // The lower bound is applied while the value is still signed: -5 becomes 1, whereas
            // casting it directly to size_t would give an enormous limit. Zero becomes 1 as well.
            o.maxEvents = static_cast<size_t>(std::max<int64_t>(1, s.Int64("maxQueuedEvents", 100000)));
            o.batchSize = static_cast<size_t>(std::max<int64_t>(1, s.Int64("uploadBatchSize", 100)));
        }
    }
    // Applied after the settings so that the argument wins: "uploadTo": "collector" together with
    // an eventsUrl argument still uploads in the events form.
    if (!eventsUrl.empty()) {
        o.form = EventPipeline::Options::Form::Events;
        o.eventsUrl = eventsUrl;
    }
    // A null poster asks for the standard desktop one; a poster that was passed in is used as it
    // is.
    if (!poster) poster = MakeDesktopHttpPoster();
    InstallOver(std::make_unique<EventPipeline>(std::move(o), std::move(poster)));
}

// Takes ownership of all four clients. Each assignment destroys the previous client, and the
// pipeline is released last because desktop clients may still refer to it until then.
void AnalyticsServices::Install(std::unique_ptr<IProductAnalyticsClient> product,
                                std::unique_ptr<IEventServiceClient> events,
                                std::unique_ptr<IAttributionClient> attribution,
                                std::unique_ptr<ISocialClient> social) {
    auto& r = Reg();
    r.product = std::move(product);
    r.events = std::move(events);
    r.attribution = std::move(attribution);
    r.social = std::move(social);
    r.pipeline.reset();
}

// Does not install anything, so it returns null before the first installation and after Install or
// Reset. The pointer is not owned by the caller and ends with the pipeline.
EventPipeline* AnalyticsServices::Pipeline() {
    return Reg().pipeline.get();
}

bool AnalyticsServices::FlushAtExit(double seconds) {
    auto* p = Pipeline();
    // Having no pipeline counts as success because nothing is queued; otherwise the result is that
    // of Flush within the given seconds.
    return !p || p->Flush(seconds);
}

// Leaves the registry empty, not unusable: the next accessor call installs the default set again,
// without the options an earlier InstallDesktop had read.
void AnalyticsServices::Reset() {
    auto& r = Reg();
    r.product.reset();
    r.events.reset();
    r.attribution.reset();
    r.social.reset();
    r.pipeline.reset();
}
