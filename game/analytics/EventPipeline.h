// The desktop analytics pipeline: every event record is committed to a durable SQLite outbox
// before the reporting call returns, and the frame's network stage uploads the oldest records
// in batches to the receiver (a collector, or ClickHouse's HTTP insert), one request at a time.
// A batch leaves the outbox only after the receiver takes it; a dropped connection, a stall past
// the timeout, a 5xx, 408 or 429 retries with exponential back-off, while a batch refused for
// good (another 4xx, rows that do not fit the table) is parked with a log line and the queue
// goes on. With no receiver the records simply stay. Each record carries its outbox sequence
// number, so the receiver can drop the copy it may see again when the game is killed between
// the answer and the removal.
// Owned by AnalyticsServices. Main thread only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "game/analytics/EventUploadForm.h"
#include "game/analytics/IHttpPoster.h"

class EventPipeline {
public:
    struct Options {
        enum class Form { Collector, ClickHouse };
        std::filesystem::path file = ":memory:";
        Form form = Form::Collector;
        std::string collectorUrl;   // Form::Collector: where batches go; empty: keep everything queued
        std::string clickhouseUrl;  // Form::ClickHouse: the server's HTTP address; empty: keep queued
        std::string caFile;         // extra trust anchor for an https receiver; empty = the system's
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
    size_t Parked() const;
    bool Uploading() const { return call_ != nullptr; }
    int consecutiveFailures() const { return failures_; }
    const Options& options() const { return options_; }

private:
    void Finish();
    void StartBatch();
    void Park(const std::string& why);
    void Backoff(const std::string& why);
    double Now() const;

    Options options_;
    std::unique_ptr<IHttpPoster> poster_;
    std::unique_ptr<EventUploadForm> form_;  // null: no receiver configured
    std::unique_ptr<engine::platform::HttpOutbox> outbox_;
    std::unique_ptr<IHttpCall> call_;
    std::vector<int64_t> inFlight_;
    std::string deviceId_;
    int failures_ = 0;
    double nextAttempt_ = 0;
    int hook_ = 0;
};
