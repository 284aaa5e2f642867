// Work too heavy for a frame (decoding a song) runs here, off the main thread, and its result is
// handed back to the main thread in the Network stage of a later frame (in lockstep, of the next
// frame). One worker thread for
// the process, jobs in the order given (the machine may have only two cores, and the frame loop
// needs one). Run, Drain and pending are main thread; a job's work runs on the worker and must
// touch nothing but what it owns.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace engine {

class Worker {
public:
    static Worker& Instance();

    // Runs `work` on the worker; `done` gets its result on the main thread, in a later frame (a
    // default T, logged, when `work` threw: the caller is never left waiting).
    template <class T>
    void Run(std::function<T()> work, std::function<void(T)> done) {
        Post([work = std::move(work), done = std::move(done)]() mutable -> std::function<void()> {
            auto result = std::make_shared<T>();
            try {
                *result = work();
            } catch (const std::exception& e) {
                Failed(e.what());
            }
            return [done = std::move(done), result] { done(std::move(*result)); };
        });
    }
    // Jobs given and not yet handed back.
    int pending() const;
    // Waits for every job and hands the results back now (tests, and before the engine stops).
    void Drain();

    ~Worker();

private:
    using Job = std::function<std::function<void()>()>;
    Worker();
    void Post(Job job);
    static void Failed(const char* what);
    void Loop();
    void Deliver();
    // Drops every job not yet run and every answer not yet handed back (a fresh start of the game
    // in the same process), after the job running now ends.
    void Forget();

    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> jobs_;
    std::deque<std::function<void()>> results_;
    int pending_ = 0;  // main thread
    bool busy_ = false, stop_ = false;
    std::thread thread_;
};

}  // namespace engine
