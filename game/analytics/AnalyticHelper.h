// The event-service front (typed parameters, page events) and the attribution front
// (`AdjustEvent`), plus the session's active-time bookkeeping. The component lives on an object
// of the first scene; the statics are called by the ads, the revenue reporting and the result
// screen. Events for the event service are sent only once it is READY; earlier ones are lost.
// Main thread only.
#pragma once
#include <optional>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "game/analytics/AnalyticValue.h"
#include "game/analytics/EventDataType.h"

class AnalyticHelper : public engine::Component {
public:
    static inline AnalyticHelper* instance = nullptr;

    static void TrackEvent(const std::string& name, const std::optional<AnalyticProps>& data = std::nullopt,
                           bool reportAppFlyer = false);
    static void TrackEvent(EventDataType type, std::optional<AnalyticProps> data, bool paged,
                           bool reportAppFlyer = false);
    static void LogEvent(const std::string& name, const std::optional<AnalyticProps>& param = std::nullopt,
                         bool reportAppFlyer = false);
    static void AdjustEvent(const std::string& type);
    static void FirstShowWndEvnet(const std::string& name);
    static void SetLocaltion(const std::string& location);
    static void SetCurrentLocation(const std::string& location);
    static void StartLevel(int level);
    static void FailLevel(int level);
    static void FinishLevel(int level);
    // The user-type flag from the stored "user_type"; start-up does not call it.
    static void Initialize();
    static void GameStart() {}
    static void QuitGame() {}
    static void IncreaseSession() {}
    static void SetUserProperty() {}
    static void SetUserLevel() {}
    static void Pay() {}
    static void Cost() {}

    static inline std::string currentLocation;
    static inline int userType = 0;

    float sessionDuration = 0;
    float playDuration = 0;
    float sessionTimeMinutes = 30;
    engine::DateTime startActiveTime;
    engine::DateTime lastActiveTime;
    int sessionID = 0;

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
};
