// Pictures of the walk, drawn by the software renderer at a phone's logical size and written to
// SHOPLINK_SCREENSHOT_DIR (walk_<step>.png) for a person to look at: the loading scene, the
// consent view, the shop mid-level and each dialog the player meets on the way.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/render/Image.h"
#include "engine/ui/UiRenderer.h"

#include "game/app/settings/NetWorkeTemp.h"
#include "game/config/ShopConfig.h"
#include "game/core/customer/ControlCustomer.h"
#include "game/data/DataManager.h"
#include "tests/apps/flow/WalkFixture.h"

#ifndef SHOPLINK_SCREENSHOT_DIR
#define SHOPLINK_SCREENSHOT_DIR "screenshots"
#endif

namespace walk {
namespace {

class DrawnWalk : public Walk {
protected:
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = Walk::makeConfig();
        c.drawFrames = true;
        c.frameStep = 1.0 / 30.0;  // every frame is drawn in full: fewer, coarser frames
        return c;
    }
    // Writes walk_<name>.png; a blank or failed picture fails the test. The same frame drawn
    // with every draw made as asked must look the same: the renderer's shortcuts (skipped hidden
    // draws, mirrored copies for flips and half turns) may only move anti-aliased edges.
    void Shot(const std::string& name) {
        const std::filesystem::path dir = SHOPLINK_SCREENSHOT_DIR;
        std::filesystem::create_directories(dir);
        const std::filesystem::path file = dir / ("walk_" + name + ".png");
        std::filesystem::remove(file);
        ASSERT_TRUE(engine().screenshot(file.string())) << name;
        EXPECT_GT(std::filesystem::file_size(file), 20000u) << name << " looks empty";
        engine::Image shown, reference;
        ASSERT_TRUE(engine().backend().readPixels(shown));
        engine().backend().setDrawShortcuts(false);
        engine().uiRenderer().drawFrame();
        engine().backend().setDrawShortcuts(true);
        ASSERT_TRUE(engine().backend().readPixels(reference));
        ExpectSameBesidesEdges(shown, reference, name);
    }
    // Edges differ by a little, and only along outlines: few pixels, none far off in colour
    // over an area (a missing or misplaced picture would be both).
    static void ExpectSameBesidesEdges(const engine::Image& a, const engine::Image& b, const std::string& name) {
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        long off = 0, farOff = 0;
        int worst = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const uint8_t* p = a.pixel(x, y);
                const uint8_t* q = b.pixel(x, y);
                int d = 0;
                for (int k = 0; k < 4; ++k) d = std::max(d, std::abs(int(p[k]) - int(q[k])));
                worst = std::max(worst, d);
                off += d > 8;
                farOff += d > 96;
            }
        const long pixels = long(a.width) * a.height;
        EXPECT_LE(off, pixels / 200) << name << ": " << off << " pixels differ (worst by " << worst << ")";
        EXPECT_LE(farOff, pixels / 2000) << name << ": " << farOff << " pixels differ by more than 96";
        std::printf("[ shot ] %s: %ld pixels differ, %ld by more than 96, worst %d\n", name.c_str(), off, farOff, worst);
    }
    bool Board() { return Game().match() && Game().match()->isInit && !Game().levelEnd; }
};

TEST_F(DrawnWalk, EachStepOfTheWalkIsDrawn) {
    engine().step(0.5);
    Shot("loading");
    ASSERT_TRUE(RunUntil([&] { return LoginFailShown(); }, 10));
    Shot("login_failed");
    Tap("Btn_Offline");
    ASSERT_TRUE(RunUntil([&] { return ConsentShown(); }, 2));
    Shot("consent");
    Tap("Btn_Go");
    ASSERT_TRUE(RunUntil([&] { return MainScene() != nullptr; }, 2));
    engine().step(2);

    // Mid-level: a chain played, customers waiting (the first level is won in a few).
    {
        LevelBot bot(engine());
        for (int moves = 0; moves < 1 && engine().time() < 120;)
            if (bot.Act()) ++moves;
        engine().step(1.5);
    }
    Shot("main_mid_level");

    Tap("Btn_Setting");
    ASSERT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Setting) != nullptr; }, 1));
    engine().step(0.6);
    Shot("panel_setting");
    Tap(PanelName::Panel_Setting, "Btn_Close");
    ASSERT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Setting) == nullptr; }, 2));

    engine().settings().set("network.offline", true);
    ASSERT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Disconnected) != nullptr; }, NetWorkeTemp::kInterval + 0.1));
    engine().step(0.6);
    Shot("panel_disconnected");
    engine().settings().set("network.offline", false);
    ASSERT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Disconnected) == nullptr; }, 1));

    ASSERT_TRUE(PlayUntil([&] { return Open(PanelName::Panel_Level_Up) != nullptr; }));
    engine().step(0.4);
    Shot("panel_level_up");
    ASSERT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Level_Up) == nullptr && Board(); }, 10));
    // An interstitial between levels, when the game shows one.
    SimulatedAdSdk& ads = engine().service<SimulatedAdSdk>();
    if (RunUntil([&] { return ads.screen() != nullptr; }, 1)) {
        engine().step(0.5);
        Shot("interstitial");
        ASSERT_TRUE(RunUntil([&] { return !CloseOfferedAd() && !ads.screen(); }, 20));
    }

    DataManager::IsGuideComplete(true);  // as for a player who reached the shop's end
    Game().EnterGame(1, int(ShopConfig::Get(1)->levelCount.size()));
    ASSERT_TRUE(RunUntil([&] { return Board(); }, 2));
    ASSERT_TRUE(PlayUntil([&] { return Open(PanelName::Panel_Win) != nullptr; }));
    engine().step(1.0);
    Shot("panel_win");
    Tap(PanelName::Panel_Win, "Btn_Close");
    ASSERT_TRUE(RunUntil([&] { CloseOfferedAd(); return Game().gModel.shopId != 1 && Board(); }, 10));
    engine().step(1.0);
    Shot("main_next_shop");

    ControlCustomer::Ins()->MaxSteps = 1;
    ControlCustomer::Ins()->Levelok = 99;
    ASSERT_TRUE(PlayUntil([&] { return Open(PanelName::Panel_Fail) != nullptr; }, 60));
    engine().step(1.2);
    Shot("panel_fail");
    Tap(PanelName::Panel_Fail, "Btn_Close");
    ASSERT_TRUE(RunUntil([&] { return Open(PanelName::Panel_Complete) != nullptr; }, 1));
    engine().step(0.6);
    Shot("panel_complete");
}

}  // namespace
}  // namespace walk
