#include "engine/core/Worker.h"

#include "engine/core/Engine.h"
#include "engine/core/Lockstep.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"

namespace engine {

Worker& Worker::Instance() {
    static Worker worker;
    return worker;
}

Worker::Worker() : thread_([this] { Loop(); }) {
    Engine::Instance().AddHook(FrameStage::Network, "Worker", [this] { Deliver(); });
    OnStaticReset([this] { Forget(); });
}

Worker::~Worker() {
    {
        std::lock_guard g(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Worker::Failed(const char* what) {
    Log::Error(std::string("Worker: a job failed: ") + what);
}

void Worker::Post(Job job) {
    ++pending_;
    {
        std::lock_guard g(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void Worker::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (stop_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        std::function<void()> result = job();
        lock.lock();
        results_.push_back(std::move(result));
        busy_ = false;
        idle_.notify_all();
    }
}

void Worker::Deliver() {
    std::unique_lock lock(mutex_);
    // A run that must come out the same every time takes every result in the frame after its
    // job was given, however long the job took.
    if (Lockstep::enabled())
        idle_.wait_for(lock, std::chrono::duration<double>(Lockstep::kMaxWaitSeconds),
                       [this] { return jobs_.empty() && !busy_; });
    // Most frames have nothing to hand out; they make no list (even an empty deque allocates).
    if (results_.empty()) return;
    std::deque<std::function<void()>> ready;
    ready.swap(results_);
    lock.unlock();
    // Answers go out after the queue is settled, so one may start another job.
    for (auto& r : ready) {
        --pending_;
        if (r) r();
    }
}

int Worker::pending() const {
    return pending_;
}

void Worker::Forget() {
    // The answers speak to objects of the run that ended; they are dropped outside the lock, as
    // what they hold may be large.
    std::deque<Job> jobs;
    std::deque<std::function<void()>> results;
    {
        std::unique_lock lock(mutex_);
        jobs.swap(jobs_);
        idle_.wait(lock, [this] { return !busy_; });
        results.swap(results_);
    }
    pending_ = 0;
}

void Worker::Drain() {
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
    }
    Deliver();
}

}  // namespace engine
