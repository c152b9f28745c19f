/*
 * Runs the panel manager inside a headless engine: panels are shown, stepped through their
 * transitions, masked, restacked and closed. The tests put the wanted style or mask into
 * nextPanel() before ShowPanel, because the test panel reads it while it initialises. They then
 * advance engine time and compare the journal, the log, the node tree and the manager's own lists.
 * Journal and settings outlive a single panel, so loops that depend on them set or clear them per
 * case. The last fixture turns drawing on and checks the mask by reading pixels back.
 */
#include "game/framework/view/PanelMgr.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "engine/backend/Backend.h"
#include "engine/render/Image.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "game/core/level/ModeSelection.h"
#include "game/framework/view/LayerMgr.h"
#include "tests/game/framework_view/ViewFixture.h"

using engine::Node;
using engine::PointerButton;
using engine::Vec2;
using engine::Vec3;

namespace {

class PanelMgrTest : public viewtest::ViewScene {
protected:
    // Gives null when the manager does not hold the panel, so a test can assert on the skin before
    // dereferencing it.
    Node* skinOf(PanelName name) {
        PanelBase* p = panels().Find(name);
        return p ? p->skin() : nullptr;
    }
};

TEST_F(PanelMgrTest, EachShowStyleOpensAndClosesOnTime) {
    // 0.5 s transitions: the middle is checked at 0.25 s, the end state after 0.55 s.
    struct Case {
        PanelShowStyle style;
        // Judged halfway through the opening; the closing is checked just by whether the panel is
        // still listed.
        std::function<bool(const Node& skin)> midway;
        std::function<bool(const Node& skin)> done;
    };
    // Callers pass about a tenth of the halfway value as tolerance: 120 at 1000, 60 at 500, 0.05
    // at 0.5.
    auto near = [](float a, float b, float tol) { return std::fabs(a - b) <= tol; };
    auto alphaOf = [](const Node& s) {
        auto* g = s.getComponent<engine::ui::CanvasGroup>();
        // A skin without a CanvasGroup yields -1, which fails both the 0.5 check midway and the
        // 1.0 check at the end.
        return g ? g->alpha() : -1.f;
    };
    auto atRest = [](const Node& s) {
        // The end state is compared with ==, without the tolerance used midway, so a transition
        // that stops visibly short of its target fails.
        return s.localScale() == Vec3{1, 1, 1} && s.localPosition() == Vec3{0, 0, 0};
    };
    // The checks hold references to the helper lambdas above, so this table must not outlive the
    // test body. Nomal uses the same check twice because it has no transition to catch in the
    // middle.
    const Case cases[] = {
        {PanelShowStyle::Nomal, atRest, atRest},
        {PanelShowStyle::CenterScaleBigNomal, [&](const Node& s) { return near(s.localScale().x, 0.5f, 0.05f); }, atRest},
        {PanelShowStyle::UpToSlide, [&](const Node& s) { return near(s.localPosition().y, 1000, 120) && s.localPosition().x == 0; },
         atRest},
        {PanelShowStyle::DownToSlide, [&](const Node& s) { return near(s.localPosition().y, -1000, 120); }, atRest},
        {PanelShowStyle::LeftToSlide,
         [&](const Node& s) { return near(s.localPosition().x, -500, 60) && near(alphaOf(s), 0.5f, 0.06f); },
         [&](const Node& s) { return atRest(s) && alphaOf(s) == 1.f; }},
        {PanelShowStyle::RightToSlide,
         [&](const Node& s) { return near(s.localPosition().x, 500, 60) && near(alphaOf(s), 0.5f, 0.06f); },
         [&](const Node& s) { return atRest(s) && alphaOf(s) == 1.f; }},
        {PanelShowStyle::SomeplaceToSlide,
         [&](const Node& s) {
             // No single start point is assumed for this style. Halfway in, the skin has to lie
             // between 0 and 540 across and 0 and 960 in height, half of the 1080 x 1920 design
             // size each way.
             const Vec3 p = s.localPosition();
             return near(s.localScale().x, 0.5f, 0.05f) && p.x >= 0 && p.x <= 540 && p.y >= 0 && p.y <= 960;
         },
         atRest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        // contains() and countOf() search the whole journal, so an OnShowed left from the previous
        // style would pass for this one's.
        viewtest::journal().clear();
        viewtest::nextPanel().style = c.style;
        ASSERT_NE(panels().ShowPanel(PanelName::Panel_Setting), nullptr);
        Node* skin = skinOf(PanelName::Panel_Setting);
        ASSERT_NE(skin, nullptr);
        const bool instant = c.style == PanelShowStyle::Nomal;
        // Without a transition OnShowed is journaled inside ShowPanel itself; with one it must
        // still be absent here.
        EXPECT_EQ(contains("Panel_Setting:OnShowed"), instant) << "shown before the transition ended";

        engine().step(0.25);
        EXPECT_TRUE(c.midway(*skin)) << "scale " << skin->localScale().x << " pos " << skin->localPosition().x << ","
                                     << skin->localPosition().y;
        EXPECT_EQ(contains("Panel_Setting:OnShowed"), instant);
        // 0.25 + 0.3 = 0.55 s, just past the 0.5 s transition.
        engine().step(0.3);
        EXPECT_TRUE(c.done(*skin));
        // Counted rather than searched for, so a callback fired a second time at the end of the
        // transition fails too.
        EXPECT_EQ(countOf("Panel_Setting:OnShowed"), 1);

        panels().HidePanel(PanelName::Panel_Setting);
        // Nomal drops the panel from the manager within HidePanel; the other styles keep it listed
        // until the closing transition has run, which is why the check at 0.25 s below still finds
        // it.
        EXPECT_EQ(panels().isShowPanel(PanelName::Panel_Setting), !instant) << "closing plays out first";
        engine().step(0.25);
        if (!instant) {
            EXPECT_TRUE(panels().isShowPanel(PanelName::Panel_Setting));
        }
        engine().step(0.3);
        EXPECT_FALSE(panels().isShowPanel(PanelName::Panel_Setting));
        EXPECT_EQ(engine().findObject("Panel_Setting"), nullptr) << "the panel object is destroyed";
        // The stacking list is separate from the lookup behind isShowPanel, so it is checked on
        // its own; an entry left here would point to a destroyed panel.
        EXPECT_TRUE(panels().panelsDethList.empty());
    }
}

TEST_F(PanelMgrTest, MaskDimsTheCanvasAndALeftClickHidesOnlyWhenAsked) {
    struct Case {
        PanelMaskSytle mask;
        PointerButton button;
        bool hides;
    };
    // The two cases that stay open each differ from the closing one in a single input: first the
    // button, then the mask style.
    const Case cases[] = {
        {PanelMaskSytle::Open, PointerButton::Left, true},
        {PanelMaskSytle::Open, PointerButton::Right, false},
        {PanelMaskSytle::None, PointerButton::Left, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.mask)) + " button " + std::to_string(int(c.button)));
        viewtest::nextPanel().mask = c.mask;
        PanelBase* p = panels().ShowPanel(PanelName::Panel_Setting);
        ASSERT_NE(p, nullptr);
        frame();
        // The mask is expected for both mask styles. None still dims the canvas with black at 0.8;
        // it just keeps a click from closing the panel.
        Node* mask = p->node().find("PanelMask");
        ASSERT_NE(mask, nullptr) << "named without the clone suffix";
        auto* img = mask->getComponent<engine::ui::Image>();
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->color(), (engine::Color{0, 0, 0, 0.8f}));
        EXPECT_EQ(mask->getComponent<engine::ui::RectTransform>()->size(), (Vec2{1080, 1920}));
        EXPECT_LT(mask->siblingIndex(), p->skin()->siblingIndex()) << "the skin draws above its mask";
        EXPECT_EQ(p->node().parent(), LayerMgr::GetInstance().Layer(LayerType::Panel));

        // BG is 800 x 1000 in the middle of 1080 x 1920, so it spans 140 to 940 across and 460 to
        // 1460 down, and (40, 40) misses it.
        click({40, 40}, c.button);  // outside the dialog's background: the mask is hit
        EXPECT_EQ(panels().isShowPanel(PanelName::Panel_Setting), !c.hides);
        // A click on the mask does not pass through the view's OnClick, whether or not it closes
        // the panel.
        EXPECT_FALSE(contains("Panel_Setting:click:PanelMask"));
        // A panel left open would make the next ShowPanel return this same object, still carrying
        // the mask style of the current case.
        if (!c.hides) panels().DestroyPanel(PanelName::Panel_Setting);
        frame();
    }
}

TEST_F(PanelMgrTest, LaterPanelsStackAboveEarlierOnesAndRestack) {
    PanelBase* first = panels().ShowPanel(PanelName::Panel_Setting);
    PanelBase* second = panels().ShowPanel(PanelName::Panel_Win);
    ASSERT_TRUE(first && second);
    Node* layer = LayerMgr::GetInstance().Layer(LayerType::Panel);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(second->node().parent(), layer);
    // Sibling order is draw order, so the higher index is the panel on top.
    EXPECT_LT(first->node().siblingIndex(), second->node().siblingIndex());
    EXPECT_EQ(panels().current, second);
    // The list runs from bottom to top; restacking below moves an entry to its end.
    EXPECT_EQ(panels().panelsDethList, (std::vector<PanelBase*>{first, second}));

    // Clicking where both dialogs lie reaches the upper one only.
    click(screenCentre(*second->skin()->find("BG/Btn_Close")));
    // Both skins are built from one layout, so the two close buttons lie at the same point and the
    // stacking alone decides which panel gets the click.
    EXPECT_TRUE(contains("Panel_Win:click:Btn_Close"));
    EXPECT_FALSE(contains("Panel_Setting:click:Btn_Close"));

    // Brings the lower panel to the top, in the list as well as among the layer's children.
    panels().ChangePanelDeth(*first);
    EXPECT_EQ(panels().panelsDethList, (std::vector<PanelBase*>{second, first}));
    EXPECT_GT(first->node().siblingIndex(), second->node().siblingIndex());
    // After a restack the skin still has to be the last child of its panel, or the mask would be
    // drawn over it.
    EXPECT_EQ(first->skin()->siblingIndex(), int(first->node().childCount()) - 1);

    panels().HidePanel(PanelName::Panel_Setting);
    frame();
    EXPECT_EQ(panels().panelsDethList, (std::vector<PanelBase*>{second}));
    click(screenCentre(*second->skin()->find("BG/Btn_Close")));
    // One click came from before the restack, the second from now.
    EXPECT_EQ(countOf("Panel_Win:click:Btn_Close"), 2) << "the remaining panel is on top again";

    panels().ChangePanelDeth(*second);  // the current panel: no change, no line
    // This is the line logged for a panel the manager does not hold, as the misuse test shows;
    // being on top already must not lead there.
    EXPECT_FALSE(log_.contains("面板不存在"));
}

TEST_F(PanelMgrTest, MisuseIsLoggedAndLeavesThePanelsAlone) {
    PanelBase* p = panels().ShowPanel(PanelName::Panel_Setting, {1});
    ASSERT_NE(p, nullptr);
    // A second ShowPanel for an open name creates nothing: it logs the message, passes the new
    // arguments to the existing panel and returns it.
    PanelBase* again = panels().ShowPanel(PanelName::Panel_Setting, {2});
    EXPECT_EQ(again, p) << "the same object is shown again";
    EXPECT_TRUE(log_.contains("面板已打开>>>>Panel_Setting"));
    EXPECT_EQ(panels().panels.size(), 1u);
    // OnInit runs with each of the two shows and carries the arguments, so argument 0 goes from 1
    // to 2, while OnInitFront belongs to creation.
    EXPECT_EQ(countOf("Panel_Setting:OnInit"), 2);
    EXPECT_EQ(countOf("Panel_Setting:OnInitFront"), 1) << "initialisation itself runs once";
    EXPECT_EQ(p->panelArgs().get<int>(0), 2);
    EXPECT_TRUE(p->node().activeSelf()) << "shown again, it is active again";

    panels().HidePanel(PanelName::Panel_Win);
    EXPECT_TRUE(log_.contains("Tip>>>>关闭的 Panel_Win 面板不存在!"));

    panels().HidePanel(PanelName::Panel_Setting);
    // Hidden without a transition, the panel has already left the list, so there is nothing to
    // restack.
    panels().ChangePanelDeth(*p);
    EXPECT_TRUE(log_.contains("Tip>>>>面板不存在"));

    // A name without a class and a class whose skin is missing: logged by name, nothing opens.
    EXPECT_EQ(panels().ShowPanel(PanelName::Panel_Share), nullptr);
    EXPECT_TRUE(log_.contains("Panel_Share"));
    // Panel_Gold has a registered class but no skin file, so it gets past the class lookup and
    // fails on the skin; the log names the resource path.
    EXPECT_EQ(panels().ShowPanel(PanelName::Panel_Gold), nullptr);
    EXPECT_TRUE(log_.contains("Panel/Panel_Gold"));
    frame();
    EXPECT_EQ(engine().findObject("Panel_Gold"), nullptr);
    // A failed show must leave no entry behind, or the name would count as open.
    EXPECT_TRUE(panels().panels.empty());
}

TEST_F(PanelMgrTest, ShowingAPanelDuringItsCloseOpensItAgain) {
    // A style with a transition is needed here, since Nomal has no closing phase to interrupt. The
    // setting stays in force for the second show as well.
    viewtest::nextPanel().style = PanelShowStyle::CenterScaleBigNomal;
    PanelBase* first = panels().ShowPanel(PanelName::Panel_Setting);
    ASSERT_NE(first, nullptr);
    // The leaving panel is freed, so its address may well be the new one's: tell them apart by
    // a weak handle and the node's id, which is never reused.
    const engine::NodeRef leaving = &first->node();
    const uint64_t leavingId = first->node().id();
    // 0.6 s finishes the 0.5 s opening; the 0.2 s after HidePanel then stops partway through the
    // closing.
    engine().step(0.6);
    panels().HidePanel(PanelName::Panel_Setting);
    engine().step(0.2);
    PanelBase* again = panels().ShowPanel(PanelName::Panel_Setting);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(leaving) << "the leaving one is gone";
    EXPECT_NE(again->node().id(), leavingId) << "a new one opens";
    // Long enough for both the 0.3 s the old closing had left and the 0.5 s of the new opening, so
    // a late end of the old closing that removed the new panel would show in the checks below.
    engine().step(1.0);
    EXPECT_EQ(panels().Find(PanelName::Panel_Setting), again);
    EXPECT_EQ(panels().panelsDethList, (std::vector<PanelBase*>{again}));
    EXPECT_EQ(again->skin()->localScale(), (Vec3{1, 1, 1}));
}

TEST_F(PanelMgrTest, TheSecondShowHandsItsCallableToThePanel) {
    // Starts at a value other than the 7 passed later, so a callable that never runs fails the
    // check.
    int got = 0;
    PanelBase* p = panels().ShowPanel(PanelName::Panel_Update, [&got](int v) { got = v; }, {});
    ASSERT_TRUE(p && p->ac);
    p->ac(7);
    EXPECT_EQ(got, 7);
}

// An order side that records the dialogs' pause and resume.
class RecordingSide : public engine::Component, public ModeSelection::OrderSide {
public:
    // The interface demands these overrides, but the test looks at pause and resume alone, so they
    // do nothing.
    void Init() override {}
    void GetSynthesis(int, int, engine::Node*) override {}
    void UpdateStep(int) override {}
    std::vector<int> WaitKinds() const override { return {}; }
    void GameStop() override { calls.push_back("stop"); }
    void PlayGame() override { calls.push_back("play"); }
    // Both calls go into one list, so their order is checked along with their number.
    std::vector<std::string> calls;
};

TEST_F(PanelMgrTest, AnOpenPanelPausesTheOrderSideAndClosingResumesIt) {
    Node& mode = engine().createNode("ModeSelection");
    Node& customer = mode.createChild("TopGame").createChild("Customer");
    // The recorder is in place before ModeSelection is added, so it exists at whatever moment that
    // component looks for its order side.
    auto& side = customer.addComponent<RecordingSide>();
    mode.addComponent<ModeSelection>();
    frame();

    struct Case {
        PanelName name;
        PanelShowStyle style;
        // afterClose is the full record since the panel opened, not just what closing added:
        // "stop" followed by "play".
        std::vector<std::string> whileOpen, afterClose;
    };
    // Pausing depends on the panel, not on the style: Panel_Setting pauses with and without a
    // transition, Panel_Update sends neither call.
    const Case cases[] = {
        {PanelName::Panel_Setting, PanelShowStyle::Nomal, {"stop"}, {"stop", "play"}},
        {PanelName::Panel_Setting, PanelShowStyle::CenterScaleBigNomal, {"stop"}, {"stop", "play"}},
        {PanelName::Panel_Update, PanelShowStyle::Nomal, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PanelNameText(c.name)) + " style " + std::to_string(int(c.style)));
        side.calls.clear();
        viewtest::nextPanel().style = c.style;
        PanelBase* p = panels().ShowPanel(c.name);
        ASSERT_NE(p, nullptr);
        // 0.6 s covers the 0.5 s transition, so the same wait serves the instant style and the
        // animated one.
        engine().step(0.6);
        EXPECT_EQ(side.calls, c.whileOpen);
        p->Close();
        engine().step(0.6);
        EXPECT_EQ(side.calls, c.afterClose);
        EXPECT_FALSE(panels().isShowPanel(c.name));
    }
}

}  // namespace

namespace {

// Drawn frames over a white screen, so the mask's darkness can be read off the pixels.
class PanelMaskPixels : public viewtest::ViewScene {
protected:
    // Extends the ViewScene configuration rather than the engine's default, so the fixture's own
    // asset folder stays in use.
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = ViewScene::makeConfig();
        c.drawFrames = true;
        return c;
    }
    std::array<int, 3> pixelAt(int x, int y) {
        engine::Image shot;
        // EXPECT is needed here, as googletest's ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(engine().backend().readPixels(shot));
        const uint8_t* p = shot.pixel(x, y);
        return {p[0], p[1], p[2]};
    }
};

TEST_F(PanelMaskPixels, MaskDarkensTheSceneByItsOpacity) {
    Node& white = canvas().createChild("White");
    white.setLayer(5);
    white.addComponent<engine::ui::RectTransform>().stretchToParent();
    white.addComponent<engine::ui::Image>();
    frame();
    // Confirms a white starting point, so a darker reading later can be put down to the panel.
    EXPECT_EQ(pixelAt(40, 40), (std::array<int, 3>{255, 255, 255}));
    ASSERT_NE(panels().ShowPanel(PanelName::Panel_Setting), nullptr);
    frame(2);
    // The point lies outside BG, where the panel's root draws nothing, so just the mask covers the
    // white: 255 x 0.2 = 51.
    auto px = pixelAt(40, 40);
    // Black at 0.8 over white leaves a fifth of the light.
    for (int c : px) EXPECT_NEAR(c, 51, 2);
}

}  // namespace
