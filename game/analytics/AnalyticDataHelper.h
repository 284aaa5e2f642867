// The product-analytics front: `Track` events (buffered until the SDK has started, then replayed
// in order) and `UserSet` user properties. The component lives on an object of the first scene
// and starts the SDK before its first frame. The statics are called by every screen.
// Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/analytics/AnalyticValue.h"
#include "game/analytics/EventName.h"
#include "game/analytics/ReportBuffer.h"

class AnalyticDataHelper : public engine::Component {
public:
    static void Track(const std::string& eventName, const AnalyticProps& properties);
    static void Track(const std::string& eventName);
    static void Track(EventName e, const AnalyticProps& properties);
    static void Track(EventName e);
    static void UserSet(const std::string& name, const AnalyticValue& value);
    static void UserSet(EventName e, const AnalyticValue& value);

    static inline std::vector<ReportBuffer> reportDatas;
    static inline bool initialised = false;

    bool enableLog = false;
    std::string appId;      // settings "analytics"."appId"
    std::string serverUrl;  // settings "analytics"."serverUrl"
    std::string mode = "NORMAL";

protected:
    void Configure(const engine::Props& props) override;
    void Start() override;

private:
    static void Send(const std::string& eventName, const AnalyticProps* properties);
};
