/*
 * Checks that actions handed to the executor from any thread run later, on the main thread, in the
 * order they were queued. A test queues actions, steps frames to drain them and looks at what they
 * recorded. The actions refer to locals of the test, so the queue has to be empty before the test
 * returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "game/ads/AdsEventExecutor.h"
#include "tests/support/Harness.h"

using testing_support::StepFrames;

class AdsEventExecutorTest : public testing_support::EngineTest {};

TEST_F(AdsEventExecutorTest, ActionsQueuedInAFrameRunInTheNextInOrderOnTheMainThread) {
    AdsEventExecutor::Initialize();
    AdsEventExecutor::Initialize();  // a second start-up keeps the first executor
    std::vector<int> ran;
    AdsEventExecutor::ExecuteInUpdate([&] { ran.push_back(1); });
    AdsEventExecutor::ExecuteInUpdate(nullptr);  // empty entries are skipped
    AdsEventExecutor::ExecuteInUpdate([&] {
        ran.push_back(2);
        // queued while draining: waits for the frame after
        AdsEventExecutor::ExecuteInUpdate([&] { ran.push_back(3); });
    });
    EXPECT_TRUE(ran.empty());
    StepFrames(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    StepFrames(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(AdsEventExecutor::IsActive());
}

TEST_F(AdsEventExecutorTest, SurvivesAWorkerFloodingItWhileTheMainThreadDrains) {
    AdsEventExecutor::Initialize();
    constexpr int kActions = 20000;
    const auto mainThread = std::this_thread::get_id();
    int ran = 0;  // touched by the actions only, so only on the main thread
    int lastSeen = -1;
    bool inOrder = true, onMain = true;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < kActions; ++i) {
            // The index is copied because the loop moves on before the action runs; everything
            // else is shared by reference.
            AdsEventExecutor::ExecuteInUpdate([&, i] {
                if (std::this_thread::get_id() != mainThread) onMain = false;
                if (i != lastSeen + 1) inOrder = false;
                lastSeen = i;
                ++ran;
            });
        }
        done = true;
    });
    int frames = 0;
    // The flag is read before the count. Once it is set nothing more can be queued, so a zero
    // after it is final; read the other way round, actions could arrive between the two checks.
    while (!done || AdsEventExecutor::Pending() > 0) {
        StepFrames(1);
        ++frames;
    }
    worker.join();
    StepFrames(1);
    EXPECT_EQ(ran, kActions);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(onMain);
    EXPECT_GT(frames, 0);
}

TEST_F(AdsEventExecutorTest, AnActionThatThrowsDoesNotStopTheRest) {
    AdsEventExecutor::Initialize();
    int ran = 0;
    AdsEventExecutor::ExecuteInUpdate([] { throw std::runtime_error("boom"); });
    AdsEventExecutor::ExecuteInUpdate([&] { ++ran; });
    StepFrames(1);
    EXPECT_EQ(ran, 1);
    // The exception ends inside the executor, which logs its message and goes on with the queue.
    EXPECT_TRUE(log_.Contains("boom"));
}
