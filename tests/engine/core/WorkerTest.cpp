// The worker thread: jobs run off the main thread, their answers come back on the main thread in
// the Network stage of a later frame, in the order the jobs were given; a job that throws still
// answers; Drain hands everything back at once; a fresh start of the game hands back nothing of
// the run before.
#include "engine/core/Worker.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/core/StaticState.h"
#include "tests/support/Harness.h"

using engine::Worker;
using testing_support::StepFrames;

TEST(WorkerTest, AnswersComeOnTheMainThreadInALaterFrameInOrder) {
    const auto main = std::this_thread::get_id();
    std::vector<int> answered;
    std::vector<std::thread::id> ranOn;
    for (int i = 0; i < 3; ++i) {
        Worker::Instance().Run<int>(
            [i] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20 - 5 * i));
                return i * 10;
            },
            [&](int v) {
                answered.push_back(v);
                ranOn.push_back(std::this_thread::get_id());
            });
    }
    EXPECT_TRUE(answered.empty()) << "never on the caller's frame";
    EXPECT_EQ(Worker::Instance().pending(), 3);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answered.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        StepFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(answered, (std::vector<int>{0, 10, 20}));
    for (auto id : ranOn) EXPECT_EQ(id, main);
    EXPECT_EQ(Worker::Instance().pending(), 0);
}

TEST(WorkerTest, AJobThatThrowsAnswersWithNothingAndDrainWaitsForAll) {
    testing_support::LogCapture log;
    std::vector<std::string> answered;
    Worker::Instance().Run<std::string>([]() -> std::string { throw std::runtime_error("bad bytes"); },
                                        [&](std::string s) { answered.push_back("[" + s + "]"); });
    Worker::Instance().Run<std::string>([] { return std::string("ok"); },
                                        [&](std::string s) { answered.push_back(s); });
    Worker::Instance().Drain();
    EXPECT_EQ(answered, (std::vector<std::string>{"[]", "ok"}));
    EXPECT_TRUE(log.Contains("bad bytes"));
}

// The jobs of a run that ended (the one running, one waiting) answer nothing into the next run,
// whose frames go on as before.
TEST(WorkerTest, AFreshStartDropsTheAnswersOfTheRunBefore) {
    std::vector<int> answered;
    Worker::Instance().Run<int>(
        [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            return 1;
        },
        [&](int v) { answered.push_back(v); });
    Worker::Instance().Run<int>([] { return 2; }, [&](int v) { answered.push_back(v); });
    engine::ResetStaticState();
    EXPECT_EQ(Worker::Instance().pending(), 0);
    Worker::Instance().Run<int>([] { return 3; }, [&](int v) { answered.push_back(v); });
    Worker::Instance().Drain();
    StepFrames(1);
    EXPECT_EQ(answered, (std::vector<int>{3}));
}
