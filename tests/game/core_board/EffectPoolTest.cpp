// The pool of visual effects: automatic return, reuse, and a name it has no effect for.
#include "game/core/board/EffectPool.h"

#include <gtest/gtest.h>

#include "game/core/board/EffectBase.h"
#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace {

// Resets the singletons around each test, so creation counts and reuse start from an empty pool.
class EffectPoolTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Singletons::resetAll();
    }
    void TearDown() override {
        // The pool is dropped while the engine that owns its effect nodes still exists.
        Singletons::resetAll();
        EngineTest::TearDown();
    }
};

TEST_F(EffectPoolTest, ReturnsByItselfAfterItsTime) {
    engine::Node* fx = EffectPool::Ins().GetEffect("zha", 1.f);
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->activeSelf());
    EXPECT_EQ(fx->name(), "zha");
    // Just short of the 1 s recover time; the next step brings the total to 1.05 s and past it.
    engine().step(0.9);
    EXPECT_TRUE(fx->activeSelf());
    engine().step(0.15);
    EXPECT_FALSE(fx->activeSelf());
    EXPECT_EQ(EffectPool::Ins().GetEffect("zha", 0), fx) << "taken again, not made again";
    EXPECT_EQ(EffectPool::Ins().CreatedCount("zha"), 1u);
}

// A recover time of 0 switches the automatic return off, so only RecoverEffect frees the effect.
TEST_F(EffectPoolTest, WithoutARecoverTimeItStaysUntilReturned) {
    engine::Node* a = EffectPool::Ins().GetEffect("jian1", 0);
    engine().step(5.0);
    EXPECT_TRUE(a->activeSelf());
    engine::Node* b = EffectPool::Ins().GetEffect("jian1", 0);
    EXPECT_NE(a, b) << "one in use is not handed out twice";
    EffectPool::Ins().RecoverEffect(*a);
    EXPECT_EQ(EffectPool::Ins().GetEffect("jian1", 0), a) << "interval 0: the next request takes it";
}

TEST_F(EffectPoolTest, AReturnIntervalHoldsItBack) {
    engine::Node* a = EffectPool::Ins().GetEffect("movexing", 0);
    // The interval counts from the return: for half a second the effect is inactive yet not
    // available.
    a->getComponent<EffectBase>()->interval = 0.5f;
    EffectPool::Ins().RecoverEffect(*a);
    engine::Node* b = EffectPool::Ins().GetEffect("movexing", 0);
    EXPECT_NE(a, b);
    EffectPool::Ins().RecoverEffect(*b);
    // Now both effects are free, so the request below also shows which one is preferred.
    engine().step(0.55);
    EXPECT_EQ(EffectPool::Ins().GetEffect("movexing", 0), a) << "the first free one in creation order";
}

TEST_F(EffectPoolTest, GetEffectsHandsOutThatMany) {
    auto list = EffectPool::Ins().GetEffects("jian1", 4);
    ASSERT_EQ(list.size(), 4u);
    // Compares each pair once, since one node handed out twice would make two users move the same
    // effect.
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j) EXPECT_NE(list[i], list[j]);
    EffectPool::Ins().RecoverEffect(list);
    for (auto* n : list) EXPECT_FALSE(n->activeSelf());
}

TEST_F(EffectPoolTest, AnEffectWithNoPrefabIsLoggedAndAnsweredWithNone) {
    EXPECT_EQ(EffectPool::Ins().GetEffect("no_such_effect", 1.f), nullptr);
    EXPECT_TRUE(log_.contains("Prefabs/Effect/no_such_effect"));
    // The failed first request must not leave an entry behind that breaks the second.
    EXPECT_EQ(EffectPool::Ins().GetEffect("no_such_effect", 1.f), nullptr) << "and again, without a crash";
}

}  // namespace
