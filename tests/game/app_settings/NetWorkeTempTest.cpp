/*
 * Checks that the disconnected dialog comes and goes with the network state. Two inputs decide
 * that state here, a route table file written by the fixture and an offline setting, so the tests
 * can switch the network by hand. Init makes a first check at once, and stepping the engine's time
 * lets the repeated checks run. The tests also cover a dialog closed by the player and the pausing
 * and resuming of orders around it.
 */
#include "game/app/settings/NetWorkeTemp.h"

#include <gtest/gtest.h>

#include <fstream>

#include "game/app/settings/NetworkProbe.h"
#include "game/framework/view/PanelBase.h"
#include "tests/game/app_settings/SettingsFixture.h"

namespace {

TEST(NetworkProbeTest, OnlyARouteBesideLoopbackCounts) {
    const std::string header = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n";
    // A route on eth0 counts, and so does one on wlan0 with a zero gateway that follows a loopback
    // line. Loopback alone, a bare header and an empty table do not.
    const std::pair<std::string, bool> cases[] = {
        {header + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\n", true},
        {header + "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\n", false},
        {header + "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\nwlan0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n",
         true},
        {header, false},
        {"", false},
        {header + "eth0\n", false},  // a cut line is no route
    };
    for (const auto& [table, reachable] : cases) EXPECT_EQ(NetworkProbe::HasNonLoopbackRoute(table), reachable) << table;
}

class NetWorkeTempTest : public settingstest::SettingsScene {
protected:
    void SetUp() override {
        SettingsScene::SetUp();
        // The machine's own routes must not decide the test: a table of our own says "online".
        routes_ = dataDir_.path() / "route";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test calls Init.
        std::ofstream(routes_) << "Iface\tDestination\tGateway\n" << "eth0\t00000000\t0102A8C0\n";
        engine().settings().set("network.routeFile", routes_.string());
    }
    void offline(bool off) { engine().settings().set("network.offline", off); }
    bool shown() { return panels().isShowPanel(PanelName::Panel_Disconnected); }

    std::filesystem::path routes_;
};

TEST_F(NetWorkeTempTest, DialogFollowsTheNetworkWithinHalfASecond) {
    offline(true);
    NetWorkeTemp::Ins().Init();
    EXPECT_TRUE(shown()) << "the first check runs at once";
    EXPECT_TRUE(NetWorkeTemp::Ins().isOpen);

    offline(false);
    // 0.25 s falls short of the next check, so the dialog is still up. Another 0.3 s makes 0.55 s
    // in total, just past the half second.
    engine().step(0.25);
    EXPECT_TRUE(shown());
    engine().step(0.3);
    EXPECT_FALSE(shown()) << "gone by the next check";
    EXPECT_FALSE(NetWorkeTemp::Ins().isOpen);

    offline(true);
    engine().step(0.55);
    EXPECT_TRUE(shown()) << "a second outage shows it again";
}

TEST_F(NetWorkeTempTest, ClosedByThePlayerItStaysClosedForTheOutage) {
    offline(true);
    NetWorkeTemp::Ins().Init();
    frame();
    clickNamed(PanelName::Panel_Disconnected, "Btn_Close");
    engine().step(0.6);
    EXPECT_FALSE(shown());
    // Three more seconds span several checks that all find the network down, and none of them may
    // reopen the dialog.
    engine().step(3);
    EXPECT_FALSE(shown()) << "still the same outage";

    offline(false);
    // The network has to be up for at least one check, since that ends the outage; the loss after
    // it then counts as a new one.
    engine().step(0.55);
    offline(true);
    engine().step(0.55);
    EXPECT_TRUE(shown()) << "the network came back and went again";
}

TEST_F(NetWorkeTempTest, PlayResumesWhenTheNetworkComesBackUnlessAnotherDialogHoldsIt) {
    // The links are shared by all panels, so they are saved here and put back at the end. The
    // replacements capture local counters by reference and must not be called after the test
    // returns.
    const PanelBase::Links saved = PanelBase::links();
    int paused = 0, resumed = 0;
    PanelBase::links().pauseOrders = [&] { ++paused; };
    PanelBase::links().resumeOrders = [&] { ++resumed; };
    NetWorkeTemp::Ins().Init();
    for (bool otherDialog : {false, true}) {
        SCOPED_TRACE(otherDialog ? "the settings dialog is open too" : "only the disconnected dialog");
        paused = resumed = 0;
        if (otherDialog) panels().ShowPanel(PanelName::Panel_Setting);
        offline(true);
        engine().step(0.55);
        ASSERT_TRUE(shown());
        EXPECT_GE(paused, 1) << "the dialog paused the order side";
        offline(false);
        engine().step(0.55);
        EXPECT_FALSE(shown());
        // With the settings dialog still open, play must stay paused, so no resume is expected.
        // Without it, the closing dialog resumes exactly once.
        EXPECT_EQ(resumed, otherDialog ? 0 : 1);
    }
    PanelBase::links() = saved;
}

TEST_F(NetWorkeTempTest, NoRouteButLoopbackIsNoNetwork) {
    // Opening the file for output truncates it, so the eth0 route from SetUp is gone. The offline
    // setting is not touched, which leaves the decision to the table.
    std::ofstream(routes_) << "Iface\tDestination\tGateway\n" << "lo\t0000007F\t00000000\n";
    NetWorkeTemp::Ins().Init();
    EXPECT_TRUE(shown());
}

TEST_F(NetWorkeTempTest, Screenshot) {
    offline(true);
    NetWorkeTemp::Ins().Init();
    frame(2);
    ASSERT_TRUE(shown());
    EXPECT_TRUE(engine().screenshot(screenshotPath("Panel_Disconnected.png").string()));
}

}  // namespace
