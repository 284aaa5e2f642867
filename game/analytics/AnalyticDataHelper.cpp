/*
 * Events go either into a static buffer or straight to the product client, depending on the
 * initialised flag. Start configures the client, sets the flag, sends the user properties and then
 * replays the buffer, so the order of those steps decides what each record carries. Standard
 * exceptions from the client are caught and logged here, so a reporting failure does not reach the
 * caller of Track or UserSet.
 */
#include "game/analytics/AnalyticDataHelper.h"

#include <cstdlib>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/platform/BuildSettings.h"
#include "game/analytics/AnalyticsProfile.h"
#include "game/analytics/AnalyticsServices.h"
#include "game/base/GunGameLog.h"

ENGINE_COMPONENT(AnalyticDataHelper);

namespace {
// Automatic app start, app end, crash and install.
constexpr int kAutoTrackFlags = 1 | 2 | 16 | 32;

// The sign is taken off first because division would otherwise give negative fields. An offset of
// -12600 seconds becomes 12600, then 3 hours and 210 % 60 = 30 minutes, giving "GMT-03:30".
std::string LocalTimeZone() {
    int64_t offset = engine::Clock::UtcOffsetSeconds();
    char sign = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    char buf[16];
    std::snprintf(buf, sizeof buf, "GMT%c%02d:%02d", sign, static_cast<int>(offset / 3600),
                  static_cast<int>(offset / 60 % 60));
    return buf;
}
}  // namespace

void AnalyticDataHelper::Track(const std::string& eventName, const AnalyticProps& properties) {
    if (initialised) {
        Send(eventName, &properties);
    } else {
        reportDatas.push_back(ReportBuffer{eventName, properties});
    }
}

void AnalyticDataHelper::Track(const std::string& eventName) {
    if (initialised) {
        Send(eventName, nullptr);
    } else {
        // The nullopt keeps "no properties" apart from an empty list, and the replay passes it on
        // as a null pointer, just as a direct send does.
        reportDatas.push_back(ReportBuffer{eventName, std::nullopt});
    }
}

void AnalyticDataHelper::Track(EventName e, const AnalyticProps& properties) {
    Track(std::string(EventNameText(e)), properties);
}
void AnalyticDataHelper::Track(EventName e) {
    Track(std::string(EventNameText(e)));
}

// User properties are not buffered: a call made before Start goes to the client at once.
void AnalyticDataHelper::UserSet(const std::string& name, const AnalyticValue& value) {
    try {
        AnalyticsServices::Product().UserSet(name, value);
    } catch (const std::exception& ex) {
        GunGameLog::Error("[ThinkingAnalytics] user_set " + name + " failed: " + ex.what());
    }
}
void AnalyticDataHelper::UserSet(EventName e, const AnalyticValue& value) {
    UserSet(std::string(EventNameText(e)), value);
}

void AnalyticDataHelper::Send(const std::string& eventName, const AnalyticProps* properties) {
    GunGameLog::Debug("[ThinkingAnalytics] " + eventName);
    // The catch sits around a single event, so one failure during the replay does not stop the
    // events after it.
    try {
        AnalyticsServices::Product().Track(eventName, properties);
    } catch (const std::exception& ex) {
        GunGameLog::Error("[ThinkingAnalytics] " + eventName + " failed: " + ex.what());
    }
}

void AnalyticDataHelper::Configure(const engine::Props& props) {
    // The current value serves as the fallback, so a missing key keeps the member's default.
    mode = props.String("mode", mode);
    enableLog = props.Bool("enableLog", enableLog);
}

void AnalyticDataHelper::Start() {
    // The ids are build settings, not scene settings: read them whether or not a template made us.
    if (engine::BuildSettings::HasCurrent()) {
        engine::Props s = engine::BuildSettings::Current().Section("analytics");
        if (s.valid()) {
            // Build settings only fill an id that is still empty; one already set on the component
            // wins.
            if (appId.empty()) appId = s.String("appId");
            if (serverUrl.empty()) serverUrl = s.String("serverUrl");
        }
    }
    engine::GameObject::Create("ThinkingAnalytics", transform());
    auto& sdk = AnalyticsServices::Product();
    try {
        sdk.Start(appId, serverUrl, mode, LocalTimeZone());
        sdk.EnableAttributionSharing();
        sdk.SetLogging(enableLog);
        const std::string ab = AnalyticsProfile::ABTestName();
        const int ram = AnalyticsProfile::SystemMemoryMB();
        const int lt = AnalyticsProfile::UpdateRetentionDay();
        // Super properties must be set before automatic tracking is enabled, because the desktop
        // client records its app-start event inside EnableAutoTrack with the super properties
        // known at that moment.
        sdk.SetSuperProperties({{"abTest", ab}, {"memoryRam", ram}, {"lt", lt}});
        sdk.EnableAutoTrack(kAutoTrackFlags);
        engine::Log::Debug("DeviceId   " + sdk.DeviceId());
    } catch (const std::exception& ex) {
        GunGameLog::Error(std::string("[ThinkingAnalytics] start failed: ") + ex.what());
    }
    engine::GameObject::Create("AttributionConfig", transform());
    // Set even if the block above threw, so later events go to the client instead of collecting in
    // a buffer that has already been replayed.
    initialised = true;

    // These go out ahead of the buffered events.
    UserSet("user_lt", AnalyticsProfile::UpdateRetentionDay());
    UserSet("user_ab", AnalyticsProfile::ABTestName());
    UserSet("user_ram", AnalyticsProfile::SystemMemoryMB());
    UserSet("user_bluetooth", AnalyticsProfile::BluetoothConnected());

    // The buffer keeps its entries; nothing is added to it once initialised is set.
    for (const ReportBuffer& b : reportDatas) Send(b.eventName, b.datas ? &*b.datas : nullptr);
}

namespace {
// Events before the SDK starts are buffered again, as on a first launch.
[[maybe_unused]] const bool kBufferReset = engine::OnStaticReset([] {
    // The replay leaves its entries in place, so without this clear the next Start would send them
    // a second time.
    AnalyticDataHelper::reportDatas.clear();
    AnalyticDataHelper::initialised = false;
});
}  // namespace
