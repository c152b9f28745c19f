/*
 * Checks the home screen's effects on a headless engine: the tip bar, shop title, coin flights,
 * level tip, shooting star and countdown button. The HomeTest fixture fixes the clock, sets a
 * known server configuration and records the panels that PM shows. Tests build small node trees by
 * hand, add the component under test last, then drive it with messages and engine time. One test
 * loads the shipped prefabs instead, to check that their references resolve. The static hooks and
 * the singletons are shared between tests, so they are cleared around each one.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/home/FlyRed.h"
#include "game/core/home/HomeTipProgress.h"
#include "game/core/home/MoneyFly.h"
#include "game/core/home/HomeReaders.h"
#include "engine/res/Resources.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/ui/Canvas.h"
#include "game/framework/widgets/WidgetReaders.h"
#include "game/core/home/MoneyTip.h"
#include "game/core/home/Meteor.h"
#include "game/core/level/GameDataManager.h"
#include "protocol/Decimal.h"
#include "game/core/home/LevelProgress.h"
#include "game/data/CommDataManager.h"
#include "engine/ui/Image.h"
#include "game/core/home/ShopName.h"
#include "game/data/DateText.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/util/TimeUtils.h"
#include "game/framework/view/PM.h"
#include "game/net/CommHttpDataManager.h"
#include "game/services/AndroidSend.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Node;

// The fixture is itself a message sender and receiver, so tests can pass `this` to MsgDispatcher
// without a helper object.
class HomeTest : public testsupport::EngineTest, public IMsgSender, public IMsgReceiver {
protected:
    void SetUp() override {
        Singletons::resetAll();
        AndroidSend::Reset();
        EngineTest::SetUp();
        now_ = TimeUtils::LocalTime(2026, 3, 7, 8, 0, 0);
        // The clock is read through now_, so a test moves the date by changing that field;
        // stepping the engine leaves it where it was. The lambda holds `this`, which is why
        // TearDown has to remove it.
        TimeUtils::SetNowSource([this] { return now_; });
        CommConfigBean cfg = CommHttpDataManager::Instance().getCommConfig();
        // Three moves fill the tip bar, and 3725 seconds gives a countdown with hours, minutes and
        // seconds that all differ from zero (01:02:05). Components take these values from the
        // saved configuration, so it must be in place before they are built.
        cfg.tip_rv_number = 3;
        cfg.rv_time_limit = 3725;
        CommHttpDataManager::Instance().saveCommConfig(cfg);
        // Records each shown panel with its first integer argument, which lets tests count the
        // dialogs and check what they were given.
        PM::Instance().SetShowHook([this](PanelName name, const ParamList& args) {
            shown_.push_back({name, args.get<int>(0)});
        });
    }
    void TearDown() override {
        // These are static members that outlive a test; a lambda left in one would refer to locals
        // of a finished test, and Target would point to a destroyed node.
        HomeTipProgress::CanOfferRedBag = nullptr;
        FlyRed::VideosUsedUp = nullptr;
        MoneyTip::Target = nullptr;
        TimeUtils::SetNowSource(nullptr);
        AndroidSend::Reset();
        Singletons::resetAll();
        EngineTest::TearDown();
    }
    Node& child(Node& parent, const char* name) {
        auto n = std::make_unique<Node>(name);
        // The reference is taken before the move, because the parent owns the node afterwards and
        // the local pointer is empty.
        Node& ref = *n;
        parent.addChild(std::move(n));
        return ref;
    }
    // Plays one settled move. Without the second step an open red-bag panel would hold back the
    // next one, and the count of shown panels would stop growing.
    void merge() {
        MsgDispatcher::SendMsg(this, msg::MoneyTipMerge, {});
        // The red-bag dialog closing takes it off the queue.
        PM::Instance().showNextPanel();
    }

    TimeUtils::DateTime now_;
    std::vector<std::pair<PanelName, int>> shown_;
};

TEST_F(HomeTest, EveryThirdSettledMoveQueuesARedEnvelope) {
    Node& bar = engine().createNode("HomeTip");
    auto& slider = child(bar, "TipSlider").addComponent<engine::ui::Slider>();
    auto& tip = bar.addComponent<HomeTipProgress>();
    EXPECT_EQ(slider.maxValue(), 3.f);
    // With a limit of 3, move 3 shows the first envelope and empties the bar, and move 7 leaves
    // two envelopes shown and the slider at 1.
    for (int move = 1; move <= 9; ++move) {
        merge();
        SCOPED_TRACE(move);
        EXPECT_EQ(shown_.size(), std::size_t(move / 3));
        EXPECT_EQ(slider.value(), float(move % 3));
    }
    for (const auto& [name, arg] : shown_) {
        EXPECT_EQ(name, PanelName::Panel_RedBag);
        EXPECT_EQ(arg, 3);
    }
    EXPECT_EQ(tip.flyIndex, 3);
}

TEST_F(HomeTest, CreatingTheTipBarResetsTheLevelMoney) {
    GameDataManager::Instance().addMoney(*Decimal::parse("1.25"));
    // Confirms that there is money to lose; otherwise the final check would pass even if the
    // component reset nothing.
    ASSERT_EQ(GameDataManager::Instance().getCurrentLevelMoney(), "1.25");
    Node& bar = engine().createNode("HomeTip");
    child(bar, "TipSlider").addComponent<engine::ui::Slider>();
    bar.addComponent<HomeTipProgress>();
    EXPECT_EQ(GameDataManager::Instance().getCurrentLevelMoney(), "0");
}

TEST_F(HomeTest, RefusedEnvelopeIsRetriedOnTheNextMoves) {
    Node& bar = engine().createNode("HomeTip");
    child(bar, "TipSlider").addComponent<engine::ui::Slider>();
    auto& tip = bar.addComponent<HomeTipProgress>();
    bool allowed = false;
    // The lambda captures the flag by reference, so changing `allowed` later changes the answer
    // without installing a new hook.
    HomeTipProgress::CanOfferRedBag = [&] { return allowed; };
    // Five moves are two more than the bar holds. Progress must stop at 3 instead of reaching 5,
    // and the next permitted move then queues one envelope and starts again from 0.
    for (int i = 0; i < 5; ++i) merge();
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(tip.progress, 3) << "the bar stays full";
    allowed = true;
    merge();
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_EQ(tip.progress, 0);
}

TEST_F(HomeTest, ShopTitleTakesOnlyTwoParameterMessages) {
    Node& title = engine().createNode("ShopName");
    auto& name = child(title, "LevelName").addComponent<engine::ui::Text>();
    // The title finds its texts by child name, LevelName directly below it and LevelNum below
    // Image, so the tree is complete before ShopName is added.
    auto& num = child(child(title, "Image"), "LevelNum").addComponent<engine::ui::Text>();
    title.addComponent<ShopName>();
    MsgDispatcher::SendMsg(this, msg::EventShopChange, {2, std::string("水果店")});
    EXPECT_EQ(name.text(), "水果店");
    EXPECT_EQ(num.text(), "2");
    // A message with the number alone is ignored as a whole: the number stays 2 too, so the title
    // never pairs a new number with an old name.
    MsgDispatcher::SendMsg(this, msg::EventShopChange, {5});
    EXPECT_EQ(name.text(), "水果店");
    EXPECT_EQ(num.text(), "2");
}

TEST_F(HomeTest, CoinsFlyToTheBalanceWhichRollsUp) {
    // The stored balance is 1.50 while the text still says 0.50, so the roll has to start from the
    // shown amount and end at the stored one.
    ASSERT_TRUE(CommDataManager::Instance().setCurrentMoney(*Decimal::parse("1.50")));
    int flyCgg = 0;
    // Counts the message that marks the end of the whole sequence; it must come once, after the
    // text has finished rolling.
    MsgDispatcher::RegisterMsg(this, msg::EventFlyCgg, [&](const ParamList&) { ++flyCgg; });

    Node& target = engine().createNode("MoneyIcon");
    target.setPosition({4, 7, 0});
    Node& flash = child(target, "Image");
    Node& balance = engine().createNode("HomeMoney");
    auto& text = balance.addComponent<engine::ui::Text>();
    text.setText("0.50元");
    Node& coins = engine().createNode("MoneyFly");
    std::vector<Node*> coin;
    for (const char* n : {"c0", "c1", "c2"}) {
        coin.push_back(&child(coins, n));
        coin.back()->addComponent<engine::ui::Image>();
        // The coins are placed away from the origin on purpose, to show that fly() moves them
        // there before they set off.
        coin.back()->setPosition({-3, -3, 0});
    }
    auto& fly = coins.addComponent<MoneyFly>();
    fly.targetEnd = &target;
    fly.mHomeMoney = &balance;
    EXPECT_FALSE(coins.activeSelf()) << "hidden until it flies";

    fly.fly();
    EXPECT_TRUE(coins.activeSelf());
    EXPECT_FALSE(flash.activeSelf()) << "no flash before the first arrival";
    EXPECT_EQ(coin[0]->position(), (engine::Vec3{0, 0, 0})) << "coins start at the world origin";
    // Coins land one after another. At 0.32 s the first has arrived and switched the flash on; by
    // 0.52 s all three are down, and both the coins and the flash are hidden.
    engine().step(0.32);
    EXPECT_TRUE(flash.activeSelf()) << "the first coin (0.3 s) has landed";
    EXPECT_EQ(coin[0]->position(), (engine::Vec3{4, 7, 0}));
    EXPECT_TRUE(coins.activeSelf()) << "two coins still flying";
    engine().step(0.2);
    EXPECT_FALSE(coins.activeSelf());
    EXPECT_FALSE(flash.activeSelf());
    EXPECT_EQ(flyCgg, 0);
    // About 1.02 s after the start the text must be strictly between the two amounts, which proves
    // that it rolls and does not jump. By 1.62 s it has reached 1.50.
    engine().step(0.5);
    const double mid = MoneyFly::ShownAmount(text.text());
    EXPECT_GT(mid, 0.5);
    EXPECT_LT(mid, 1.5);
    engine().step(0.6);
    EXPECT_EQ(text.text(), "1.50元");
    EXPECT_EQ(flyCgg, 1);
}

TEST_F(HomeTest, LevelTipSlidesInAndOutOnlyBelowAHundredYuan) {
    struct Case {
        const char* name;
        std::optional<WdMoneyLevel> level;
        bool plays;
    };
    // A missing tier and one of exactly 100 keep the tip hidden, so the limit itself does not
    // play; 0.5 is below it and does.
    const Case cases[] = {
        {"no tier from the scene", std::nullopt, false},
        {"a hundred yuan", WdMoneyLevel{Decimal::fromInt(100), 1}, false},
        {"half a yuan", WdMoneyLevel{*Decimal::parse("0.5"), 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node& holder = engine().createNode("LevelProgress");
        Node& tip = child(holder, "CenterTip");
        tip.setActive(false);
        auto& lp = holder.addComponent<LevelProgress>();
        lp.mCenterTip = &tip;
        lp.moneyLevel = c.level;
        MsgDispatcher::SendMsg(this, msg::EventShowAnimation, {});
        EXPECT_EQ(tip.activeSelf(), c.plays);
        if (c.plays) {
            EXPECT_EQ(tip.localPosition().x, 1200.f);
            // The tip enters from x = 1200, is centred at 1.05 s, still waits at 2.45 s, and by
            // 3.65 s has left to x = -1200 and been hidden.
            engine().step(1.05);
            EXPECT_NEAR(tip.localPosition().x, 0.f, 1.f) << "in the middle";
            engine().step(1.4);
            EXPECT_NEAR(tip.localPosition().x, 0.f, 1.f) << "still waiting";
            engine().step(1.2);
            EXPECT_FALSE(tip.activeSelf());
            EXPECT_NEAR(tip.localPosition().x, -1200.f, 1.f);
        }
        MsgDispatcher::SendMsg(this, msg::EventRefreshLevePro, {});
        // The holder listens to the same message as the next case's holder, so it is destroyed and
        // a frame is run before another one is built.
        holder.destroy();
        engine().stepFrames(1);
    }
}

TEST_F(HomeTest, ShootingStarFollowsItsCurveAndGoesAway) {
    Node& sky = engine().createNode("Sky");
    Node& star = child(sky, "Meteor");
    star.setPosition({0, 0, 0});
    Node& figure = child(star, "Star");
    auto& image = figure.addComponent<engine::ui::Image>();
    auto trailLook = std::make_shared<engine::ParticleData>();
    // An uneven colour makes the comparison meaningful, since a plain white figure could match
    // without having copied anything.
    trailLook->startColor = {1.f, 0.5f, 0.25f, 1.f};
    child(figure, "Trail").addComponent<engine::ParticleEffect>().setData(trailLook);
    Node& p1 = child(sky, "P1");
    Node& p2 = child(sky, "P2");
    p1.setPosition({10, 0, 0});
    p2.setPosition({10, 0, 0});  // both candidates alike: the draw does not decide the path
    child(sky, "EndLIu").setPosition({10, 10, 0});
    auto& m = star.addComponent<Meteor>();
    m.P1Path = &p1;
    m.P1Path_2 = &p2;
    m.obj = &figure;
    // A NodeRef reads as false once its node is destroyed, whereas the plain reference `star`
    // could not be tested after that.
    engine::NodeRef alive = &star;
    engine().stepFrames(1);
    EXPECT_EQ(image.color(), trailLook->startColor) << "the figure takes its trail's start colour";
    // t = 0.05 on the curve (0,0) -> (10,0) -> (10,10).
    const engine::Vec3 first = Meteor::Bezier({0, 0, 0}, {10, 0, 0}, {10, 10, 0}, 0.05f);
    EXPECT_NEAR(figure.position().x, first.x, 1e-3);
    EXPECT_NEAR(figure.position().y, first.y, 1e-3);
    // Steps of 0.05 cover the curve in about 20 moves, so 60 frames leave room, and the limit ends
    // the loop if the star never goes away.
    for (int i = 0; i < 60 && alive; ++i) engine().stepFrames(1);
    EXPECT_FALSE(alive) << "the star is destroyed after its last step";
}

TEST(MeteorMathTest, UpAxisTurnsAlongTheTravel) {
    // Angles are measured from straight up, in degrees. Comparing sizes lets straight down come
    // out as 180 or -180, and a zero vector, which has no direction, must give 0.
    const std::pair<engine::Vec3, float> cases[] = {
        {{0, 1, 0}, 0.f}, {{-1, 0, 0}, 90.f}, {{1, 0, 0}, -90.f}, {{0, -1, 0}, 180.f}, {{0, 0, 0}, 0.f}};
    for (const auto& [d, deg] : cases) EXPECT_NEAR(std::fabs(Meteor::UpAngle(d)), std::fabs(deg), 1e-3) << d.x << "," << d.y;
    // Halfway along, the weights are 0.25, 0.5 and 0.25, so x = 0.5 * 10 + 0.25 * 10 = 7.5 and y =
    // 0.25 * 10 = 2.5.
    const engine::Vec3 mid = Meteor::Bezier({0, 0, 0}, {10, 0, 0}, {10, 10, 0}, 0.5f);
    EXPECT_FLOAT_EQ(mid.x, 7.5f);
    EXPECT_FLOAT_EQ(mid.y, 2.5f);
}

TEST_F(HomeTest, CounterCoinFliesToTheMoneyIconAndIsRemoved) {
    Node& icon = engine().createNode("FylImage");
    icon.setPosition({3, 8, 0});
    MoneyTip::Target = &icon;
    Node& coin = engine().createNode("Coin");
    coin.setPosition({-2, 1, 0});
    coin.addComponent<MoneyTip>();
    engine::NodeRef alive = &coin;
    engine().stepFrames(2);
    EXPECT_TRUE(alive);
    // Half a second is partway through the flight, so x must lie strictly between the start at -2
    // and the icon at 3. A further 0.6 s is enough to land.
    engine().step(0.5);
    ASSERT_TRUE(alive);
    EXPECT_GT(coin.position().x, -2.f) << "on its way";
    EXPECT_LT(coin.position().x, 3.f);
    engine().step(0.6);
    EXPECT_FALSE(alive) << "destroyed on arrival";

    // With no icon to fly to, the coin must not stay on the counter: it is gone within two frames
    // instead of after a flight.
    MoneyTip::Target = nullptr;
    Node& lost = engine().createNode("Coin");
    lost.addComponent<MoneyTip>();
    engine::NodeRef lostRef = &lost;
    engine().stepFrames(2);
    EXPECT_FALSE(lostRef) << "no icon: removed, logged";
}

TEST_F(HomeTest, ShippedHomePrefabsCarryWorkingComponents) {
    // The readers turn prefab data into the game's own components, so both sets are registered
    // before the first prefab is loaded.
    HomeReaders::EnsureRegistered(engine().resources());
    WidgetReaders::EnsureRegistered(engine().resources());
    Node& canvas = engine().createNode("Canvas");
    canvas.setLayer(5);
    canvas.addComponent<engine::ui::RectTransform>();
    canvas.addComponent<engine::ui::Canvas>();
    // Loads a prefab, expects it to read without warnings, and hands the instance to the canvas,
    // which owns it from then on.
    auto place = [&](const char* path) -> Node& {
        auto prefab = engine().resources().loadPrefab(path);
        EXPECT_NE(prefab, nullptr) << path;
        EXPECT_EQ(prefab->warningCount(), 0) << path;
        return canvas.addChild(engine().resources().instantiate(*prefab));
    };
    Node& red = place("Prefabs/home/FlyRed");
    auto* fly = red.getComponent<FlyRed>();
    ASSERT_NE(fly, nullptr);
    // These pointers are filled from the prefab's own references, so a renamed or missing child
    // shows up here and not on the home screen.
    ASSERT_NE(fly->mTime, nullptr);
    EXPECT_EQ(fly->mTime->node().name(), "Time");
    ASSERT_NE(fly->mParent, nullptr);
    EXPECT_FALSE(fly->mParent->activeSelf()) << "ready on a fresh install";

    Node& bar = place("Prefabs/home/HomeTip");
    auto* tip = bar.getComponent<HomeTipProgress>();
    ASSERT_NE(tip, nullptr);
    ASSERT_NE(tip->mSlider, nullptr);
    // The limit comes from the configuration saved in SetUp, so the prefab's slider must have been
    // adjusted to 3 when the component started.
    EXPECT_EQ(tip->mSlider->maxValue(), 3.f);
    merge();
    EXPECT_EQ(tip->mSlider->value(), 1.f);

    Node& title = place("Prefabs/home/ShopName");
    MsgDispatcher::SendMsg(this, msg::EventShopChange, {4, std::string("面包店")});
    EXPECT_EQ(title.find("LevelName")->getComponent<engine::ui::Text>()->text(), "面包店");
    EXPECT_EQ(title.find("Image/LevelNum")->getComponent<engine::ui::Text>()->text(), "4");
}

TEST(MoneyFlyTextTest, ShownAmountReadsTheBalanceText) {
    // The number in front of the unit is read. Text without a leading number, including empty
    // text, counts as 0, so a roll can start from any label.
    const std::pair<std::string, double> cases[] = {{"12.50元", 12.5}, {"0.00元", 0}, {"", 0}, {"元", 0}, {"x元", 0}};
    for (const auto& [text, v] : cases) EXPECT_DOUBLE_EQ(MoneyFly::ShownAmount(text), v) << text;
}

TEST(FlyRedTextTest, HoursMinutesSeconds) {
    // 3725 is 1 * 3600 + 2 * 60 + 5. Negative seconds show as zero, so a countdown that has run
    // over never prints a minus sign.
    const std::pair<int, const char*> cases[] = {{3725, "01:02:05"}, {0, "00:00:00"}, {59, "00:00:59"}, {-3, "00:00:00"}};
    for (const auto& [s, text] : cases) EXPECT_EQ(FlyRed::TimeText(s), text);
}

class FlyRedTest : public HomeTest {
protected:
    // FlyRed goes on last because mParent and mTime are used as soon as this returns, so the
    // button and both children must already be there.
    FlyRed& makeButton() {
        Node& b = engine().createNode("FlyRed");
        b.addComponent<engine::ui::Button>();
        child(b, "Image");
        child(b, "Time").addComponent<engine::ui::Text>();
        return b.addComponent<FlyRed>();
    }
};

TEST_F(FlyRedTest, CountdownIsRestoredAfterARestart) {
    FlyRed& first = makeButton();
    EXPECT_EQ(first.leaveTime, 0) << "fresh install: ready";
    EXPECT_FALSE(first.mParent->activeSelf());
    first.resetTime();
    EXPECT_EQ(first.mTime->text(), "01:02:05");
    // Only whole seconds are taken off: after 2.5 s the countdown has dropped by 2, from 3725 to
    // 3723.
    engine().step(2.5);
    EXPECT_EQ(first.leaveTime, 3723);

    // The game quits and starts again 725 s after the reset.
    now_ += std::chrono::seconds(725);
    // Destroying the button and building another one plays the restart; the stored preference is
    // the part that carries over.
    first.node().destroy();
    engine().stepFrames(1);
    FlyRed& again = makeButton();
    // The remainder is worked out from the clock: 3725 - 725 = 3000 seconds, or 50 minutes. The
    // 2.5 s of engine time above do not count, because now_ did not move with them.
    EXPECT_EQ(again.leaveTime, 3000);
    EXPECT_TRUE(again.mParent->activeSelf());
    EXPECT_EQ(again.mTime->text(), "00:50:00");

    // Past the end, or a store text that does not read, means ready.
    FlyRed* current = &again;
    // Whatever the key is called, the stored text is the moment the countdown ends. One second ago
    // therefore gives 0; read as a start time it would leave 3724 seconds.
    for (const std::string& stored : {DateText::Moment(now_ - std::chrono::seconds(1)), std::string("junk")}) {
        SCOPED_TRACE(stored);
        current->node().destroy();
        engine().stepFrames(1);
        ASSERT_TRUE(engine().prefs().setString(FlyRed::kLastStartTime, stored));
        current = &makeButton();
        EXPECT_EQ(current->leaveTime, 0);
        EXPECT_FALSE(current->mParent->activeSelf());
    }
}

TEST_F(FlyRedTest, CountdownRunsDownAndHidesTheBadge) {
    CommConfigBean cfg = CommHttpDataManager::Instance().getCommConfig();
    // A two-second limit lets the whole countdown run in the test. Steps of 1.05 s pass each whole
    // second with a small margin, so the checks do not sit on the tick itself.
    cfg.rv_time_limit = 2;
    CommHttpDataManager::Instance().saveCommConfig(cfg);
    FlyRed& b = makeButton();
    b.resetTime();
    engine().step(1.05);
    EXPECT_EQ(b.mTime->text(), "00:00:01");
    // The badge stays up while a second remains and goes away when leaveTime reaches 0.
    EXPECT_TRUE(b.mParent->activeSelf());
    engine().step(1.05);
    EXPECT_EQ(b.leaveTime, 0);
    EXPECT_FALSE(b.mParent->activeSelf());
}

}  // namespace
