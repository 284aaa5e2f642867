/*
 * Property lists become typed parameters here and go to the event service. TrackEvent,
 * FirstShowWndEvnet and SetLocaltion all end in LogEvent, which checks readiness and swallows
 * failures, while attribution tokens take their own path through AdjustEvent. The static location
 * and user type are extra context that the paged TrackEvent adds to its events. Separately, the
 * component instance adds up foreground time between resume and pause and writes it to the
 * settings store.
 */
#include "game/analytics/AnalyticHelper.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/store/SettingsStore.h"
#include "engine/text/Ascii.h"
#include "engine/text/Format.h"
#include "game/analytics/AnalyticsServices.h"
#include "game/analytics/FirebaseSDK.h"
#include "game/base/GunGameLog.h"

ENGINE_COMPONENT(AnalyticHelper);

namespace {

struct NullValue : std::exception {
    const char* what() const noexcept override { return "null parameter"; }
};

// Doubles and 64-bit integers keep their number type; everything else travels as its text.
EventParam ToParam(const std::string& key, const AnalyticValue& v) {
    EventParam p;
    p.name = key;
    // One null value drops the whole event: the throw leaves LogEvent before the service is
    // called, and the catch there ends it silently.
    if (v.IsNull()) throw NullValue();
    // The stored type decides the kind: a level passed as int 5 travels as the text "5", while an
    // int64_t 5 travels as an integer.
    if (auto* d = std::get_if<double>(&v.storage())) {
        p.kind = EventParam::Kind::Double;
        p.d = *d;
    } else if (auto* l = std::get_if<int64_t>(&v.storage())) {
        p.kind = EventParam::Kind::Long;
        p.l = *l;
    } else {
        p.kind = EventParam::Kind::Text;
        p.s = v.ToText();
    }
    return p;
}

}  // namespace

void AnalyticHelper::TrackEvent(const std::string& name, const std::optional<AnalyticProps>& data, bool) {
    LogEvent(name, data);
}

// The list is taken by value, so the entries added here do not show up in the caller's list. The
// debug line is built before they are added and therefore lacks them.
void AnalyticHelper::TrackEvent(EventDataType type, std::optional<AnalyticProps> data, bool paged, bool) {
    const std::string typeName(EventDataTypeText(type));
    std::string line = "上报类型: " + typeName + "  ";
    if (data)
        for (const auto& [k, v] : *data) line += engine::text::Format("{0} -{1}  ", k, v.ToText());
    GunGameLog::Debug(line);
    // An event without properties still gets a list, because "u" is sent with every event of this
    // overload.
    if (!data) data.emplace();
    data->emplace_back("u", userType);
    if (!currentLocation.empty() && paged) data->emplace_back("p", engine::text::AsciiLower(currentLocation));
    LogEvent(typeName, data);
}

void AnalyticHelper::LogEvent(const std::string& name, const std::optional<AnalyticProps>& param, bool) {
    try {
        if (!param) {
            engine::Log::Debug("(Firebase) 上报事件 Event Object Name " + name);
            if (FirebaseManager::FirebaseSDK::IsReady()) AnalyticsServices::EventService().LogEvent(name, {});
            return;
        }
        // Checked before the conversion, so no parameters are built for an event that cannot be
        // sent.
        if (!FirebaseManager::FirebaseSDK::IsReady()) return;
        std::vector<EventParam> params;
        params.reserve(param->size());
        for (const auto& [k, v] : *param) params.push_back(ToParam(k, v));
        AnalyticsServices::EventService().LogEvent(name, params);
    } catch (const std::exception&) {
        // A service failure never reaches the screen that reported.
    }
}

void AnalyticHelper::AdjustEvent(const std::string& type) {
    if (type.empty()) return;  // no token configured for this event
    try {
        AnalyticsServices::Attribution().TrackEvent(type);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("attribution event failed: ") + e.what());
    }
}

// The name keeps its case and the current location is untouched: "Shop" logs "show_Shop_first",
// whereas SetLocaltion("Shop") stores and logs "show_shop".
void AnalyticHelper::FirstShowWndEvnet(const std::string& name) {
    LogEvent("show_" + name + "_first");
}

void AnalyticHelper::SetLocaltion(const std::string& location) {
    currentLocation = "show_" + engine::text::AsciiLower(location);
    LogEvent(currentLocation);
}

// Stores the text as given, without the "show_" prefix, and reports nothing; the paged TrackEvent
// lowercases it when it is used.
void AnalyticHelper::SetCurrentLocation(const std::string& location) {
    currentLocation = location;
}

// The three level calls only write a debug line; no service receives them.
void AnalyticHelper::StartLevel(int level) {
    GunGameLog::Debug("level_start " + std::to_string(level));
}
void AnalyticHelper::FailLevel(int level) {
    GunGameLog::Debug("level_failure_level " + std::to_string(level));
}
void AnalyticHelper::FinishLevel(int level) {
    GunGameLog::Debug("level_finish_level " + std::to_string(level));
}

void AnalyticHelper::Initialize() {
    auto& store = engine::SettingsStore::Current();
    // The flag must be read before the line below overwrites it. Days of the year start at 1, so
    // the first run gives 0 and later runs give 1; in the other order it would be 1 every time.
    userType = store.GetInt("user_type", 0) > 0 ? 1 : 0;
    store.SetInt("user_type", engine::Clock::Now().DayOfYear());
}

void AnalyticHelper::Awake() {
    if (instance && instance != this) {
        // The first instance stays, and a later one takes its whole game object with it. The
        // return leaves the times of the duplicate unset.
        engine::Destroy(gameObject());
        return;
    }
    instance = this;
    lastActiveTime = engine::Clock::Now();
    // Counting from creation keeps the first pause from adding the whole calendar to the session.
    startActiveTime = lastActiveTime;
}

void AnalyticHelper::OnDestroy() {
    // A destroyed duplicate must not clear the pointer to the surviving instance.
    if (instance == this) instance = nullptr;
}

void AnalyticHelper::OnApplicationPause(bool paused) {
    engine::DateTime now = engine::Clock::Now();
    if (paused) {
        lastActiveTime = now;
        // Only foreground time counts: starting at 0 s, pausing at 60, resuming at 100 and pausing
        // at 130 adds 60 and then 30, so 90 in total.
        sessionDuration += static_cast<float>(now.SecondsSince(startActiveTime));
        auto& store = engine::SettingsStore::Current();
        store.SetFloat("session_duration", sessionDuration);
        store.SetFloat("session_play", playDuration);
    } else {
        // With the default of 30 minutes the limit is 1800 seconds: an absence of 2000 moves the
        // mark to now, one of 600 leaves it at the moment of the pause.
        if (now.SecondsSince(lastActiveTime) > sessionTimeMinutes * 60.0) lastActiveTime = now;
        startActiveTime = now;
    }
}

namespace {
[[maybe_unused]] const bool kLocationReset = engine::OnStaticReset([] {
    // A location left over from before the reset would otherwise be sent as "p" with the next
    // paged event.
    AnalyticHelper::currentLocation.clear();
    AnalyticHelper::userType = 0;
});
}  // namespace
