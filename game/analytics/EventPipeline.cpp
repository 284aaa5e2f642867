#include "game/analytics/EventPipeline.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/HttpOutbox.h"

namespace {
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
    outbox_ = engine::platform::HttpOutbox::Open(options_.file, options_.maxEvents);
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

double EventPipeline::Now() const {
    return engine::Time::realtimeSinceStartup();
}

void EventPipeline::Pump() {
    if (call_) {
        if (call_->done()) Finish();
        return;
    }
    if (options_.collectorUrl.empty() || !poster_ || outbox_->Count() == 0) return;
    if (Now() < nextAttempt_) return;
    StartBatch();
}

void EventPipeline::StartBatch() {
    auto records = outbox_->Oldest(options_.batchSize);
    if (records.empty()) return;
    std::string body = "{\"deviceId\":\"" + deviceId_ + "\",\"events\":[";
    inFlight_.clear();
    for (size_t i = 0; i < records.size(); ++i) {
        if (i) body += ',';
        body += "{\"seq\":" + std::to_string(records[i].id) + ",\"event\":" + records[i].body + "}";
        inFlight_.push_back(records[i].id);
    }
    body += "]}";
    HttpCallRequest req;
    req.method = "POST";
    req.url = options_.collectorUrl;
    req.body = std::move(body);
    req.headers = {"Content-Type: application/json"};
    req.timeoutSeconds = options_.timeoutSeconds;
    call_ = poster_->Send(std::move(req));
}

void EventPipeline::Finish() {
    const bool ok = call_->Ok();
    if (ok) {
        outbox_->Remove(inFlight_);
        failures_ = 0;
        nextAttempt_ = 0;
    } else {
        ++failures_;
        double wait = std::min(options_.maxBackoffSeconds,
                               options_.minBackoffSeconds * std::pow(2.0, std::min(failures_ - 1, 30)));
        nextAttempt_ = Now() + wait;
        engine::Log::Warning(
            "analytics upload failed (" +
            (call_->error().empty() ? "HTTP " + std::to_string(call_->status()) : call_->error()) + "); " +
            std::to_string(inFlight_.size()) + " event(s) kept, retry in " +
            std::to_string(static_cast<int>(wait)) + " s");
    }
    call_.reset();
    inFlight_.clear();
}
