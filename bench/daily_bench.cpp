// The lucky lottery's costs: making a day's feed and the past draws (CreatTodayInfo plus
// GetRewards; goal: median at most 1 ms), and one frame of the lottery dialog while its three
// reels spin (p50/p99 as counters; headless, without and with drawing).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/dialogs/daily/DailyDialogs.h"
#include "game/dialogs/lottery/LotteryManager.h"
#include "game/dialogs/lottery/Panel_Lottery.h"
#include "game/dialogs/lottery/ScollToDraw.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/util/TimeUtils.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/widgets/WidgetReaders.h"

namespace {

// Both benchmarks share this setup, and only drawFrames differs: the feed benchmark passes false,
// the reel benchmark passes its argument, so its two runs compare the same scene without and with
// drawing.
engine::EngineConfig benchConfig(bool draw) {
    engine::EngineConfig c;
    c.backend = engine::BackendKind::Headless;
    c.manualClock = true;
    c.drawFrames = draw;
    c.surfaceWidth = 1080;
    c.surfaceHeight = 1920;
    c.dataDir = (std::filesystem::temp_directory_path() / "shoplink-daily-bench").string();
    return c;
}

// Unix seconds for ten past hour h, local time, on 1 May 2024: unixOf(3) is 03:10 and unixOf(14)
// is 14:10. The fixed date matches the day string given to CreatTodayInfo.
int64_t unixOf(int h) {
    return std::chrono::duration_cast<std::chrono::seconds>(TimeUtils::LocalTime(2024, 5, 1, h, 10).time_since_epoch()).count();
}

void BM_DayFeedAndPastDraws(benchmark::State& state) {
    engine::Log::setEcho(false);
    engine::Engine e(benchConfig(false));
    LotteryManager& m = LotteryManager::Instance();
    m.SetClock(unixOf(3));  // early in the day: the past draws need yesterday's too
    m.CreatTodayInfo("2024-05-01");  // reads the name list once, as the first day of a run does
    for (auto _ : state) {
        // Empties the previous iteration's result so that each pass builds the day from nothing;
        // this reset is inside the measured time.
        m.lotteryData = LotteryData{};
        m.CreatTodayInfo("2024-05-01");
        benchmark::DoNotOptimize(m.GetRewards());
    }
    // Runs while the engine is still alive, since e is destroyed only when the function returns.
    Singletons::resetAll();
}
BENCHMARK(BM_DayFeedAndPastDraws)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FrameWhileThreeReelsSpin(benchmark::State& state) {
    engine::Log::setEcho(false);
    engine::Engine e(benchConfig(state.range(0) != 0));
    RegisterDailyDialogs();
    WidgetReaders::EnsureRegistered(e.resources());
    engine::Node& canvas = e.createNode("Canvas");
    canvas.setLayer(5);
    canvas.addComponent<engine::ui::RectTransform>();
    canvas.addComponent<engine::ui::Canvas>();
    LotteryManager& m = LotteryManager::Instance();
    m.SetClock(unixOf(14));
    m.DailyReset();
    m.EnsureLoaded();
    auto* p = static_cast<Panel_Lottery*>(PanelMgr::Instance().ShowPanel(PanelName::Panel_Lottery));
    if (!p) {
        state.SkipWithError("no lottery dialog");
        return;
    }
    // These frames run before the timed loop, so the dialog's first frames stay out of the
    // samples.
    e.stepFrames(40);
    std::vector<double> us;
    us.reserve(1 << 16);
    bool red = false;
    for (auto _ : state) {
        // Restarts any reel that has stopped, so the timed frame has all three moving. The flag
        // flips per restart: three idle reels get true, false, true, and the next restart gets
        // false. This happens before t0 and is not timed.
        for (ScollToDraw* r : p->reels)
            if (!r->spinning()) r->DrawFun(red = !red, nullptr);
        auto t0 = std::chrono::steady_clock::now();
        e.stepFrames(1);
        auto t1 = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        us.push_back(s * 1e6);
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        // Indexes into the sorted samples: with 200 of them, p50 is element 100 and p99 is element
        // 198.
        state.counters["p50_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
    PanelMgr::Instance().DestroyPanel(PanelName::Panel_Lottery);
    e.stepFrames(1);
    Singletons::resetAll();
}
// Manual time makes the library count only what SetIterationTime reports, which leaves out the
// reel restarts.
BENCHMARK(BM_FrameWhileThreeReelsSpin)->Arg(0)->Arg(1)->ArgName("draw")->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
