// Actions from other threads reach the main thread one per frame, in order; the main thread's
// own actions run at once.

#include "game/services/ads/ThreadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace {

class ThreadManagerTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Singletons::resetAll();
        // Creates the instance on the main thread before a test posts anything; with no instance,
        // an action from another thread is dropped, as the last test shows.
        ThreadManager::Ins();
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
    }
};

// No frame is stepped: the action has to finish inside the call and must not pass through the
// queue.
TEST_F(ThreadManagerTest, MainThreadActionRunsAtOnce) {
    bool ran = false;
    ThreadManager::runOnMainThread([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(ThreadManager::Ins().queued(), 0u);
}

TEST_F(ThreadManagerTest, OtherThreadsActionsRunOnePerFrameInOrderOnTheMainThread) {
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::thread poster([&] {
        // Each action copies i, because the loop variable has moved on or is gone by the time a
        // frame runs the action.
        for (int i = 0; i < 3; ++i)
            ThreadManager::runOnMainThread([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
    });
    // Joining first puts all three actions in the queue before any frame, so after frame n exactly
    // n of them have run.
    poster.join();
    EXPECT_TRUE(order.empty());
    for (int frame = 1; frame <= 3; ++frame) {
        engine().stepFrames(1);
        EXPECT_EQ(order.size(), static_cast<std::size_t>(frame));
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

// Posts while the main thread runs frames: every action arrives exactly once and in each
// poster's order (the thread sanitizer build watches the hand-over).
TEST_F(ThreadManagerTest, PostsDuringFramesAllArriveInOrder) {
    constexpr int kPerThread = 200;
    std::vector<int> seenA, seenB;
    std::atomic<int> done{0};
    // The vectors need no lock although two threads post: the posters only queue, and the
    // push_back itself runs on the main thread.
    auto poster = [&](std::vector<int>& seen) {
        for (int i = 0; i < kPerThread; ++i) ThreadManager::runOnMainThread([&seen, i] { seen.push_back(i); });
        ++done;
    };
    std::thread a(poster, std::ref(seenA)), b(poster, std::ref(seenB));
    int frames = 0;
    // The order of the two checks matters. Once done is 2 nothing more can be queued, so an empty
    // queue read after that is final; read the other way round, a late post could be missed. At
    // one action per frame the 400 posts take at least 400 frames.
    while (done < 2 || ThreadManager::Ins().queued() > 0) {
        engine().stepFrames(1);
        ASSERT_LT(++frames, 100000) << "the queue never drained";
    }
    a.join();
    b.join();
    std::vector<int> expected(kPerThread);
    for (int i = 0; i < kPerThread; ++i) expected[i] = i;
    EXPECT_EQ(seenA, expected);
    EXPECT_EQ(seenB, expected);
}

TEST_F(ThreadManagerTest, WithoutAThreadManagerAnotherThreadsActionIsDroppedAndLogged) {
    // Takes away the instance that SetUp made, so the post below finds none.
    Singletons::resetAll();
    engine().stepFrames(1);
    bool ran = false;
    std::thread t([&] { ThreadManager::runOnMainThread([&] { ran = true; }); });
    t.join();
    // Two frames would be enough to run the action had it been queued after all.
    engine().stepFrames(2);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log_.contains("dropped"));
}

}  // namespace
