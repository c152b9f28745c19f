// The home screen's entry to the invitation screen: it shows with the share entry and opens
// the invitation screen, clear of the home pieces beside it.

#include <gtest/gtest.h>

#include <array>

#include "engine/ui/RectTransform.h"
#include "game/framework/view/PanelMgr.h"
#include "game/net/CommHttpDataManager.h"
#include "tests/game/app_startup/StartupFixture.h"

namespace {

using namespace startuptest;

class HomeInvite : public Startup {
protected:
    // Copies the whole configuration, changes one flag and saves it back, so the other values
    // stay. The tests call it before toMain(), so the main scene is built with the flag in place.
    void showShareEntries(bool on) {
        CommConfigBean cfg = CommHttpDataManager::Instance().getCommConfig();
        cfg.share_actEntry_show = on;
        CommHttpDataManager::Instance().saveCommConfig(cfg);
    }
    static std::array<float, 4> screenRect(const Node& n) {
        engine::Vec2 c[4];
        n.getComponent<engine::ui::RectTransform>()->screenCorners(c);
        std::array<float, 4> r{c[0].x, c[0].y, c[0].x, c[0].y};
        // Widens a box from the first corner over all four, so the result is (left, top, right,
        // bottom) whatever order the corners come in.
        for (const auto& p : c) r = {std::min(r[0], p.x), std::min(r[1], p.y), std::max(r[2], p.x), std::max(r[3], p.y)};
        return r;
    }
};

TEST_F(HomeInvite, TheEntryShowsWithTheShareEntryAndOpensTheInvitationScreen) {
    showShareEntries(true);
    toMain();
    Node* root = &mainScene()->node();
    Node* invite = findIn(root, "Btn_Invite");
    ASSERT_NE(invite, nullptr);
    EXPECT_TRUE(invite->activeInHierarchy());
    const auto mine = screenRect(*invite);
    for (const char* name : {"Btn_Share", "FlyRed", "Btn_Setting", "Btn_WithDraw"}) {
        Node* other = findIn(root, name);
        ASSERT_NE(other, nullptr) << name;
        const auto r = screenRect(*other);
        // The comparisons are strict, so pieces that only touch pass: x from 0 to 100 beside x
        // from 100 to 200 is no overlap.
        EXPECT_FALSE(mine[0] < r[2] && r[0] < mine[2] && mine[1] < r[3] && r[1] < mine[3]) << "overlaps " << name;
    }
    EXPECT_TRUE(engine().screenshot("main_home_invite.png"));
    click("Btn_Invite");
    // Gives the tap's effects 0.6 s before the panel is looked for.
    engine().step(0.6);
    EXPECT_TRUE(PanelMgr::Instance().isShowPanel(PanelName::Panel_Share));
}

TEST_F(HomeInvite, WithoutTheShareEntryThereIsNoInvitationEntry) {
    showShareEntries(false);
    toMain();
    Node* invite = findIn(&mainScene()->node(), "Btn_Invite");
    // The entry must still exist in the scene; only its active state follows the flag.
    ASSERT_NE(invite, nullptr);
    EXPECT_FALSE(invite->activeInHierarchy());
}

}  // namespace
