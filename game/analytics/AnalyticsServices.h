// Where the fronts find their service clients. The app installs the desktop clients over the
// durable event pipeline in the data directory; tests install doubles. Until something is
// installed, the desktop clients start on first use over an in-memory queue with no collector,
// so nothing crashes before the app has wired the data directory. Main thread only.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "game/analytics/AnalyticsClients.h"
#include "game/analytics/IHttpPoster.h"

class EventPipeline;

class AnalyticsServices {
public:
    static IProductAnalyticsClient& Product();
    static IEventServiceClient& EventService();
    static IAttributionClient& Attribution();
    static ISocialClient& Social();

    // The desktop clients over "<dataDir>/analytics.sqlite", uploading where the build settings
    // say: "analytics"."uploadTo" is "events" ("eventsUrl", the events endpoint) or "collector"
    // ("collectorUrl"), "caFile" an extra trust anchor for https. A non-empty `eventsUrl` (the
    // command line's) sends the events to that endpoint whatever the settings say.
    // `poster` defaults to the libcurl one.
    static void InstallDesktop(const std::filesystem::path& dataDir,
                               std::unique_ptr<IHttpPoster> poster = nullptr,
                               const std::string& eventsUrl = "");
    static void Install(std::unique_ptr<IProductAnalyticsClient> product,
                        std::unique_ptr<IEventServiceClient> events,
                        std::unique_ptr<IAttributionClient> attribution,
                        std::unique_ptr<ISocialClient> social);
    // The pipeline behind the desktop clients; null when doubles are installed.
    static EventPipeline* Pipeline();
    // The session's last upload before the process goes, bounded by `seconds` of wall time;
    // true when nothing is left queued.
    static bool FlushAtExit(double seconds);
    static void Reset();
};
