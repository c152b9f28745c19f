/*
 * Checks what a view does while initialising and when its controls are clicked: it loads its skin,
 * binds the controls so clicks arrive with the node that was hit, and fills named members. The
 * routing test opens a panel through the manager. The others add a bare view below the canvas and
 * call Init by hand, so any flag that steers initialisation has to be set before that call.
 */
#include "game/framework/view/ViewBase.h"

#include <gtest/gtest.h>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/framework/view/DynamicLoad.h"
#include "game/framework/widgets/ButtonEx.h"
#include "tests/game/framework_view/ViewFixture.h"

using engine::Node;
using engine::PointerButton;
using engine::Vec2;

namespace {

class ViewBaseTest : public viewtest::ViewScene {};

TEST_F(ViewBaseTest, ControlsAreRoutedByName) {
    PanelBase* p = panels().ShowPanel(PanelName::Panel_Setting);
    ASSERT_NE(p, nullptr);
    frame();
    Node& bg = *p->skin()->find("BG");
    EXPECT_EQ(p->skin()->name(), "Panel_Setting") << "no clone suffix";
    EXPECT_EQ(p->skin()->parent(), &p->node());

    struct Case {
        const char* control;
        PointerButton button;
        const char* expected;
    };
    const Case cases[] = {
        {"Btn_Close", PointerButton::Left, "Panel_Setting:click:Btn_Close"},   // plain button
        {"Btn_Music", PointerButton::Left, "Panel_Setting:click:Btn_Music"},   // given a ButtonEx
        {"Btn_Music", PointerButton::Right, "Panel_Setting:right:Btn_Music"},
        {"Btn_Ex", PointerButton::Left, "Panel_Setting:click:Btn_Ex"},         // its own ButtonEx
        {"Btn_Ex", PointerButton::Right, "Panel_Setting:right:Btn_Ex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + std::to_string(int(c.button)));
        // The whole journal is compared below, so the entries from opening the panel and from the
        // previous case must go first.
        viewtest::journal().clear();
        click(screenCentre(*bg.find(c.control)), c.button);
        EXPECT_EQ(viewtest::journal(), (std::vector<std::string>{c.expected})) << "exactly one call";
        engine().step(0.5);  // no double click with the next case
    }

    // The plain button keeps its type; every other control gets exactly one extended button.
    EXPECT_EQ(bg.find("Btn_Close")->getComponent<ButtonEx>(), nullptr);
    // Counted by the Button type, so a second button added beside the existing ButtonEx would be
    // noticed.
    EXPECT_EQ(bg.find("Btn_Ex")->getComponents<engine::ui::Button>().size(), 1u);
    EXPECT_NE(bg.find("Btn_Hidden")->getComponent<ButtonEx>(), nullptr) << "inactive controls are bound too";
    EXPECT_EQ(bg.find("Title")->getComponent<ButtonEx>(), nullptr);

    // Every node of the view, its own first, the mask (added after initialisation) not.
    ASSERT_FALSE(p->transList.empty());
    EXPECT_EQ(p->transList.front().get(), &p->node());
    // The panel's node, the skin root, BG, Title and the four Btn_ controls: 1 + 1 + 1 + 1 + 4 =
    // 8. The inactive Btn_Hidden counts.
    EXPECT_EQ(p->transList.size(), 8u);
}

TEST_F(ViewBaseTest, TheBaseClickPlaysTheClickSound) {
    // The test panels override OnClick without calling the base, so a view that leaves it alone is
    // needed to reach the sound.
    struct PlainView : ViewBase {};
    Node& n = canvas().createChild("View");
    auto& v = n.addComponent<PlainView>();
    v.Init();
    // Drops what Init logged, so the check for a missing effect concerns the click alone.
    log_.clear();
    auto& device = static_cast<engine::HeadlessBackend&>(engine().backend()).nullAudio();
    // Counts the playbacks whose clip name contains "click"; the test compares the count before
    // and after, so earlier playbacks do not matter.
    auto clicks = [&device] {
        int played = 0;
        for (const auto& r : device.records())
            played += r.kind == engine::AudioRecord::Kind::Play && r.clip.find("click") != std::string::npos;
        return played;
    };
    const int before = clicks();
    v.OnClick(n);
    EXPECT_EQ(clicks(), before + 1) << "the click effect plays";
    EXPECT_FALSE(log_.contains("PlayGameEffect is null"));
    EXPECT_NE(v.skin(), nullptr);
    EXPECT_EQ(v.skin()->name(), "Skin") << "no skin path: an empty skin";
}

// A view with named members; `broken` asks for one the skin lacks.
class MemberView : public ViewBase {
public:
    bool broken = false;
    // The targets differ in kind on purpose: a node pointer, a weak node handle and component
    // pointers are all filled through the same bind call.
    Node* bg = nullptr;
    engine::NodeRef closeRef;
    engine::ui::Text* title = nullptr;
    engine::ui::Text* titleByPath = nullptr;
    engine::ui::Button* close = nullptr;
    // Bound last, so it tells whether the pass went on after a failed lookup.
    Node* after = nullptr;

    // Names the skin before it is loaded; the members below are then looked up in it.
    void OnInitSkinFront() override { mainSkinPath = "Panel/Panel_Setting"; }
    void DynamicMembers(DynamicLoad& d) override {
        d.bind("BG", bg);
        d.bind("Btn_Close", closeRef);
        // Title sits below BG, so a bare name is searched for in depth, while the next line
        // reaches the same node by its path.
        d.bind("Title", title);
        d.bind("BG/Title", titleByPath);
        // Either way there is exactly one bind for close; in the broken case it has no other
        // chance to be filled and stays null.
        if (broken) d.bind("Btn_Missing", close);
        else d.bind("Btn_Close", close);
        d.bind("Btn_Music", after);
    }
};

TEST_F(ViewBaseTest, NamedMembersAreFilledFromTheSkin) {
    Node& n = canvas().createChild("Members");
    auto& v = n.addComponent<MemberView>();
    v.Init();
    ASSERT_NE(v.bg, nullptr);
    EXPECT_EQ(v.bg->name(), "BG");
    EXPECT_EQ(v.closeRef.get(), v.bg->find("Btn_Close"));
    ASSERT_NE(v.title, nullptr);
    EXPECT_EQ(v.title->text(), "设置");
    EXPECT_EQ(v.titleByPath, v.title);
    EXPECT_EQ(v.close, v.bg->find("Btn_Close")->getComponent<engine::ui::Button>());
    EXPECT_EQ(v.after, v.bg->find("Btn_Music"));
    EXPECT_FALSE(log_.contains("查找物体失败"));
}

TEST_F(ViewBaseTest, AFailedMemberLookupIsLoggedAndEndsThePass) {
    Node& n = canvas().createChild("Members");
    auto& v = n.addComponent<MemberView>();
    v.broken = true;
    v.Init();
    // The message names the node that owns the view, and the member that was not found is logged
    // as well.
    EXPECT_TRUE(log_.contains("查找物体失败>>>>Members"));
    EXPECT_TRUE(log_.contains("Btn_Missing"));
    // In bind order, bg comes before Btn_Missing and keeps its value, while after follows it and
    // is never reached.
    EXPECT_NE(v.bg, nullptr) << "members before the failure are filled";
    EXPECT_EQ(v.close, nullptr);
    EXPECT_EQ(v.after, nullptr) << "members after it are not";
    EXPECT_TRUE(v.isInit) << "the view still works";
}

}  // namespace
