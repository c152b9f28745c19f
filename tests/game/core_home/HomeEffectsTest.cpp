#include <gtest/gtest.h>

#include <chrono>

#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/home/FlyRed.h"
#include "game/core/home/HomeTipProgress.h"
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

class HomeTest : public testsupport::EngineTest, public IMsgSender {
protected:
    void SetUp() override {
        Singletons::resetAll();
        AndroidSend::Reset();
        EngineTest::SetUp();
        now_ = TimeUtils::LocalTime(2026, 3, 7, 8, 0, 0);
        TimeUtils::SetNowSource([this] { return now_; });
        CommConfigBean cfg = CommHttpDataManager::Instance().getCommConfig();
        cfg.tip_rv_number = 3;
        cfg.rv_time_limit = 3725;
        CommHttpDataManager::Instance().saveCommConfig(cfg);
        PM::Instance().SetShowHook([this](PanelName name, const ParamList& args) {
            shown_.push_back({name, args.get<int>(0)});
        });
    }
    void TearDown() override {
        HomeTipProgress::CanOfferRedBag = nullptr;
        FlyRed::VideosUsedUp = nullptr;
        TimeUtils::SetNowSource(nullptr);
        AndroidSend::Reset();
        Singletons::resetAll();
        EngineTest::TearDown();
    }
    Node& child(Node& parent, const char* name) {
        auto n = std::make_unique<Node>(name);
        Node& ref = *n;
        parent.addChild(std::move(n));
        return ref;
    }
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

TEST_F(HomeTest, RefusedEnvelopeIsRetriedOnTheNextMoves) {
    Node& bar = engine().createNode("HomeTip");
    child(bar, "TipSlider").addComponent<engine::ui::Slider>();
    auto& tip = bar.addComponent<HomeTipProgress>();
    bool allowed = false;
    HomeTipProgress::CanOfferRedBag = [&] { return allowed; };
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
    auto& num = child(child(title, "Image"), "LevelNum").addComponent<engine::ui::Text>();
    title.addComponent<ShopName>();
    MsgDispatcher::SendMsg(this, msg::EventShopChange, {2, std::string("水果店")});
    EXPECT_EQ(name.text(), "水果店");
    EXPECT_EQ(num.text(), "2");
    MsgDispatcher::SendMsg(this, msg::EventShopChange, {5});
    EXPECT_EQ(name.text(), "水果店");
    EXPECT_EQ(num.text(), "2");
}

TEST(FlyRedTextTest, HoursMinutesSeconds) {
    const std::pair<int, const char*> cases[] = {{3725, "01:02:05"}, {0, "00:00:00"}, {59, "00:00:59"}, {-3, "00:00:00"}};
    for (const auto& [s, text] : cases) EXPECT_EQ(FlyRed::TimeText(s), text);
}

class FlyRedTest : public HomeTest {
protected:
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
    engine().step(2.5);
    EXPECT_EQ(first.leaveTime, 3723);

    // The game quits and starts again 725 s after the reset.
    now_ += std::chrono::seconds(725);
    first.node().destroy();
    engine().stepFrames(1);
    FlyRed& again = makeButton();
    EXPECT_EQ(again.leaveTime, 3000);
    EXPECT_TRUE(again.mParent->activeSelf());
    EXPECT_EQ(again.mTime->text(), "00:50:00");

    // Past the end, or a store text that does not read, means ready.
    FlyRed* current = &again;
    for (const std::string stored : {DateText::Moment(now_ - std::chrono::seconds(1)), std::string("junk")}) {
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
    cfg.rv_time_limit = 2;
    CommHttpDataManager::Instance().saveCommConfig(cfg);
    FlyRed& b = makeButton();
    b.resetTime();
    engine().step(1.05);
    EXPECT_EQ(b.mTime->text(), "00:00:01");
    EXPECT_TRUE(b.mParent->activeSelf());
    engine().step(1.05);
    EXPECT_EQ(b.leaveTime, 0);
    EXPECT_FALSE(b.mParent->activeSelf());
}

}  // namespace
