/*
 * Checks on-screen tips from the call to AddTips until they vanish: where each is placed, how it
 * rises and fades, how several stack, and which parent it gets. AddTips creates a node for the
 * text, records the text in mTipsQueue and points LastTips at the node; when a tip ends, its text
 * leaves the queue. The tests step the engine by known times and compare positions with the linear
 * rise. Two further fixtures change the configuration, one to use an asset directory of its own,
 * one to draw frames for pixel checks.
 */
#include "game/framework/widgets/LogicTips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/framework/widgets/TipsView.h"
#include "tests/game/framework_widgets/WidgetsFixture.h"

using engine::Node;
using engine::Rect;
using engine::Vec3;
using engine::ui::RectTransform;

namespace {

// What the tip resource sets up: a linear rise of 150 over 1.6 s, a fade after 0.9 s over 0.7 s,
// and a bar twice the font size (34) high.
constexpr float kRise = 150, kMoveTime = 1.6f, kBarHeight = 68;
// The stacking test adds this to its own clock for each stepped frame, so it must equal the
// engine's frame length.
constexpr double kFrame = 1.0 / 60;

class LogicTipsTest : public widgettest::WidgetScene {
protected:
    LogicTips& tips() { return LogicTips::Ins(); }

    // Tips on screen, in the order they were added.
    std::vector<Node*> shown() const {
        // Looks at direct children of the node named Canvas, so tips moved to another layer are
        // not listed; tips already marked for destruction are left out too.
        std::vector<Node*> out;
        engine::Node* parent = engine_->findObject("Canvas");
        if (!parent) return out;
        for (auto& c : parent->children())
            if (c->getComponent<TipsView>() && !c->destroyRequested()) out.push_back(c.get());
        return out;
    }
    static Node& bar(Node& tip) { return *tip.find("TipsSprite"); }
    // The bar's rectangle on screen (pixels, y down): x, y the top-left corner.
    static Rect screenRect(Node& tip) {
        engine::Vec2 c[4];
        bar(tip).getComponent<RectTransform>()->screenCorners(c);
        // Taking the extremes of all four corners makes the result independent of the order in
        // which they are delivered.
        float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
        float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
        return {x0, y0, x1 - x0, y1 - y0};
    }
    static bool overlap(const Rect& a, const Rect& b) {
        const float eps = 1e-3f;  // touching edges are not an overlap
        return a.x < b.x + b.w - eps && b.x < a.x + a.w - eps && a.y < b.y + b.h - eps && b.y < a.y + a.h - eps;
    }
};

TEST_F(LogicTipsTest, TipRisesFadesAndGoes) {
    tips().AddTips("网络异常，请稍后再试");
    std::vector<Node*> now = shown();
    ASSERT_EQ(now.size(), 1u);
    Node& tip = *now[0];
    EXPECT_EQ(tip.localPosition(), LogicTips::StartPosition);
    auto* label = tip.get<engine::ui::Text>("TipsSprite/Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "网络异常，请稍后再试");
    const engine::Vec2 size = bar(tip).getComponent<RectTransform>()->sizeDelta();
    EXPECT_GT(label->preferredWidth(), 10 * 30.f) << "ten full-width characters of size 34";
    EXPECT_FLOAT_EQ(size.x, 2 * label->preferredWidth());
    EXPECT_FLOAT_EQ(size.y, kBarHeight);
    EXPECT_EQ(tip.getComponent<engine::ui::Canvas>()->effectiveSortingOrder(), LogicTips::TipsSortingOrder);
    EXPECT_EQ(tips().mTipsQueue, std::vector<std::string>{"网络异常，请稍后再试"});
    EXPECT_EQ(tips().LastTips.get(), &tip);

    auto* group = tip.getComponent<engine::ui::CanvasGroup>();
    engine().step(0.8);
    // After 0.8 of 1.6 s the tip has risen half of 150, to y = 425.
    EXPECT_NEAR(tip.localPosition().y, 350 + kRise * 0.8 / kMoveTime, 1e-3);
    EXPECT_FLOAT_EQ(group->alpha(), 1) << "the fade waits 0.9 s";
    engine().step(0.45);
    // The fade began in the frame its delay ended, so it is one frame ahead; it eases in.
    const double p = (1.25 - 0.9 + kFrame) / 0.7;
    // Here p is (0.35 + 0.0167) / 0.7, about 0.524, so alpha should be about 0.726.
    EXPECT_NEAR(group->alpha(), 1 - p * p, 1e-3);
    EXPECT_NEAR(tip.localPosition().y, 350 + kRise * 1.25 / kMoveTime, 1e-3);
    // That makes 1.55 s, just short of the 1.6 s at which rise and fade are both over; the next
    // 0.05 s removes the tip.
    engine().step(0.3);
    EXPECT_EQ(shown().size(), 1u);
    engine().step(0.05);
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(tips().mTipsQueue.empty());
    EXPECT_FALSE(tips().LastTips);
}

TEST_F(LogicTipsTest, TipsAddedWhileOthersShowStackBelowAndNeverOverlap) {
    struct Add {
        double at;
        const char* text;
        float expectedY;  // where it is placed
    };
    // One step is the distance between stacked tips. A new tip starts at 350 unless the previous
    // one is still too near, and then sits one step below that one. At 0.2 s the first has risen
    // 18.75 and the second is at 368.75 - step, so the third goes to 368.75 - 2 * step.
    const float step = LogicTips::StackSpacing * kBarHeight;
    const Add adds[] = {
        {0.0, "提现成功", 350},
        {0.0, "网络连接失败，请检查网络", 350 - step},  // the first is still on the start line
        {0.2, "今日次数已用完", 350 - 2 * step + kRise * 0.2f / kMoveTime},
        {2.0, "签到成功", 350},                          // every earlier tip is gone
        {2.9, "红包已到账", 350},                        // the last one rose clear of the start line
        {3.0, "再来一次", 350 + kRise * 0.1f / kMoveTime - step},
    };
    double clock = 0;
    std::size_t next = 0;
    int checkedFrames = 0, mostAtOnce = 0;
    // The last tip is added at 3.0 s and lives 1.6 s, so five seconds see all of them out.
    while (clock < 5.0) {
        // The clock is a sum of rounded sixtieths and may fall just under 0.2; without the
        // tolerance a tip would come one frame late, about 1.56 units off its expected height. The
        // inner loop also lets the two adds at 0.0 happen in the same frame.
        while (next < std::size(adds) && adds[next].at <= clock + 1e-9) {
            SCOPED_TRACE(adds[next].text);
            tips().AddTips(adds[next].text);
            Node* tip = tips().LastTips.get();
            ASSERT_NE(tip, nullptr);
            EXPECT_NEAR(tip->localPosition().y, adds[next].expectedY, 1e-2);
            ++next;
        }
        engine().stepFrames(1);
        clock += kFrame;
        std::vector<Node*> now = shown();
        mostAtOnce = std::max(mostAtOnce, static_cast<int>(now.size()));
        for (std::size_t i = 0; i < now.size(); ++i)
            for (std::size_t j = i + 1; j < now.size(); ++j)
                EXPECT_FALSE(overlap(screenRect(*now[i]), screenRect(*now[j])))
                    << now[i]->get<engine::ui::Text>("TipsSprite/Label")->text() << " and "
                    << now[j]->get<engine::ui::Text>("TipsSprite/Label")->text() << " at " << clock << " s";
        ++checkedFrames;
    }
    EXPECT_EQ(next, std::size(adds));
    EXPECT_EQ(mostAtOnce, 3);
    EXPECT_TRUE(shown().empty());
}

TEST_F(LogicTipsTest, QueueHoldsTheTextsOnScreenOldestFirst) {
    tips().AddTips("一");
    engine().step(0.5);
    tips().AddTips("二");
    Node* second = tips().LastTips.get();
    EXPECT_EQ(tips().mTipsQueue, (std::vector<std::string>{"一", "二"}));
    // Now 1.7 s have passed since the first tip and 1.2 s since the second: the first is gone, and
    // its end must not clear LastTips, which points at the second.
    engine().step(1.2);
    EXPECT_EQ(tips().mTipsQueue, std::vector<std::string>{"二"});
    EXPECT_EQ(tips().LastTips.get(), second);
    engine().step(0.5);
    EXPECT_TRUE(tips().mTipsQueue.empty());
    EXPECT_FALSE(tips().LastTips);
}

TEST_F(LogicTipsTest, TipsGoToTheLayerOfferedOrTheSceneCanvasOrTheirOwn) {
    tips().AddTips("在场景画布上");
    ASSERT_EQ(shown().size(), 1u);

    Node& layer = rectNode("TipsLayer", {0, 0}, {1080, 1920}, nullptr, false);
    tips().placeOnLayer = [&](Node& tip) { tip.setParent(layer); };
    tips().AddTips("在提示层上");
    ASSERT_EQ(layer.childCount(), 1u);
    EXPECT_NE(layer.child(0)->getComponent<TipsView>(), nullptr);

    // With the hook cleared and the canvas destroyed, neither the layer nor the scene canvas is
    // left, which forces a canvas made for the tip.
    tips().placeOnLayer = nullptr;
    canvas().destroy();
    engine().step(2);
    tips().AddTips("没有画布");
    Node* tip = tips().LastTips.get();
    ASSERT_NE(tip, nullptr);
    auto* own = tip->parent()->getComponent<engine::ui::Canvas>();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isRootCanvas());
    EXPECT_EQ(own->sortingOrder(), LogicTips::TipsSortingOrder);
    EXPECT_EQ(tip->localPosition(), LogicTips::StartPosition);
}

// ---------------------------------------------------------------- without the resource

class LogicTipsWithoutAssets : public widgettest::WidgetScene {
protected:
    // The directory is a member of this class, so this may run only after the fixture is
    // constructed, not from a base class constructor.
    engine::EngineConfig makeConfig() override {
        auto c = WidgetScene::makeConfig();
        c.assetDir = assets_.str();
        return c;
    }
    testsupport::TempDir assets_;
};

TEST_F(LogicTipsWithoutAssets, MissingResourceIsLoggedAndNothingShows) {
    LogicTips::Ins().AddTips("看不见");
    LogicTips::Ins().AddTips("也看不见");
    engine().step(0.1);
    EXPECT_EQ(canvas().childCount(), 0u);
    EXPECT_TRUE(log_.contains("Resources中找不到资源：>>>>Panel/PanelTips"));
    // A failed AddTips reports each time, hence 2 for the two calls, and leaves no text in the
    // queue.
    EXPECT_EQ(log_.count("LogicTips>>>>no tip resource \"Panel/PanelTips\""), 2);
    EXPECT_TRUE(LogicTips::Ins().mTipsQueue.empty());
}

// ---------------------------------------------------------------- on screen

class LogicTipsDrawn : public LogicTipsTest {
protected:
    engine::EngineConfig makeConfig() override {
        auto c = LogicTipsTest::makeConfig();
        c.drawFrames = true;
        return c;
    }
};

TEST_F(LogicTipsDrawn, TwoStackedTipsAreDarkBarsWithWhiteText) {
    Node& bg = rectNode("BG", {0, 0}, {1080, 1920});
    bg.getComponent<engine::ui::Image>()->setColor(engine::Color::rgba8(250, 226, 180));
    tips().AddTips("提现成功");
    engine().step(0.1);
    tips().AddTips("网络连接失败，请稍后再试");
    // At the shot the tips are 0.4 s and 0.3 s old, before the fade at 0.9 s, so both bars still
    // have full group alpha.
    engine().step(0.3);
    ASSERT_TRUE(engine().screenshot("tips_stacked.png"));

    engine::Image frame;
    ASSERT_TRUE(engine().backend().readPixels(frame));
    std::vector<Node*> now = shown();
    ASSERT_EQ(now.size(), 2u);
    for (Node* tip : now) {
        SCOPED_TRACE(tip->get<engine::ui::Text>("TipsSprite/Label")->text());
        const Rect r = screenRect(*tip);
        const int midY = static_cast<int>(r.y + r.h / 2);
        // Inside the bar, left of the text: dark and translucent over the light background.
        const uint8_t* inside = frame.pixel(static_cast<int>(r.x + r.w * 0.1f), midY);
        // Opaque black would give 0 and the bare background 250 in red, so these two bounds hold
        // just for a dark bar that lets some light through.
        EXPECT_LT(inside[0], 90);
        EXPECT_GT(inside[0], 15) << "translucent, not black";
        // The rounded corner lets the background through.
        const uint8_t* corner = frame.pixel(static_cast<int>(r.x + 1), static_cast<int>(r.y + 1));
        EXPECT_GT(corner[0], 200);
        // Blue is tested as well as red because the background has 250 in red but 180 in blue and
        // must not count as white.
        int white = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
            for (int x = static_cast<int>(r.x + r.w / 4); x < static_cast<int>(r.x + r.w * 3 / 4); ++x)
                white += frame.pixel(x, y)[0] > 200 && frame.pixel(x, y)[2] > 200 ? 1 : 0;
        EXPECT_GT(white, 100) << "white glyphs in the middle of the bar";
    }
    EXPECT_LT(screenRect(*now[0]).y + screenRect(*now[0]).h, screenRect(*now[1]).y) << "the newer tip sits below";
}

}  // namespace
