// One product-analytics event raised before the SDK was started, kept for the replay.
// Owned by AnalyticDataHelper::reportDatas. Main thread only.
#pragma once
#include <optional>
#include <string>

#include "game/analytics/AnalyticValue.h"

struct ReportBuffer {
    std::string eventName;
    std::optional<AnalyticProps> datas;  // none: the event had no properties
};
