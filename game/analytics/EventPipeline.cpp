/*
 * Queues analytics records in an outbox and uploads them in batches, one call at a time. Append
 * only stores; Pump, run from a frame hook when the options ask for it, either finishes the call
 * under way or starts a batch from the oldest records. The upload form builds the request and
 * judges the answer, after which the batch is removed, parked or left queued for a later try.
 */
#include "game/analytics/EventPipeline.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/HttpOutbox.h"

namespace {
// Draws 32 hex digits of 4 bits each, a 128-bit id.
std::string NewDeviceId() {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += hex[rd() % 16];
    return id;
}
}  // namespace

EventPipeline::EventPipeline(Options options, std::unique_ptr<IHttpPoster> poster)
    : options_(std::move(options)), poster_(std::move(poster)) {
    // An empty address leaves form_ null: records are still queued, but Pump does not send them.
    if (options_.form == Options::Form::ClickHouse && !options_.clickhouseUrl.empty())
        form_ = MakeClickHouseForm(options_.clickhouseUrl);
    else if (options_.form == Options::Form::Collector && !options_.collectorUrl.empty())
        form_ = MakeCollectorForm(options_.collectorUrl);
    outbox_ = engine::platform::HttpOutbox::Open(options_.file, options_.maxEvents);
    // Kept in the outbox beside the records, so the id stays the same as long as that store does.
    deviceId_ = outbox_->Meta("device_id");
    if (deviceId_.empty()) {
        deviceId_ = NewDeviceId();
        outbox_->SetMeta("device_id", deviceId_);
    }
    if (options_.hookIntoFrame)
        hook_ = engine::Engine::Instance().AddHook(engine::FrameStage::Network, "analytics uploader",
                                                   [this] { Pump(); });
}

EventPipeline::~EventPipeline() {
    // The hook calls Pump through this object, so it must be gone before the object is.
    if (hook_) engine::Engine::Instance().RemoveHook(hook_);
}

void EventPipeline::Append(std::string_view record) {
    size_t evicted = 0;
    outbox_->Append(record, &evicted);
    if (evicted)
        engine::Log::Warning("analytics queue full (" + std::to_string(options_.maxEvents) +
                             "): dropped the oldest " + std::to_string(evicted) + " event(s)");
}

size_t EventPipeline::Pending() const {
    return outbox_->Count();
}

size_t EventPipeline::Parked() const {
    return outbox_->ParkedCount();
}

// Back-off is a wait in wall time: a headless run steps frames far faster than real time, and a
// dead receiver must not be asked again every few milliseconds.
double EventPipeline::Now() const {
    return static_cast<double>(engine::Clock::UnixMillis()) / 1000.0;
}

void EventPipeline::Pump() {
    if (call_) {
        // While a call is out no other starts, so inFlight_ describes exactly that call.
        if (call_->done()) Finish();
        return;
    }
    if (!form_ || !poster_ || outbox_->Count() == 0) return;
    if (Now() < nextAttempt_) return;
    StartBatch();
}

void EventPipeline::StartBatch() {
    auto records = outbox_->Oldest(options_.batchSize);
    if (records.empty()) return;
    inFlight_.clear();
    for (const auto& r : records) inFlight_.push_back(r.id);
    HttpCallRequest req = form_->Request(deviceId_, records);
    req.timeoutSeconds = options_.timeoutSeconds;
    req.caFile = options_.caFile;
    call_ = poster_->Send(std::move(req));
}

void EventPipeline::Finish() {
    switch (form_->Judge(*call_)) {
        case EventUploadForm::Verdict::Accepted:
            // Records are removed only now, so a run that ends before the answer can send them
            // again next time.
            outbox_->Remove(inFlight_);
            failures_ = 0;
            nextAttempt_ = 0;
            break;
        case EventUploadForm::Verdict::Rejected:
            Park(EventUploadForm::Describe(*call_));
            break;
        case EventUploadForm::Verdict::Retry:
            Backoff(EventUploadForm::Describe(*call_));
            break;
    }
    // Cleared last: Park and Backoff still need the call's description and the ids.
    call_.reset();
    inFlight_.clear();
}

// A refused batch would block every later one if it stayed at the head of the queue; parked, it
// is kept with the reason until someone mends the receiver and queues it again.
void EventPipeline::Park(const std::string& why) {
    size_t evicted = 0;
    outbox_->Park(inFlight_, why, engine::Clock::UnixMillis(), &evicted);
    // The next batch may go at once, without waiting out an earlier back-off.
    failures_ = 0;
    nextAttempt_ = 0;
    engine::Log::Error("analytics upload refused (" + why + "); parked " + std::to_string(inFlight_.size()) +
                       " event(s), seq " + std::to_string(inFlight_.front()) + "-" +
                       std::to_string(inFlight_.back()) +
                       ", and went on with the queue (shooter-events unpark queues them again)");
    if (evicted)
        engine::Log::Warning("analytics parked events over " + std::to_string(options_.maxEvents) +
                             ": dropped the oldest " + std::to_string(evicted));
}

void EventPipeline::Backoff(const std::string& why) {
    ++failures_;
    // Doubles with each failure in a row: with a minimum of 5 s the waits are 5, 10, 20 and so on,
    // up to the maximum. The exponent stops at 30, so the power stays bounded however long the
    // receiver is away.
    double wait = std::min(options_.maxBackoffSeconds,
                           options_.minBackoffSeconds * std::pow(2.0, std::min(failures_ - 1, 30)));
    nextAttempt_ = Now() + wait;
    engine::Log::Warning("analytics upload failed (" + why + "); " + std::to_string(inFlight_.size()) +
                         " event(s) kept, retry in " + std::to_string(static_cast<int>(wait)) + " s");
}
