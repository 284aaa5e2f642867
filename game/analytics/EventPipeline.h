// The desktop analytics pipeline: every event record is committed to a durable SQLite outbox
// before the reporting call returns, and the frame's network stage uploads the oldest records
// in batches to the collector, one request at a time. A batch leaves the outbox only after the
// collector answers 2xx; any other answer, a dropped connection or a stall past the timeout
// retries with exponential back-off. With no collector the records simply stay. Each record
// carries its outbox sequence number, so a collector can drop the copy it may see again when the
// game is killed between the collector's answer and the removal.
// Owned by AnalyticsServices. Main thread only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "game/analytics/IHttpPoster.h"

namespace engine::platform {
class HttpOutbox;
}

class EventPipeline {
public:
    struct Options {
        std::filesystem::path file = ":memory:";
        std::string collectorUrl;  // empty: keep everything queued
        size_t maxEvents = 100000;
        size_t batchSize = 100;
        double timeoutSeconds = 15;
        double minBackoffSeconds = 1;
        double maxBackoffSeconds = 300;
        bool hookIntoFrame = true;  // pump from the engine's network stage
    };

    EventPipeline(Options options, std::unique_ptr<IHttpPoster> poster);
    ~EventPipeline();

    // Commits one record (a JSON object text) to the outbox.
    void Append(std::string_view record);
    // One step of the uploader: finish the call in flight, or start the next batch when due.
    void Pump();

    const std::string& deviceId() const { return deviceId_; }
    size_t Pending() const;
    bool Uploading() const { return call_ != nullptr; }
    int consecutiveFailures() const { return failures_; }
    const Options& options() const { return options_; }

private:
    void Finish();
    void StartBatch();
    double Now() const;

    Options options_;
    std::unique_ptr<IHttpPoster> poster_;
    std::unique_ptr<engine::platform::HttpOutbox> outbox_;
    std::unique_ptr<IHttpCall> call_;
    std::vector<int64_t> inFlight_;
    std::string deviceId_;
    int failures_ = 0;
    double nextAttempt_ = 0;
    int hook_ = 0;
};
