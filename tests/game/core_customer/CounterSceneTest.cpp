// The shipped counter: figure templates, skeletons, the coin shower, and how the counter looks.
#include "game/core/customer/CounterScene.h"

#include <filesystem>
#include <set>

#include "engine/anim/ParticleEffect.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/SkeletonData.h"
#include "engine/res/Resources.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "tests/game/core_customer/CounterFixture.h"

namespace {

// Checks the shipped counter assets in three stages. Figure prefabs, owner skeletons and the coin
// shower are loaded straight from resources; then a counter started through the fixture is
// inspected for the parts its controller refers to; last, a drawn level is captured and its pixels
// sampled. The first two tests use the plain fixture, while the picture test switches to a
// subclass that draws frames and leaves the camera to the level. Later steps of the picture test
// build on the queue filled earlier, so their order matters.
TEST_F(CounterTest, EveryFigureTemplateIsACompleteCustomerAndAllFourTypesOccur) {
    engine::Resources& res = engine().resources();
    std::set<CustomerType> types;
    for (int n = 1; n <= 13; ++n) {
        SCOPED_TRACE("figure " + std::to_string(n));
        auto prefab = res.loadPrefab("CustomerObj/" + std::to_string(n));
        ASSERT_NE(prefab, nullptr);
        EXPECT_EQ(prefab->warningCount(), 0);
        const engine::Node& root = prefab->root();
        auto* c = root.getComponent<Customer>();
        ASSERT_NE(c, nullptr);
        // Collected over the 13 figures and compared as a whole after the loop, so a single figure
        // may have whichever type it likes as long as all four turn up.
        types.insert(c->customerType);
        EXPECT_NE(root.find("NeedCommodity/Taskimg"), nullptr);
        EXPECT_NE(root.find("NeedCommodity/CheckSign"), nullptr);
        EXPECT_NE(root.find("NeedCommodity/Canvas/CommodityNum"), nullptr);
        EXPECT_NE(root.find("NeedCommodity/Canvas/GetAngry"), nullptr);
        EXPECT_NE(root.find("qingzhu")->findComponentInChildren<engine::ParticleEffect>(), nullptr);
        auto* slider = root.find("NeedCommodity/Canvas/patienceSlider")->getComponent<engine::ui::Slider>();
        ASSERT_NE(slider, nullptr);
        EXPECT_NE(slider->fillRect(), nullptr);
        // The skeleton is looked up by child position, not by name, so reordering the prefab's
        // children breaks this check.
        auto* sk = root.child(1)->getComponent<engine::SkeletonAnimation>();
        ASSERT_NE(sk, nullptr) << "the figure is the second child";
        ASSERT_NE(sk->skeleton(), nullptr);
        for (const char* a : {"animation01", "animation02", "animation03", "animation04"})
            EXPECT_NE(sk->skeleton()->findAnimation(a), nullptr) << a;
    }
    EXPECT_EQ(types, (std::set<CustomerType>{CustomerType::Normal, CustomerType::GaiLiuzi, CustomerType::TakeOut,
                                             CustomerType::TheRich}));
    // The owner skeletons are loaded directly as data, without a node, and need one animation
    // fewer than the customers.
    for (const char* owner : {"Spine/syy1", "Spine/syy"}) {
        auto data = engine::SkeletonData::load(res, owner);
        ASSERT_NE(data, nullptr) << owner;
        for (const char* a : {"animation01", "animation02", "animation03"}) EXPECT_NE(data->findAnimation(a), nullptr) << owner << " " << a;
    }
    auto shower = res.loadPrefab(ControlCustomer::kCoinShowerPath);
    ASSERT_NE(shower, nullptr);
    EXPECT_NE(shower->root().findComponentInChildren<engine::ParticleEffect>(), nullptr);
}

TEST_F(CounterTest, TheCounterHasEveryPartItsControllerLooksFor) {
    // Runs the level start and one frame first, since the animation and log checks below describe
    // the counter after it has started.
    start();
    // The list holds addresses, so the controller's own references are tested and not copies.
    for (engine::NodeRef* ref : {&control_->MoveObj, &control_->WaitObj, &control_->BackObj, &control_->BG, &control_->Table,
                                 &control_->Cumputer, &control_->Gift, &control_->Steps, &control_->EffectCamer,
                                 &control_->MahjongPass, &control_->UIcanves})
        EXPECT_TRUE(*ref);
    EXPECT_NE(control_->Shopowner, nullptr);
    EXPECT_NE(control_->shopowner1, nullptr);
    EXPECT_NE(control_->SeepsTex, nullptr);
    EXPECT_NE(control_->guan, nullptr);
    EXPECT_EQ(control_->Shopowner->currentAnimation(), "animation01");
    EXPECT_FALSE(log_.contains("not found")) << "no part is missing";
    // Asserted, not just expected, because the loop below indexes six children; their order counts
    // as well as their names.
    ASSERT_EQ(control_->WaitObj->childCount(), 6u);
    const char* names[] = {"Pos_0", "Pos_1", "Pos_2", "Pos_r0", "Pos_r1", "Pos_r2"};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(control_->WaitObj->child(i)->name(), names[i]);
}

// Turns on drawing, which reading pixels back depends on, and skips the fixture's camera so that
// the one from the level built by GameMng is the main camera.
class CounterPictureTest : public CounterTest {
protected:
    engine::EngineConfig makeConfig() override {
        auto c = CounterTest::makeConfig();
        c.drawFrames = true;
        return c;
    }
    bool ownCamera() const override { return false; }
};

// The whole level as the level flow builds it (board, camera and counter), written to the
// working directory for a person to look at. The check makes sure the counter fills the top of
// the screen instead of leaving a blank frame.
TEST_F(CounterPictureTest, ScreenshotOfTheCounterWithThreeWaitingCustomers) {
    // The tutorial state and level must be in place before ReStartGame, which builds the level
    // from them.
    DataManager::IsGuideComplete(true);
    GameMng::Instance().gModel = GameModel(1, 3);
    GameMng::Instance().ReStartGame();
    engine().stepFrames(1);
    fillQueue();
    // Sends the first customer a unit of the kind it ordered; the 0.3 seconds that follow are half
    // of what land() allows, to picture the delivery under way.
    deliver(at(0).CommodityIndex);
    engine().step(0.3);
    ASSERT_TRUE(engine().screenshot("counter_three_customers.png"));
    EXPECT_TRUE(std::filesystem::exists("counter_three_customers.png"));
    engine::Image shot;
    ASSERT_TRUE(engine().backend().readPixels(shot));
    int plain = 0, total = 0;
    engine::Color clear = engine::Camera::main(engine())->backgroundColor();
    // Scales the 0 to 1 colour to a byte with rounding and allows one step of difference: 0.5
    // becomes 128, so 127 to 129 match.
    auto same = [](uint8_t v, float c) { return std::abs(int(v) - int(c * 255 + 0.5f)) <= 1; };
    // Samples every eighth pixel both ways in the top two fifths. A 1080 by 1920 picture would
    // give 96 rows of 135, or 12960 samples.
    for (int y = 0; y < shot.height * 2 / 5; y += 8)
        for (int x = 0; x < shot.width; x += 8) {
            const uint8_t* p = shot.pixel(x, y);
            plain += same(p[0], clear.r) && same(p[1], clear.g) && same(p[2], clear.b) ? 1 : 0;
            ++total;
        }
    // Fewer than one sample in fifty may show the bare background; with 12960 samples the limit is
    // 259, so 258 still passes.
    EXPECT_LT(plain, total / 50);

    // A served customer cheering under its coin shower while its neighbour loses its temper.
    order(1, 2, 1);
    // Place 1 now wants a single unit of kind 2, so one delivery is enough to fill its order.
    deliver(2);
    at(2).Seconds = 0;
    engine().step(0.55);
    ASSERT_TRUE(engine().screenshot("counter_cheer_and_anger.png"));
    engine().step(1.2);
    ASSERT_TRUE(engine().screenshot("counter_leaving.png"));
}

}  // namespace
