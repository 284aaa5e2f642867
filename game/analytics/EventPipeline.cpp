#include "game/analytics/EventPipeline.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/HttpOutbox.h"
#include "engine/store/SqliteFile.h"

namespace {

std::string NewDeviceId() {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += hex[rd() % 16];
    return id;
}

// A disk that refused a write is asked again a second later rather than once a frame, as the
// profile store does.
constexpr double kDiskRetrySeconds = 1.0;

std::string SeqRange(const std::vector<int64_t>& ids) {
    return ids.empty() ? std::string("-") : std::to_string(ids.front()) + "-" + std::to_string(ids.back());
}

std::string Wait(double seconds) {
    return seconds < 120 ? std::to_string(static_cast<int>(std::ceil(seconds))) + " s"
                         : std::to_string(static_cast<int>(std::lround(seconds / 60))) + " min";
}

std::string UtcDate(int64_t unixMillis) {
    const auto d = engine::DateTime::FromUnixMillisAsUtc(unixMillis);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d UTC", d.Year(), d.Month(), d.Day(), d.Hour(),
                  d.Minute());
    return buf;
}

}  // namespace

EventPipeline::EventPipeline(Options options, std::unique_ptr<IHttpPoster> poster)
    : options_(std::move(options)), poster_(std::move(poster)) {
    if (options_.form == Options::Form::Events && !options_.eventsUrl.empty())
        form_ = MakeEventsForm(options_.eventsUrl);
    else if (options_.form == Options::Form::Collector && !options_.collectorUrl.empty())
        form_ = MakeCollectorForm(options_.collectorUrl);
    outbox_ = engine::platform::HttpOutbox::Open(options_.file, options_.maxEvents);
    deviceId_ = outbox_->Meta("device_id");
    if (deviceId_.empty()) {
        deviceId_ = NewDeviceId();
        outbox_->SetMeta("device_id", deviceId_);
    }
    // Each launch is one session of the install; its number lets the event store tell them apart.
    session_ = std::max<int64_t>(0, std::atoll(outbox_->Meta("session").c_str())) + 1;
    try {
        outbox_->SetMeta("session", std::to_string(session_));
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("analytics: ") + e.what());
    }
    parkedAny_ = outbox_->ParkedCount() > 0;
    if (options_.hookIntoFrame)
        hook_ = engine::Engine::Instance().AddHook(engine::FrameStage::Network, "analytics uploader",
                                                   [this] { Pump(); });
}

EventPipeline::~EventPipeline() {
    if (hook_) engine::Engine::Instance().RemoveHook(hook_);
    // An answer that came back but was not read yet still counts: its batch is taken.
    if (call_ && call_->done()) Finish();
    call_.reset();
    if (!acknowledged_.empty() || !unsaved_.empty()) RetryDisk();
    if (!unsaved_.empty())
        engine::Log::Error("analytics queue: " + std::to_string(unsaved_.size()) +
                           " event(s) could not be saved and are lost: the disk refused them (" + diskError_ +
                           ")");
}

void EventPipeline::Append(std::string_view record) {
    // Behind records the disk refused, a new one waits its turn, so the queue keeps its order.
    if (unsaved_.empty()) {
        try {
            outbox_->Append(record);
            return;
        } catch (const std::exception& e) {
            diskError_ = e.what();
            nextDiskTry_ = Now() + kDiskRetrySeconds;
            engine::Log::Warning("analytics queue: the disk refused an event (" + diskError_ +
                                 "); events are kept in memory and tried again every second");
        }
    }
    if (unsaved_.size() >= options_.maxUnsaved) {
        unsaved_.pop_front();
        ++unsavedDropped_;
    }
    unsaved_.emplace_back(record);
}

size_t EventPipeline::Pending() const {
    return outbox_->Count();
}

size_t EventPipeline::Parked() const {
    return outbox_->ParkedCount();
}

bool EventPipeline::Drained() const {
    return !call_ && unsaved_.empty() && outbox_->Count() <= acknowledged_.size();
}

// Back-off is a wait in wall time: a headless run steps frames far faster than real time, and a
// dead receiver must not be asked again every few milliseconds.
double EventPipeline::Now() const {
    return static_cast<double>(engine::Clock::UnixMillis()) / 1000.0;
}

void EventPipeline::Pump() {
    Housekeeping();
    if (call_) {
        if (!call_->done()) return;
        // The next batch leaves in the same frame: a backlog drains at a batch a frame.
        Finish();
    }
    if (!form_ || !poster_) return;
    if (Now() < nextAttempt_) return;
    if (parkedAny_ && Now() >= nextParkedOffer_ && StartParkedBatch()) return;
    if (outbox_->Count() > acknowledged_.size()) StartBatch();
}

bool EventPipeline::Flush(double seconds) {
    const double end = engine::Clock::SteadySeconds() + seconds;
    nextAttempt_ = 0;
    const int failuresBefore = failures_;
    while (engine::Clock::SteadySeconds() < end) {
        Pump();
        if (Drained() || failures_ > failuresBefore || (!call_ && (!form_ || !poster_))) break;
        if (!call_ && Now() < nextAttempt_) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (call_ && call_->done()) Finish();
    if (call_) {
        engine::Log::Warning("analytics: the last upload did not finish within " +
                             std::to_string(static_cast<int>(seconds * 1000)) + " ms; " +
                             std::to_string(outbox_->Count()) + " event(s) stay queued for the next launch");
        call_.reset();
        inFlight_.clear();
    }
    return Drained();
}

void EventPipeline::Housekeeping() {
    if (const size_t trimmed = outbox_->TakeTrimmed())
        engine::Log::Warning("analytics queue full (" + std::to_string(options_.maxEvents) +
                             "): dropped the oldest " + std::to_string(trimmed) + " event(s)");
    if (const std::string problem = outbox_->TakeDamage(); !problem.empty()) ReplaceDamagedFile(problem);
    if ((!unsaved_.empty() || !acknowledged_.empty()) && Now() >= nextDiskTry_) RetryDisk();
}

void EventPipeline::RetryDisk() {
    nextDiskTry_ = Now() + kDiskRetrySeconds;
    if (!acknowledged_.empty()) {
        try {
            outbox_->Remove(acknowledged_);
            acknowledged_.clear();
        } catch (const std::exception& e) {
            diskError_ = e.what();
        }
    }
    if (!unsaved_.empty()) SaveUnsaved();
}

void EventPipeline::SaveUnsaved() {
    size_t saved = 0;
    try {
        while (!unsaved_.empty()) {
            outbox_->Append(unsaved_.front());
            unsaved_.pop_front();
            ++saved;
        }
    } catch (const std::exception& e) {
        diskError_ = e.what();
    }
    if (unsaved_.empty())
        engine::Log::Info(
            "analytics queue: the disk took the " + std::to_string(saved) + " event(s) kept in memory" +
            (unsavedDropped_ ? "; " + std::to_string(unsavedDropped_) + " older ones had to go" : ""));
    if (unsaved_.empty()) unsavedDropped_ = 0;
}

// The background check found the file damaged: what can still be read moves to a fresh file,
// the damaged one is set aside (kept, dated) as at start-up.
void EventPipeline::ReplaceDamagedFile(const std::string& problem) {
    if (options_.file == ":memory:") return;
    // Read a little at a time, so the records before a damaged page are kept.
    std::vector<engine::platform::HttpOutbox::Record> salvaged;
    try {
        for (int64_t after = 0;;) {
            auto some = outbox_->Oldest(256, after);
            if (some.empty()) break;
            after = some.back().id;
            for (auto& r : some) salvaged.push_back(std::move(r));
        }
    } catch (const std::exception&) {
    }
    call_.reset();
    inFlight_.clear();
    acknowledged_.clear();
    outbox_.reset();
    engine::store::Recovery r;
    try {
        r = engine::store::CheckAndMend(options_.file, {});
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("event outbox: ") + e.what());
    }
    engine::Log::Error("event outbox: " + options_.file.string() + " was found damaged (" + problem +
                       "); it is kept as " + r.keptAs.string() + " and " + std::to_string(salvaged.size()) +
                       " readable event(s) move to a new queue");
    outbox_ = engine::platform::HttpOutbox::Open(options_.file, options_.maxEvents);
    outbox_->SetMeta("device_id", deviceId_);
    outbox_->SetMeta("session", std::to_string(session_));
    for (const auto& rec : salvaged) Append(rec.body);
    parkedAny_ = false;
}

void EventPipeline::StartBatch() {
    auto records = outbox_->Oldest(options_.batchSize, acknowledgedUpTo_);
    if (records.empty()) return;
    inFlight_.clear();
    inFlightParked_ = false;
    for (const auto& r : records) inFlight_.push_back(r.id);
    HttpCallRequest req = form_->Request(deviceId_, records);
    req.timeoutSeconds = options_.timeoutSeconds;
    req.caFile = options_.caFile;
    call_ = poster_->Send(std::move(req));
}

// The oldest parked batch goes out as it was (same ids); those parked too long go first.
bool EventPipeline::StartParkedBatch() {
    auto parked = outbox_->Parked(options_.batchSize);
    const int64_t keepAfter =
        engine::Clock::UnixMillis() - static_cast<int64_t>(options_.keepParkedDays * 86400.0 * 1000.0);
    std::vector<int64_t> tooOld;
    for (const auto& p : parked)
        if (p.parkedAtMillis < keepAfter) tooOld.push_back(p.id);
    if (!tooOld.empty()) {
        const size_t dropped = outbox_->DropParkedBefore(keepAfter);
        engine::Log::Warning("analytics dropped " + std::to_string(dropped) +
                             " parked event(s) refused for more than " +
                             std::to_string(static_cast<int>(options_.keepParkedDays)) + " days (seq " +
                             SeqRange(tooOld) + ", " + parked.front().reason + ")");
        parked = outbox_->Parked(options_.batchSize);
    }
    if (parked.empty()) {
        parkedAny_ = false;
        return false;
    }
    std::vector<engine::platform::HttpOutbox::Record> records;
    inFlight_.clear();
    for (auto& p : parked) {
        inFlight_.push_back(p.id);
        records.push_back({p.id, std::move(p.body)});
    }
    inFlightParked_ = true;
    inFlightParkedWhy_ = parked.front().reason;
    inFlightParkedAt_ = parked.front().parkedAtMillis;
    HttpCallRequest req = form_->Request(deviceId_, records);
    req.timeoutSeconds = options_.timeoutSeconds;
    req.caFile = options_.caFile;
    call_ = poster_->Send(std::move(req));
    return true;
}

void EventPipeline::Finish() {
    switch (form_->Judge(*call_)) {
        case EventUploadForm::Verdict::Accepted:
            if (inFlightParked_) {
                ParkedDelivered();
            } else {
                try {
                    outbox_->Remove(inFlight_);
                } catch (const std::exception& e) {
                    // Taken all the same: kept in memory so this run never sends it again.
                    diskError_ = e.what();
                    acknowledged_.insert(acknowledged_.end(), inFlight_.begin(), inFlight_.end());
                    acknowledgedUpTo_ = std::max(acknowledgedUpTo_, inFlight_.back());
                    nextDiskTry_ = Now() + kDiskRetrySeconds;
                }
            }
            failures_ = 0;
            nextAttempt_ = 0;
            break;
        case EventUploadForm::Verdict::Rejected:
            if (inFlightParked_)
                ParkedRefusedAgain(EventUploadForm::Describe(*call_));
            else
                Park(EventUploadForm::Describe(*call_));
            break;
        case EventUploadForm::Verdict::Retry:
            Backoff(EventUploadForm::Describe(*call_));
            break;
    }
    call_.reset();
    inFlight_.clear();
    inFlightParked_ = false;
}

void EventPipeline::ParkedDelivered() {
    try {
        outbox_->RemoveParked(inFlight_);
    } catch (const std::exception& e) {
        diskError_ = e.what();
    }
    engine::Log::Info("analytics delivered " + std::to_string(inFlight_.size()) + " parked event(s), seq " +
                      SeqRange(inFlight_) + ", refused since " + UtcDate(inFlightParkedAt_) + " (" +
                      inFlightParkedWhy_ + ")");
    nextParkedOffer_ = 0;  // the receiver is mended: the rest go at once
}

void EventPipeline::ParkedRefusedAgain(const std::string& why) {
    nextParkedOffer_ = Now() + options_.parkedRetrySeconds;
    failures_ = 0;
    nextAttempt_ = 0;
    engine::Log::Warning("analytics parked events still refused (" + why + "); " + std::to_string(Parked()) +
                         " parked event(s) kept, offered again in " + Wait(options_.parkedRetrySeconds));
}

// A refused batch would block every later one if it stayed at the head of the queue; parked, it
// is kept with the reason and offered again later, and the queue goes on meanwhile.
void EventPipeline::Park(const std::string& why) {
    size_t evicted = 0;
    try {
        outbox_->Park(inFlight_, why, engine::Clock::UnixMillis(), &evicted);
    } catch (const std::exception& e) {
        // Left in the queue: it is tried again after the back-off.
        Backoff(why + "; parking failed: " + e.what());
        return;
    }
    parkedAny_ = true;
    // The parked batches wait their hour; the launch's own offer has been made by now.
    if (nextParkedOffer_ <= Now()) nextParkedOffer_ = Now() + options_.parkedRetrySeconds;
    failures_ = 0;
    nextAttempt_ = 0;
    engine::Log::Error("analytics upload refused (" + why + "); parked " + std::to_string(inFlight_.size()) +
                       " event(s), seq " + SeqRange(inFlight_) +
                       ", and went on with the queue (offered again in " + Wait(options_.parkedRetrySeconds) +
                       " and at each launch)");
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
