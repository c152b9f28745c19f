// Opening and closing the game's real settings dialog: its shipped skin (a parsed template
// copied), control binding, named members, toggles set from the audio switches, the mask, the
// show style and destruction, with the frames that run its life-cycle calls and apply the
// destruction. Repeated; the median is the figure.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/framework/settings/Panel_Setting.h"
#include "game/framework/settings/SettingsViews.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/widgets/WidgetReaders.h"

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

BENCHMARK(openCloseSetting)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
