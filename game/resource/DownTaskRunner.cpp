/*
 * Drives one DownTask over the network through as many attempts as its rules allow. The
 * constructor sends the first request, and the owner then polls Update, which watches for a late
 * first byte, a stall and a low rate, and answers Running, Done or GaveUp. Each attempt gets a new
 * WebRequest from StartAttempt, while the attempt count, the validator and the refetch mark carry
 * over between attempts. Times come from the steady clock, so game time scale does not affect
 * them.
 */
#include "game/resource/DownTaskRunner.h"

#include "engine/core/Clock.h"
#include "engine/core/StaticState.h"
#include "engine/text/Format.h"
#include "game/base/GunGameLog.h"
#include "game/resource/DownloadTaskHandler.h"

DownTaskRunner::Timing& DownTaskRunner::Defaults() {
    static Timing timing;
    [[maybe_unused]] static const bool registered = engine::OnStaticReset([] { timing = Timing{}; });
    return timing;
}

DownTaskRunner::DownTaskRunner(std::shared_ptr<DownTask> t, std::string cacheDir, std::string caFile)
    : task(std::move(t)), cacheDir_(std::move(cacheDir)), caFile_(std::move(caFile)), timing_(Defaults()) {
    mTimerNum = mTimer = static_cast<float>(timing_.firstByteSeconds);
    mCounterNum = mCounter = timing_.attempts;
    lastWall_ = engine::Clock::SteadySeconds();
    StartAttempt();
}

DownTaskRunner::~DownTaskRunner() = default;

void DownTaskRunner::StartAttempt() {
    // The earlier attempt lets go of the temporary file before the next one opens it.
    handler = nullptr;
    www.reset();
    www = engine::WebRequest::Get(task->url);
    if (task->maxBytes > 0) www->SetMaxBodyBytes(task->maxBytes);
    if (!caFile_.empty()) www->SetCaFile(caFile_);
    if (task->download) {
        auto h = std::make_unique<DownloadTaskHandler>(cacheDir_ + "/" + task->path, *www, task->expect,
                                                       validator_);
        handler = h.get();
        www->SetDownloadHandler(std::move(h));
    }
    // MP3 and images arrive in the default buffer; the typed read decodes them on arrival.
    www->Send();
    mTimer = mTimerNum;
    lastBytes_ = 0;
    // The stall clock and the rate window both start at the send, so the wait for the first byte
    // counts towards the first window.
    lastByteWall_ = floorStart_ = engine::Clock::SteadySeconds();
    floorBytes_ = 0;
    decided_ = false;
}

void DownTaskRunner::RememberValidator() {
    // The first validator found is kept for the runner's life, so later attempts are compared with
    // the version of the file that the download began with.
    if (!task->download || !validator_.empty() || www->responseCode() == 0) return;
    // A weak ETag may not stand in an If-Range; the date then does.
    std::string etag = www->GetResponseHeader("ETag");
    if (etag.starts_with("W/")) etag.clear();
    validator_ = etag.empty() ? www->GetResponseHeader("Last-Modified") : etag;
}

void DownTaskRunner::GiveUpAttempt(std::string why) {
    // Callers read mCounter after this call: above zero means another attempt may start, zero
    // means the runner gives up.
    --mCounter;
    www->Abort(engine::NetFailure::Timeout, std::move(why));
    if (handler) handler->Clean();
}

// Decides whether a finished request is followed by another. Starting over from zero is allowed
// once per runner and does not use up an attempt; resuming a cut connection does. With mCounter at
// 3, two cuts resume and leave 1, and a third cut ends it.
bool DownTaskRunner::WantsAnotherAttempt() {
    if (!task->download) return false;
    if (handler && handler->Discarded() && !refetched_) {
        refetched_ = true;
        GunGameLog::Warn("(Res) download refused ({0}), fetching it once more from zero: {1}",
                         handler->Describe(), task->url);
        return true;
    }
    if (www->responseCode() == 416 && !refetched_) {
        refetched_ = true;
        // The partial file must go, or the next attempt would ask for the same range and be
        // refused again.
        CleanTemp();
        GunGameLog::Warn("(Res) resume refused (HTTP 416), fetching it once more from zero: {0}", task->url);
        return true;
    }
    // A connection cut mid-body keeps what arrived; the rest is asked for with a Range.
    if (www->failure() == engine::NetFailure::Cut && www->downloadedBytes() > 0 && mCounter > 1) {
        --mCounter;
        GunGameLog::Warn("(Res) connection cut after {0} bytes, resuming: {1}",
                         static_cast<int64_t>(www->downloadedBytes()), task->url);
        return true;
    }
    return false;
}

DownTaskRunner::Step DownTaskRunner::Update() {
    const double now = engine::Clock::SteadySeconds();
    const double dt = now - lastWall_;
    lastWall_ = now;
    // A negative retryAt_ means no retry is waiting. This comes before the isDone test because the
    // old request stays in www during the pause and would otherwise be taken as the final result.
    // lastWall_ has already moved on, so the pause is not charged to the new attempt's timer.
    if (retryAt_ >= 0) {
        if (now < retryAt_) return Step::Running;
        retryAt_ = -1;
        StartAttempt();
        return Step::Running;
    }
    if (www->isDone()) {
        // WantsAnotherAttempt changes counters and marks, so it must not run again when a finished
        // runner is polled once more.
        if (decided_) return Step::Done;
        if (WantsAnotherAttempt()) {
            retryAt_ = now + timing_.retryDelaySeconds;
            return Step::Running;
        }
        decided_ = true;
        return Step::Done;
    }
    RememberValidator();
    const uint64_t bytes = www->downloadedBytes();
    if (bytes == 0 && www->downloadProgress() <= 0) {
        // A firstByteSeconds of zero or less leaves the wait for the first byte without a limit.
        if (mTimer <= 0) return Step::Running;
        mTimer -= static_cast<float>(dt);
        if (mTimer >= 0) return Step::Running;
        GiveUpAttempt(engine::text::Format("timed out: no answer within {0} s", timing_.firstByteSeconds));
        if (mCounter >= 1) {
            // Unlike a stall or a slow download, a missing answer is retried at once, without the
            // delay. This also applies to requests that are not downloads.
            StartAttempt();
            return Step::Running;
        }
        return Step::GaveUp;
    }
    if (bytes != lastBytes_) {
        lastBytes_ = bytes;
        lastByteWall_ = now;
    } else if (now - lastByteWall_ >= timing_.stallSeconds) {
        GiveUpAttempt(engine::text::Format("stalled: no byte for {0} s after {1} bytes", timing_.stallSeconds,
                                           static_cast<int64_t>(bytes)));
        if (mCounter >= 1) GunGameLog::Warn("(Res) download stalled, resuming: {0}", task->url);
        return ResumeLater(now);
    }
    if (!UnderFloor(now, bytes)) return Step::Running;
    GiveUpAttempt(
        engine::text::Format("too slow: {0} bytes in {1} s, under {2} bytes a second, after {3} bytes",
                             static_cast<int64_t>(bytes - floorBytes_), timing_.floorSeconds,
                             timing_.floorBytesPerSecond, static_cast<int64_t>(bytes)));
    if (mCounter >= 1) GunGameLog::Warn("(Res) download too slow, resuming: {0}", task->url);
    return ResumeLater(now);
}

// Looked at in whole windows: a byte now and then keeps the stall watchdog quiet, yet a song at
// that pace would take hours, so what counts is how much a window brought.
bool DownTaskRunner::UnderFloor(double now, uint64_t bytes) {
    if (now - floorStart_ < timing_.floorSeconds) return false;
    const double brought = static_cast<double>(bytes - floorBytes_);
    // With a floor of 1000 bytes a second over 30 s, a window must bring 30,000 bytes: 29,000
    // fails and 30,000 opens the next window. A failed window is not reset here, since
    // StartAttempt does that.
    if (brought < timing_.floorBytesPerSecond * timing_.floorSeconds) return true;
    floorStart_ = now;
    floorBytes_ = bytes;
    return false;
}

// Only sets the time; Update starts the attempt once the delay has passed.
DownTaskRunner::Step DownTaskRunner::ResumeLater(double now) {
    if (mCounter < 1) return Step::GaveUp;
    retryAt_ = now + timing_.retryDelaySeconds;
    return Step::Running;
}

void DownTaskRunner::Abort() {
    if (!www) return;
    www->Abort();
    if (handler) handler->Clean();
}

void DownTaskRunner::CleanTemp() {
    if (handler) handler->CleanTemp();
}

bool DownTaskRunner::IsMedia(std::string_view url) {
    // Matches the end of the whole URL, case included, so song.MP3 or song.mp3?v=2 does not count
    // as media.
    return url.ends_with(".mp3");
}
bool DownTaskRunner::IsImage(std::string_view url) {
    return url.ends_with(".png") || url.ends_with(".jpg");
}
