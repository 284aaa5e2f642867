/*
 * Runs a queue of imports with at most one worker at a time. Enqueue adds a request and hooks Poll
 * into the frame loop; StartNext hands the front request to a Job on its own thread; Poll notices
 * the result, and Finish stores the song and records the outcome. All of it shares the single
 * State behind S(), which only the main thread touches. The worker sees just its Job, where
 * progress and cancel are atomic because both threads use them.
 */
#include "game/song/GunSongImporter.h"

#include <atomic>
#include <deque>
#include <future>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/messages/Messages.h"
#include "game/song/GunSongImport.h"
#include "game/ui/GunTipWindow.h"

namespace {

struct Job {
    ImportRequest request;
    PreparedSong prepared;
    std::atomic<float> progress{0};
    std::atomic<bool> cancel{false};
    // Declared last so it is destroyed first: a future from std::async waits for its thread in its
    // destructor, so the other members outlive the worker that uses them.
    std::future<ImportOutcome> outcome;
};

struct State {
    std::deque<ImportRequest> queue;
    std::unique_ptr<Job> running;
    GunSongImporter::Status last;
    std::filesystem::path lastPath;
    bool lastPlainBeat = false;
    int hook = -1;
};

State& S() {
    static State s;
    return s;
}

void Finish(Job& job, ImportOutcome outcome) {
    State& s = S();
    s.last.lastFile = job.request.file.filename().string();
    s.lastPath = job.request.file;
    // Taken from the worker's own outcome, before CheckSame may change it.
    s.last.offerPlainBeat = outcome.problem == ImportProblem::NoBeat;
    s.lastPlainBeat = job.request.plainBeat;
    // The list may have grown while this one was being prepared (the file dropped twice).
    if (outcome.problem == ImportProblem::None)
        outcome = GunSongImport::CheckSame(job.request, job.prepared, GunSongImport::Known());
    s.last.offerReplace = outcome.problem == ImportProblem::Duplicate;
    if (outcome.problem == ImportProblem::None) {
        std::string error;
        if (!GunMySongs::Add(job.prepared.song, job.prepared.mp3, job.prepared.beatMap, error,
                             job.prepared.replaces)) {
            outcome = {ImportProblem::NotSaved, error};
        } else {
            // Published before the message goes out, so listeners that reread the songs find the
            // new one.
            GunMySongs::Publish();
            engine::Messages::Post("MySongsChanged");
        }
    }
    s.last.lastKey = GunSongImport::ProblemKey(outcome.problem);
    if (outcome.problem == ImportProblem::None)
        engine::Log::Info("My songs: added " + job.request.file.string());
    else
        engine::Log::Warning("My songs: " + job.request.file.string() + ": " + outcome.detail);
    GunTipWindow::Show(s.last.lastKey);
}

void StartNext() {
    State& s = S();
    // Does nothing while a job runs, which keeps imports in order and makes it harmless to call at
    // any time.
    if (s.running || s.queue.empty()) return;
    auto job = std::make_unique<Job>();
    job->request = std::move(s.queue.front());
    s.queue.pop_front();
    // What is kept now, copied for the worker: it never reads the list the main thread changes.
    job->request.known = GunSongImport::Known();
    // The worker keeps this bare pointer. Moving the unique_ptr below does not move the Job, so it
    // stays valid.
    Job* j = job.get();
    j->outcome = std::async(std::launch::async, [j] {
        return GunSongImport::Prepare(
            j->request, j->prepared, [j](float f) { j->progress.store(f, std::memory_order_relaxed); },
            &j->cancel);
    });
    s.running = std::move(job);
}

void Poll() {
    State& s = S();
    // A zero wait only asks whether the worker is done, so the frame is not held up.
    if (s.running && s.running->outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        std::unique_ptr<Job> done = std::move(s.running);
        Finish(*done, done->outcome.get());
    }
    // After Finish, so the next request's copy of the known songs includes the one just added.
    StartNext();
}

}  // namespace

void GunSongImporter::Enqueue(const std::filesystem::path& file, bool plainBeat, bool replace) {
    State& s = S();
    ImportRequest request;
    request.file = file;
    request.difficulty = kDifficulty;
    request.plainBeat = plainBeat;
    request.replace = replace;
    s.queue.push_back(std::move(request));
    if (s.hook < 0)
        s.hook = engine::Engine::Instance().AddHook(engine::FrameStage::Network, "GunSongImporter",
                                                    [] { Poll(); });
    StartNext();
}

void GunSongImporter::AcceptPlainBeat() {
    State& s = S();
    if (!s.last.offerPlainBeat) return;
    // Cleared first, so a second press does not queue the file twice.
    s.last.offerPlainBeat = false;
    Enqueue(s.lastPath, true);
}

void GunSongImporter::AcceptReplace() {
    State& s = S();
    if (!s.last.offerReplace) return;
    s.last.offerReplace = false;
    // Keeps the plain-beat choice; otherwise a song without a beat would fail again instead of
    // replacing the old one.
    Enqueue(s.lastPath, s.lastPlainBeat, true);
}

GunSongImporter::Status GunSongImporter::Current() {
    State& s = S();
    Status st = s.last;
    st.busy = s.running != nullptr;
    st.queued = static_cast<int>(s.queue.size());
    if (s.running) {
        st.file = s.running->request.file.filename().string();
        st.progress = s.running->progress.load(std::memory_order_relaxed);
    }
    return st;
}

void GunSongImporter::Reset() {
    State& s = S();
    s.queue.clear();
    if (s.running) {
        // Prepare checks the flag at each piece. The wait is needed because the worker still uses
        // the Job until it returns.
        s.running->cancel = true;
        s.running->outcome.wait();
        s.running.reset();
    }
    if (s.hook >= 0) engine::Engine::Instance().RemoveHook(s.hook);
    s.hook = -1;
    s.last = {};
    s.lastPath.clear();
    s.lastPlainBeat = false;
}
