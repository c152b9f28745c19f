// Opening and closing a settings-like dialog end to end: skin load (a parsed template copied),
// control binding, named members, mask, show style and destruction, with the frames that run
// its life-cycle calls and apply the destruction. Each benchmark repeats and reports the median.
//   openCloseNomal      the style the game's dialogs use
//   openCloseScale      CenterScaleBigNomal with a zero-length transition (the tween components
//                       are made, played and finished)

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/view/DynamicLoad.h"
#include "game/framework/view/PanelBase.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/view/ViewRegistry.h"
#include "game/framework/widgets/WidgetReaders.h"

namespace {

PanelShowStyle gStyle = PanelShowStyle::Nomal;

class BenchPanel : public PanelBase {
public:
    engine::ui::Text* title = nullptr;
    engine::Node* music = nullptr;
    void OnInitFront() override {
        PanelBase::OnInitFront();
        UseDialogDefaults(PanelName::Panel_Setting);
        showStyle(gStyle);
        openDuration(0);
    }
    void DynamicMembers(DynamicLoad& d) override {
        d.bind("Title", title);
        d.bind("Toggle_Music", music);
    }
    void OnClick(engine::Node&) override {}
};

std::string node(const std::string& name, int x, int y, int w, int h, const std::string& extra,
                 const std::string& children = "") {
    return "{\"name\": \"" + name + "\", \"layer\": 5, \"components\": [{\"type\": \"RectTransform\", \"sizeDelta\": [" +
           std::to_string(w) + ", " + std::to_string(h) + "], \"anchoredPosition\": [" + std::to_string(x) + ", " +
           std::to_string(y) + "]}" + extra + "], \"children\": [" + children + "]}";
}

// A dialog shaped like the settings one: a titled card, three switch rows with labels, four
// text links and two buttons (28 nodes).
std::string settingsSkin() {
    const std::string image = ", {\"type\": \"Image\", \"color\": \"#F6E7C8\"}";
    auto text = [](const std::string& t) {
        return ", {\"type\": \"Text\", \"text\": \"" + t + "\", \"fontSize\": 40, \"raycastTarget\": false}";
    };
    std::string rows;
    const char* toggles[] = {"Toggle_Music", "Toggle_Sound", "Toggle_Vibrate"};
    for (int i = 0; i < 3; ++i) {
        if (i) rows += ", ";
        rows += node("Row" + std::to_string(i), 0, 250 - i * 150, 700, 120, image,
                     node("Label", -200, 0, 300, 80, text("音乐")) + ", " +
                         node(toggles[i], 220, 0, 160, 80, image, node("Btn_Switch", 0, 0, 80, 80, image)));
    }
    const char* links[] = {"Btn_Privacy", "Btn_Terms", "Btn_Mail", "Btn_Update"};
    for (int i = 0; i < 4; ++i)
        rows += ", " + node(links[i], -250 + (i % 2) * 500, -200 - (i / 2) * 110, 320, 90, image,
                            node("Text", 0, 0, 300, 80, text("链接")));
    rows += ", " + node("Btn_Reset", 0, -430, 400, 110, image, node("Text", 0, 0, 380, 90, text("重置账号")));
    rows += ", " + node("Btn_Close", 360, 520, 100, 100, image);
    return node("Panel_Setting", 0, 0, 1080, 1920, "",
                node("BG", 0, 0, 820, 1160, image, node("Title", 0, 480, 600, 90, text("设置")) + ", " + rows));
}

struct Rig {
    std::filesystem::path assets = std::filesystem::temp_directory_path() / "shoplink-panel-bench";
    std::unique_ptr<engine::Engine> engine;

    explicit Rig(PanelShowStyle style) {
        engine::Log::setEcho(false);  // the ad stand-ins and the asset cache speak on first use
        gStyle = style;
        std::filesystem::create_directories(assets / "Panel");
        std::ofstream(assets / "Panel/Panel_Setting.json") << settingsSkin();
        std::filesystem::copy_file(std::filesystem::path(SHOPLINK_DEFAULT_ASSET_DIR) / "Panel/PanelMask.json",
                                   assets / "Panel/PanelMask.json", std::filesystem::copy_options::overwrite_existing);
        engine::EngineConfig config;
        config.backend = engine::BackendKind::Headless;
        config.manualClock = true;
        config.assetDir = assets.string();
        config.dataDir = (assets / "data").string();
        engine = std::make_unique<engine::Engine>(config);
        WidgetReaders::EnsureRegistered(engine->resources());
        ViewRegistry::RegisterPanel<BenchPanel>(PanelName::Panel_Setting);
        auto& canvas = engine->createNode("Canvas");
        canvas.setLayer(5);
        canvas.addComponent<engine::ui::RectTransform>();
        canvas.addComponent<engine::ui::Canvas>();
        engine->stepFrames(1);
        openClose();  // first use: templates parsed, layers, mask cache and ad stand-ins made
    }
    ~Rig() {
        Singletons::resetAll();
        engine.reset();
    }

    // False when the dialog did not open with its skin and members.
    bool openClose() {
        auto* p = static_cast<BenchPanel*>(PanelMgr::Instance().ShowPanel(PanelName::Panel_Setting));
        engine->stepFrames(1);
        if (!p) return false;
        const bool whole = p->title && p->music;
        p->Close();
        engine->stepFrames(1);
        return whole;
    }
};

void run(benchmark::State& state, PanelShowStyle style) {
    Rig rig(style);
    for (auto _ : state)
        if (!rig.openClose()) {
            state.SkipWithError("the panel did not open whole");
            break;
        }
    if (PanelMgr::Instance().isShowPanel(PanelName::Panel_Setting)) state.SkipWithError("the panel did not close");
}

void openCloseNomal(benchmark::State& state) { run(state, PanelShowStyle::Nomal); }
void openCloseScale(benchmark::State& state) { run(state, PanelShowStyle::CenterScaleBigNomal); }

BENCHMARK(openCloseNomal)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(openCloseScale)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
