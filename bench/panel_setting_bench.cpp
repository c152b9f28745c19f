// Opening and closing the game's real settings dialog: its shipped skin (a parsed template
// copied), control binding, named members, toggles set from the audio switches, the mask, the
// show style and destruction, with the frames that run its life-cycle calls and apply the
// destruction. Repeated; the median is the figure.
//   openCloseSetting          on a bare canvas, frames not drawn: the dialog's own work
//   openCloseSettingOverShop  over the running game's main scene (the program's start, offline),
//                             both frames drawn at 1080x1920 as a window draws them
//   twoShopFrames             the same two drawn frames without the dialog: the difference to
//                             the one above is what the dialog adds to those frames

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "apps/shoplink/GameStart.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/app/settings/Panel_Setting.h"
#include "game/app/settings/SettingsViews.h"
#include "game/app/startup/Scene_Loading.h"
#include "game/app/startup/Scene_Main.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/view/SceneMgr.h"
#include "game/framework/widgets/WidgetReaders.h"
#include "tests/support/Loopback.h"

namespace {

struct Rig {
    std::filesystem::path data = std::filesystem::temp_directory_path() / "shoplink-panel-setting-bench";
    std::unique_ptr<engine::Engine> engine;

    Rig() {
        engine::Log::setEcho(false);
        engine::EngineConfig config;
        config.backend = engine::BackendKind::Headless;
        config.manualClock = true;
        config.assetDir = SHOPLINK_DEFAULT_ASSET_DIR;
        config.dataDir = data.string();
        engine = std::make_unique<engine::Engine>(config);
        WidgetReaders::EnsureRegistered(engine->resources());
        SettingsViews::Register();
        auto& canvas = engine->createNode("Canvas");
        canvas.setLayer(5);
        canvas.addComponent<engine::ui::RectTransform>();
        canvas.addComponent<engine::ui::Canvas>();
        engine->stepFrames(1);
        openClose();  // first use: templates parsed, fonts, layers, mask cache, audio made
    }
    ~Rig() {
        Singletons::resetAll();
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }

    // False when the dialog did not open with its members.
    bool openClose() {
        auto* p = static_cast<Panel_Setting*>(PanelMgr::Instance().ShowPanel(PanelName::Panel_Setting));
        engine->stepFrames(1);
        if (!p) return false;
        const bool whole = p->mMusic && p->mAudio && p->mTip && p->mEmailValue;
        p->Close();
        engine->stepFrames(1);
        return whole;
    }
};

void openCloseSetting(benchmark::State& state) {
    Rig rig;
    for (auto _ : state)
        if (!rig.openClose()) {
            state.SkipWithError("the settings dialog did not open whole");
            break;
        }
    if (PanelMgr::Instance().isShowPanel(PanelName::Panel_Setting)) state.SkipWithError("the dialog did not close");
}

// The program started and walked to its main scene (login refused, offline, consent stored),
// every frame drawn.
struct ShopRig {
    std::filesystem::path data = std::filesystem::temp_directory_path() / "shoplink-panel-setting-shop-bench";
    std::unique_ptr<engine::Engine> engine;
    bool ready = false;

    ShopRig() {
        engine::Log::setEcho(false);
        std::filesystem::remove_all(data);
        Singletons::resetAll();
        engine::EngineConfig config;
        config.backend = engine::BackendKind::Headless;
        config.manualClock = true;
        config.drawFrames = true;
        config.dataDir = data.string();
        engine = std::make_unique<engine::Engine>(config);
        engine->settings().set("server.url", "http://127.0.0.1:" + std::to_string(testsupport::refusedLoopbackPort()));
        (void)engine->prefs().setInt(Scene_Loading::KEY_AGREE_VIEW, 1);
        shoplink::startGame(*engine);
        for (int i = 0; i < 400 && !dynamic_cast<Scene_Main*>(SceneMgr::Instance().current); ++i) {
            engine->step(Scene_Loading::kStepSeconds);
            auto* l = dynamic_cast<Scene_Loading*>(SceneMgr::Instance().current);
            if (l && l->loginFail && l->loginFail->activeInHierarchy())
                if (engine::Node* b = l->loginFail->find("Btn_Offline")) l->OnClick(*b);
        }
        engine->step(2.0);  // the level's opening
        ready = dynamic_cast<Scene_Main*>(SceneMgr::Instance().current) != nullptr;
    }
    ~ShopRig() {
        Singletons::resetAll();
        engine.reset();
        Singletons::resetAll();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    bool openClose() {
        auto* p = static_cast<Panel_Setting*>(PanelMgr::Instance().ShowPanel(PanelName::Panel_Setting));
        engine->stepFrames(1);
        if (!p) return false;
        p->Close();
        engine->stepFrames(1);
        return !PanelMgr::Instance().isShowPanel(PanelName::Panel_Setting);
    }
};

void openCloseSettingOverShop(benchmark::State& state) {
    ShopRig rig;
    if (!rig.ready || !rig.openClose()) {  // the first use warms the caches, as openCloseSetting's
        state.SkipWithError("no main scene, or the dialog did not open and close");
        return;
    }
    for (auto _ : state)
        if (!rig.openClose()) {
            state.SkipWithError("the settings dialog did not open and close");
            break;
        }
}

void twoShopFrames(benchmark::State& state) {
    ShopRig rig;
    if (!rig.ready) {
        state.SkipWithError("no main scene");
        return;
    }
    for (auto _ : state) rig.engine->stepFrames(2);
}

BENCHMARK(openCloseSetting)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(openCloseSettingOverShop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(twoShopFrames)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
