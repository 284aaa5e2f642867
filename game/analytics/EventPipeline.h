// The desktop analytics pipeline: every event record is committed to a durable SQLite outbox
// before the reporting call returns, and the frame's network stage uploads the oldest records
// in batches to the receiver (a collector, or the events endpoint), one request at a time.
// A batch leaves the outbox only after the receiver takes it, and a batch taken is never sent
// again by this run. A dropped connection, a stall past the timeout, a 5xx, 408 or 429 retries
// with exponential back-off; a batch refused for good (another 4xx, rows that do not fit the
// table) is parked with a log line and the queue goes on. Parked batches are offered again by
// the pipeline itself: at each launch and then every `parkedRetrySeconds` of wall time, kept at
// most `keepParkedDays` and `maxEvents`, with a log line when they finally go or are dropped.
// A disk that refuses the write keeps the records in memory (in order), tried again every
// second and at exit, as the profile store does. With no receiver the records simply stay. Each
// record carries its outbox sequence number, so the receiver can drop the copy it may see again
// when the game is killed between the answer and the removal.
// Owned by AnalyticsServices. Main thread only.
#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "game/analytics/EventUploadForm.h"
#include "game/analytics/IHttpPoster.h"

class EventPipeline {
public:
    struct Options {
        enum class Form { Collector, Events };
        std::filesystem::path file = ":memory:";
        Form form = Form::Collector;
        std::string collectorUrl;  // Form::Collector: where batches go; empty: keep everything queued
        std::string eventsUrl;     // Form::Events: the endpoint rows are POSTed to; empty: keep queued
        std::string caFile;        // extra trust anchor for an https receiver; empty = the system's
        size_t maxEvents = 100000;
        size_t batchSize = 100;
        double timeoutSeconds = 15;
        double minBackoffSeconds = 1;
        double maxBackoffSeconds = 300;
        double parkedRetrySeconds = 3600;  // a parked batch is offered again this long after a refusal
        double keepParkedDays = 30;        // and dropped (with a log line) once parked this long
        size_t maxUnsaved = 10000;         // records kept in memory while the disk refuses them
        bool hookIntoFrame = true;         // pump from the engine's network stage
    };

    EventPipeline(Options options, std::unique_ptr<IHttpPoster> poster);
    // Takes the answer of a call that has come back (so a batch taken is not sent again next
    // launch); a call still under way is abandoned. Records the disk still refuses are named.
    ~EventPipeline();

    // Commits one record (a JSON object text) to the outbox, or keeps it in memory when the disk
    // refuses it.
    void Append(std::string_view record);
    // One step of the uploader: finish the call in flight, or start the next batch when due.
    void Pump();
    // The last upload at exit: pumps until everything queued has gone, the receiver fails once,
    // or `seconds` of wall time have passed (back-off is not waited out). True when drained.
    bool Flush(double seconds);

    const std::string& deviceId() const { return deviceId_; }
    // This launch's number for the install (1 on the first), carried by every record.
    int64_t session() const { return session_; }
    size_t Pending() const;
    size_t Parked() const;
    size_t Unsaved() const { return unsaved_.size(); }
    bool Uploading() const { return call_ != nullptr; }
    // Nothing queued, nothing in memory and no call in flight.
    bool Drained() const;
    int consecutiveFailures() const { return failures_; }
    // Waits (wall time) for the outbox's housekeeping thread to run out of work; tests and benches.
    bool WaitHousekeeping(double seconds) { return outbox_->WaitHousekeeping(seconds); }
    const Options& options() const { return options_; }

private:
    void Finish();
    void StartBatch();
    bool StartParkedBatch();
    void Park(const std::string& why);
    void ParkedRefusedAgain(const std::string& why);
    void ParkedDelivered();
    void Backoff(const std::string& why);
    void RetryDisk();
    void SaveUnsaved();
    void Housekeeping();
    void ReplaceDamagedFile(const std::string& problem);
    double Now() const;

    Options options_;
    std::unique_ptr<IHttpPoster> poster_;
    std::unique_ptr<EventUploadForm> form_;  // null: no receiver configured
    std::unique_ptr<engine::platform::HttpOutbox> outbox_;
    std::unique_ptr<IHttpCall> call_;
    std::vector<int64_t> inFlight_;
    bool inFlightParked_ = false;
    std::string inFlightParkedWhy_;  // the reason the batch in flight was parked with
    int64_t inFlightParkedAt_ = 0;
    // Taken by the receiver but not yet removed (the disk refused the removal): never sent again.
    std::vector<int64_t> acknowledged_;
    int64_t acknowledgedUpTo_ = 0;
    std::deque<std::string> unsaved_;  // refused by the disk, oldest first
    std::string diskError_;
    size_t unsavedDropped_ = 0;
    double nextDiskTry_ = 0;
    std::string deviceId_;
    int64_t session_ = 0;
    int failures_ = 0;
    double nextAttempt_ = 0;
    double nextParkedOffer_ = 0;  // 0: now (each launch offers the parked batches once)
    bool parkedAny_ = false;
    int hook_ = 0;
};
