// Flights of pooled effects to a target node.
#include "game/core/customer/FlayTrack.h"

#include "game/core/board/EffectPool.h"
#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace {

class FlayTrackTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        Singletons::resetAll();
        EngineTest::SetUp();
        target_ = &engine().createNode("Target");
        // The target is 5 units from the effect's start, so at 0.7 units a physics step a flight
        // needs 8 steps (5 / 0.7 = 7.1), enough to interrupt it midway.
        target_->setPosition({3, 4, 0});
        fx_ = EffectPool::Ins().GetEffect("movexing", 0);
        fx_->setPosition({0, 0, 0});
        track_ = &fx_->getOrAddComponent<FlayTrack>();
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
    }
    engine::Node* target_ = nullptr;
    engine::Node* fx_ = nullptr;
    FlayTrack* track_ = nullptr;
};

TEST_F(FlayTrackTest, ArrivesAtTheMovingTargetRunsTheActionOnceAndReturnsToThePool) {
    int arrivals = 0;
    track_->Fly(*target_, [&] { ++arrivals; });
    // A frame need not contain a physics step, so frames run one at a time until the first move
    // shows, five at most.
    for (int f = 0; f < 5 && fx_->position().length() == 0; ++f) engine().stepFrames(1);
    EXPECT_NEAR(fx_->position().length(), FlayTrack::kStep, 1e-4f) << "0.7 units a physics step";
    // Moving the target after the first step proves that its position is read during the flight
    // and not fixed when Fly is called.
    target_->setPosition({-2, 6, 0});
    engine().step(0.5);
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(fx_->position(), target_->position());
    EXPECT_FALSE(fx_->activeSelf());
    EXPECT_FALSE(track_->Flying());
    // The extra half second would expose an action that runs again after arrival.
    engine().step(0.5);
    EXPECT_EQ(arrivals, 1);
}

TEST_F(FlayTrackTest, AGoneTargetSendsTheEffectBackWithoutTheAction) {
    bool arrived = false;
    track_->Fly(*target_, [&] { arrived = true; });
    // This has to stay shorter than the flight, or the effect would arrive before its target is
    // destroyed.
    engine().step(0.04);
    target_->destroy();
    engine().step(0.1);
    EXPECT_FALSE(arrived);
    EXPECT_FALSE(fx_->activeSelf());
}

TEST_F(FlayTrackTest, AnEffectTakenAwayMidFlightForgetsItsArrival) {
    bool arrived = false;
    track_->Fly(*target_, [&] { arrived = true; });
    engine().step(0.04);
    EffectPool::Ins().RecoverEffect(*fx_);
    // The pool hands the same object out again for an unrelated use.
    engine::Node* again = EffectPool::Ins().GetEffect("movexing", 0);
    // The checks through track_ mean something only if the pool returned the same node, so the
    // test stops here otherwise.
    ASSERT_EQ(again, fx_);
    engine().step(1);
    EXPECT_FALSE(arrived);
    EXPECT_FALSE(track_->Flying());
}

}  // namespace
