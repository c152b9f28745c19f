/*
 * Tests the dialog queue: appendPanel() adds a dialog, the front one is on screen, and closing it
 * brings up the next. The queue is PM's mAppendPanel, while the panels really shown belong to the
 * panel manager, so the tests compare the two. appendPanel() returns true only if the dialog was
 * shown at once; false can mean that it waits, was dropped or could not be shown.
 */
#include "game/framework/view/PM.h"

#include <gtest/gtest.h>

#include "tests/game/framework_view/ViewFixture.h"

namespace {

class PMTest : public viewtest::ViewScene {
protected:
    PM& pm() { return PM::Instance(); }
    // The names from front to back. The front entry is the dialog on screen, which stays in the
    // queue until it closes.
    std::vector<PanelName> queued() const {
        std::vector<PanelName> out;
        for (const auto& info : PM::Instance().mAppendPanel) out.push_back(info.name);
        return out;
    }
    // Closes the dialog on screen the way its own button would.
    void closeHead() {
        // A failed ASSERT in a helper leaves only the helper; the test goes on with its next line.
        ASSERT_FALSE(pm().mAppendPanel.empty());
        PanelBase* p = panels().Find(pm().mAppendPanel.front().name);
        ASSERT_NE(p, nullptr) << PanelNameText(pm().mAppendPanel.front().name) << " is not on screen";
        p->Close();
        // The next dialog is looked for only after this frame, so tests have to close dialogs
        // through this helper or step a frame themselves.
        frame();
    }
};

TEST_F(PMTest, DialogsAppearOneAfterAnotherAsEachCloses) {
    EXPECT_TRUE(pm().appendPanel(PanelName::Panel_Level_Up, {2}));
    EXPECT_TRUE(panels().isShowPanel(PanelName::Panel_Level_Up));
    EXPECT_FALSE(pm().appendPanel(PanelName::Panel_Setting));
    EXPECT_FALSE(pm().appendPanel(PanelName::Panel_Win, {10}));
    // The 2 is the number of dialogs already in the queue, Level_Up and Setting, without the one
    // being added.
    EXPECT_TRUE(log_.contains("g_appendPanel:>>>>Panel_Win    2"));
    EXPECT_TRUE(log_.contains("g_遍历:>>>>Panel_Level_Up"));
    EXPECT_TRUE(log_.contains("g_遍历:>>>>Panel_Setting"));
    EXPECT_FALSE(panels().isShowPanel(PanelName::Panel_Setting)) << "waits its turn";

    closeHead();
    EXPECT_EQ(queued(), (std::vector<PanelName>{PanelName::Panel_Setting, PanelName::Panel_Win}));
    EXPECT_TRUE(panels().isShowPanel(PanelName::Panel_Setting));
    // Level_Up was given {2} and Setting nothing, so arguments left over from the dialog before
    // would show here.
    EXPECT_TRUE(panels().Find(PanelName::Panel_Setting)->panelArgs().empty()) << "an empty list, not a stale one";
    closeHead();
    ASSERT_TRUE(panels().isShowPanel(PanelName::Panel_Win));
    EXPECT_EQ(panels().Find(PanelName::Panel_Win)->panelArgs().get<int>(0), 10);
    closeHead();
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(panels().panels.empty());
    pm().showNextPanel();  // nothing queued: nothing happens
    EXPECT_TRUE(panels().panels.empty());
}

TEST_F(PMTest, QueueRules) {
    using P = PanelName;
    struct Case {
        const char* what;
        std::vector<std::pair<P, ParamList>> before;  // appended first, the first one is on screen
        P name;
        ParamList args;
        std::vector<P> expected;
    };
    const Case cases[] = {
        {"red bag for a reason other than 4 is dropped", {{P::Panel_Level_Up, {}}}, P::Panel_RedBag, {3},
         {P::Panel_Level_Up}},
        {"red bag without arguments is dropped", {{P::Panel_Level_Up, {}}}, P::Panel_RedBag, {}, {P::Panel_Level_Up}},
        {"red bag for 4 is queued", {{P::Panel_Level_Up, {}}}, P::Panel_RedBag, {4},
         {P::Panel_Level_Up, P::Panel_RedBag}},
        {"withdraw behind two goes right after the one on screen",
         {{P::Panel_Level_Up, {}}, {P::Panel_Setting, {}}}, P::Panel_WithDraw, {},
         {P::Panel_Level_Up, P::Panel_WithDraw, P::Panel_Setting}},
        {"withdraw behind one is appended", {{P::Panel_Level_Up, {}}}, P::Panel_WithDraw, {},
         {P::Panel_Level_Up, P::Panel_WithDraw}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the queue of the case before, and the frame lets its panels go. pm() is called
        // anew each time and not kept in a reference across the reset.
        Singletons::resetAll();
        frame();
        for (const auto& [name, args] : c.before) pm().appendPanel(name, args);
        // False in each case, because Level_Up is on screen, so it does not tell a dropped dialog
        // from a waiting one. Only the queue does: withdraw added to Level_Up, Setting goes in at
        // index 1 and pushes Setting to 2.
        EXPECT_FALSE(pm().appendPanel(c.name, c.args));
        EXPECT_EQ(queued(), c.expected);
    }
}

TEST_F(PMTest, ADialogWhoseSkinIsMissingDoesNotBlockTheQueue) {
    pm().appendPanel(PanelName::Panel_Setting);
    pm().appendPanel(PanelName::Panel_Gold);  // registered, but its skin file is missing
    pm().appendPanel(PanelName::Panel_Win);
    // Closes Setting. Gold fails and Win is shown within the same step, so a broken dialog costs
    // no extra close.
    closeHead();
    EXPECT_TRUE(log_.contains("Panel_Gold"));
    EXPECT_TRUE(panels().isShowPanel(PanelName::Panel_Win)) << "the queue moved past the broken dialog";
    EXPECT_EQ(queued(), (std::vector<PanelName>{PanelName::Panel_Win}));

    // Alone in the queue, it is not reported as shown and leaves the queue empty.
    closeHead();
    EXPECT_FALSE(pm().appendPanel(PanelName::Panel_Gold));
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(pm().appendPanel(PanelName::Panel_Fail)) << "the next dialog shows at once";
}

TEST_F(PMTest, ADialogWithoutAClassIsLoggedAndSkipped) {
    // Alone: not shown, and the queue is free for the next dialog at once.
    EXPECT_FALSE(pm().appendPanel(PanelName::Panel_Share));
    EXPECT_TRUE(log_.contains("no panel class for Panel_Share"));
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(pm().appendPanel(PanelName::Panel_Setting));

    // Behind the one on screen, between two real ones: the queue goes straight past it.
    pm().appendPanel(PanelName::Panel_Share);
    pm().appendPanel(PanelName::Panel_Win, {10});
    // Closes Setting, the front of Setting, Share, Win. Share has no class and must leave the
    // queue without being shown.
    closeHead();
    EXPECT_TRUE(panels().isShowPanel(PanelName::Panel_Win));
    EXPECT_EQ(queued(), (std::vector<PanelName>{PanelName::Panel_Win}));
}

TEST_F(PMTest, AShowHookTakesTheDialogsInsteadOfThePanelManager) {
    std::vector<PanelName> hooked;
    // The hook holds a reference to the local list, so it must not be called once this test has
    // returned.
    pm().SetShowHook([&hooked](PanelName name, const ParamList&) { hooked.push_back(name); });
    EXPECT_TRUE(pm().appendPanel(PanelName::Panel_Share));
    pm().appendPanel(PanelName::Panel_Win);
    // Nothing was closed here, so the queue is moved on by hand: Share leaves and Win goes to the
    // hook. Share has no panel class, yet it counts as shown, because with a hook no panel is
    // created.
    pm().showNextPanel();
    EXPECT_EQ(hooked, (std::vector<PanelName>{PanelName::Panel_Share, PanelName::Panel_Win}));
    EXPECT_TRUE(panels().panels.empty());
}

}  // namespace
