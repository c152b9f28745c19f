// Pictures of the daily dialogs and the lottery, drawn by the software renderer and written
// under the current directory (daily_<picture>.png, the build tree under ctest) for a person to
// look at; the skins load clean and carry every part the dialogs look up.

#include <chrono>
#include <filesystem>

#include "game/data/DataManager.h"
#include "game/dialogs/lottery/LotteryManager.h"
#include "game/dialogs/lottery/Panel_Lottery.h"
#include "game/dialogs/lottery/ScollToDraw.h"
#include "game/framework/util/TimeUtils.h"
#include "tests/game/dialogs_daily/DailyFixture.h"

namespace dailytest {
namespace {

class DailyScreenshots : public DailyTest {
protected:
    engine::EngineConfig makeConfig() override {
        // Starts from the fixture's configuration and changes just the drawing and the step.
        auto c = DailyTest::makeConfig();
        c.drawFrames = true;
        // A coarser step keeps the number of drawn frames down: step(0.3) is about nine frames at
        // 30 per second.
        c.frameStep = 1.0 / 30.0;
        return c;
    }
    void Shot(const std::string& name) {
        const std::string path = "daily_" + name + ".png";
        // A picture left by an earlier run would satisfy the size test below even if nothing was
        // written now.
        std::filesystem::remove(path);
        ASSERT_TRUE(engine().screenshot(path));
        // A picture with hardly any content compresses to a small file, so the size bound catches
        // an empty screen.
        EXPECT_GT(std::filesystem::file_size(path), 10000u) << path;
    }
    void CleanSkins() {
        // Runs over the whole log at the end. The lookup failure message counts at every level,
        // while a line naming a panel's skin counts only when it is a warning or worse.
        for (const engine::LogRecord& r : log_.records()) {
            EXPECT_EQ(r.line.find("查找物体失败"), std::string::npos) << "every named part is there: " << r.line;
            if (r.level != engine::LogLevel::Info) {
                EXPECT_EQ(r.line.find("Panel/Panel_"), std::string::npos) << r.line;
            }
        }
    }
};

// Panel_ccg appears twice because it has two faces: without coins from yesterday it shows today's
// 1280, with 3600 it shows the claim.
TEST_F(DailyScreenshots, EachDialog) {
    info().today_reward_value = 1280;
    struct Case {
        PanelName dialog;
        const char* name;
        int yesterday;
    } cases[] = {{PanelName::Panel_Signin, "signin", 0},
                 {PanelName::Panel_ccg, "ccg_today", 0},
                 {PanelName::Panel_ccg, "ccg_claim", 3600},
                 {PanelName::Panel_Gold, "gold", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before Show, since the dialog chooses its face when it opens.
        info().yesterday_reward_value = c.yesterday;
        ASSERT_NE(Show(c.dialog), nullptr);
        engine().step(0.3);
        Shot(c.name);
        PanelMgr::Instance().DestroyPanel(c.dialog);
        engine().stepFrames(1);
    }
    CleanSkins();
}

TEST_F(DailyScreenshots, TheLotteryAndItsReelsOnThreeRedSymbols) {
    LotteryManager& m = LotteryManager::Instance();
    // The clock comes first: DailyReset dates the record and builds the day's draws by it.
    m.SetClock(std::chrono::duration_cast<std::chrono::seconds>(TimeUtils::LocalTime(2024, 5, 1, 20, 15).time_since_epoch()).count());
    m.DailyReset();
    m.EnsureLoaded();
    // One video watched makes the first spin of the day free, so the click below spins without an
    // ad.
    DataManager::addRv();
    // 0.0688 is 688 coupons, above the 500 from which all three reels stop on red.
    AnswerPaid("/en/check/imp_callback", "0.0688", "12.34");
    auto* p = static_cast<Panel_Lottery*>(Show(PanelName::Panel_Lottery));
    ASSERT_NE(p, nullptr);
    engine().step(2.2);
    Shot("lottery");
    Click(*p, "Btn_yj");
    engine().step(1.0);
    Shot("lottery_spinning");
    // Waits for the reels to stop but not for the pop-up, so that the symbols can be pictured
    // before it covers them.
    ASSERT_TRUE(run([&] { return p->lotteryNum == 0 && !p->spinRunning(); }));
    engine().step(0.3);
    int red = 0;
    // Each comparison adds 0 or 1, so red is the number of reels resting on the red picture.
    for (ScollToDraw* r : p->reels) red += r->CentreSymbol() == ScollToDraw::kRedPicture;
    EXPECT_EQ(red, 3);
    Shot("lottery_three_red");
    engine().step(2.0);
    // The later clicks close this pop-up, so it must really be up by now.
    ASSERT_TRUE(Part(*p, "RedOpen").activeSelf());
    Shot("lottery_reward");
    Click(*p, "Btn_Open_Close");
    Click(*p, "Btn_wq");
    engine().step(0.2);
    Shot("lottery_past");
    Click(*p, "Btn_list_Close");
    Click(*p, "Btn_rule");
    engine().step(0.2);
    Shot("lottery_rules");
    CleanSkins();
}

}  // namespace
}  // namespace dailytest
