/*
 * Checks delayed calls, next-frame calls and coroutine routines, all of which belong to a node and
 * end with it. The tests schedule work, advance the engine by frames or seconds, and look at when
 * the work ran. Time moves only through those steps, so the expected moments can be computed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/loop/Engine.h"
#include "tests/support/EngineFixture.h"

using engine::Node;

namespace {
class Waits : public testsupport::EngineTest {};

// Shows from outside whether a routine's locals still exist: the flag is true from construction to
// destruction and must outlive the object.
struct Sentinel {
    explicit Sentinel(bool* flag) : alive(flag) { *alive = true; }
    ~Sentinel() { *alive = false; }
    bool* alive;
};
}  // namespace

TEST_F(Waits, AfterRunsAtTheFirstFrameAtOrPastItsTime) {
    Node& n = engine().createNode("N");
    std::vector<double> firedAt;
    engine().after(n, 0.05, [&] { firedAt.push_back(engine().time()); });
    engine().after(n, 0, [&] { firedAt.push_back(-1); });
    engine().stepFrames(1);
    ASSERT_EQ(firedAt.size(), 1u);  // zero delay: the next frame
    engine().step(0.02);            // t = 0.0367
    EXPECT_EQ(firedAt.size(), 1u);
    // Steps the remaining 0.0133 s, so the frame lands on the due time itself.
    engine().step(0.05 - engine().time());
    ASSERT_EQ(firedAt.size(), 2u);
    EXPECT_NEAR(firedAt[1], 0.05, 1e-6);
}

TEST_F(Waits, NextFrameNeverRunsInTheFrameThatAskedForIt) {
    struct Asker : engine::Component {
        int ranInFrame = -1;
        bool asked = false;
        void update(double) override {
            if (asked) return;
            asked = true;
            engine()->nextFrame(node(), [this] { ranInFrame = int(engine()->frameCount()); });
        }
    };
    auto& a = engine().createNode("A").addComponent<Asker>();
    engine().stepFrames(1);
    EXPECT_EQ(a.ranInFrame, -1);
    engine().stepFrames(1);
    // The request came in frame 1, so the call runs in frame 2.
    EXPECT_EQ(a.ranInFrame, 2);
}

TEST_F(Waits, DroppedWithTheOwnerAndByCancel) {
    Node& owner = engine().createNode("Owner");
    Node& other = engine().createNode("Other");
    int fired = 0;
    engine().after(owner, 0.1, [&] { ++fired; });
    // Adds 10 where the other adds 1, so a wrong total tells which call ran.
    auto handle = engine().after(other, 0.1, [&] { fired += 10; });
    EXPECT_TRUE(handle.pending());
    owner.destroy();
    handle.cancel();
    engine().step(0.5);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(handle.pending());
}

// The list and the flag are used after each wait, so the caller must keep both alive until the
// routine ends.
engine::Routine threeSteps(engine::Engine& e, std::vector<double>& at, bool* sentinel) {
    Sentinel s(sentinel);
    at.push_back(e.time());
    co_await e.wait(1.5);
    at.push_back(e.time());
    co_await e.nextFrame();
    at.push_back(e.time());
    co_await e.waitUntil([&] { return e.time() >= 3.0; });
    at.push_back(e.time());
}

TEST_F(Waits, RoutineRunsItsStepsInOrder) {
    Node& n = engine().createNode("N");
    std::vector<double> at;
    bool alive = false;
    auto h = engine().startRoutine(n, threeSteps(engine(), at, &alive));
    ASSERT_EQ(at.size(), 1u);  // the first step runs at once
    EXPECT_TRUE(alive);
    engine().step(1.5);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[1], 1.5, 1e-6);
    engine().stepFrames(1);
    ASSERT_EQ(at.size(), 3u);
    // Time goes from about 1.517 to 3.517 and passes the 3.0 the condition waits for.
    engine().step(2.0);
    ASSERT_EQ(at.size(), 4u);
    EXPECT_GE(at[3], 3.0 - 1e-9);
    EXPECT_LT(at[3], 3.0 + 1.0 / 60 + 1e-9);  // the first frame at which the condition holds
    EXPECT_FALSE(alive);
    EXPECT_FALSE(h.pending());
}

TEST_F(Waits, RoutineEndsWithItsOwner) {
    Node& n = engine().createNode("N");
    std::vector<double> at;
    bool alive = false;
    // The returned handle is dropped, which does not end the routine; destroying the node does.
    engine().startRoutine(n, threeSteps(engine(), at, &alive));
    n.destroy();
    engine().step(5);
    EXPECT_EQ(at.size(), 1u);
    EXPECT_FALSE(alive);  // locals were destroyed with the frame
}

engine::Routine failing(engine::Engine& e) {
    co_await e.wait(0.1);
    throw std::runtime_error("routine failed");
}

TEST_F(Waits, ThrowingRoutineIsLogged) {
    Node& n = engine().createNode("N");
    engine().startRoutine(n, failing(engine()));
    // The exception is thrown after the 0.1 s wait, inside the engine's step, and must not leave
    // it.
    engine().step(0.2);
    EXPECT_TRUE(log_.contains("routine failed"));
}
