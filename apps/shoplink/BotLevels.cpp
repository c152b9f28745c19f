#include "apps/shoplink/BotLevels.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "engine/loop/Engine.h"
#include "game/app/startup/Scene_Loading.h"
#include "game/app/startup/Scene_Main.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/LevelBot.h"
#include "game/framework/view/PanelBase.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/view/SceneMgr.h"
#include "game/standins/ads/AdScreenView.h"
#include "game/standins/ads/SimulatedAdSdk.h"

namespace shoplink {
namespace {

// A player looks at a dialog this long before pressing; the dialogs' own timers (the next level
// built behind the level-passed dialog) run in that time as they would for a person.
constexpr double kLookSeconds = 0.6;

engine::Node* findActive(engine::Node* root, std::string_view name) {
    if (!root || !root->activeInHierarchy()) return nullptr;
    if (root->name() == name) return root;
    for (std::size_t i = 0; i < root->childCount(); ++i)
        if (engine::Node* n = findActive(root->child(i), name)) return n;
    return nullptr;
}

// The button that lets a dialog go: most have one close button; the red envelope has one for
// each of its faces (closed, opened, new-user) and no plain close.
engine::Node* findDismiss(engine::Node* root) {
    for (const char* name : {"Btn_Close", "Btn_Normal_Close", "Btn_Open_Close", "Btn_New_Get"})
        if (engine::Node* n = findActive(root, name)) return n;
    return nullptr;
}

// Loading scene: takes the offline way after a failed login and agrees to the terms. True while
// the start-up is still running.
bool answerStartup() {
    auto* loading = dynamic_cast<Scene_Loading*>(SceneMgr::Instance().current);
    if (!loading) return dynamic_cast<Scene_Main*>(SceneMgr::Instance().current) == nullptr;
    for (const char* name : {"Btn_Offline", "Btn_Go"})
        if (engine::Node* b = findActive(loading->skin(), name)) {
            loading->OnClick(*b);
            break;
        }
    return true;
}

bool closeOfferedAd(engine::Engine& engine) {
    auto* sdk = engine.findService<SimulatedAdSdk>();
    AdScreenView* ad = sdk ? sdk->screen() : nullptr;
    if (!ad) return false;
    if (ad->closeOffered()) ad->close();
    return true;
}

}  // namespace

long currentRssKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

long peakRssKb() {
    rusage usage{};
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;  // KiB on Linux
}

BotRun playBotLevels(engine::Engine& engine, int levels, double maxGameSeconds,
                     const std::function<void(const BotLevel&)>& onLevel) {
    BotRun run;
    LevelBot bot(engine);
    const double start = engine.time();
    bool wasDecided = false;
    const PanelBase* looking = nullptr;
    double lookingSince = 0;
    while (static_cast<int>(run.levels.size()) < levels && engine.time() - start < maxGameSeconds &&
           !engine.quitRequested()) {
        if (answerStartup() || closeOfferedAd(engine)) {
            engine.stepFrames(1);
            continue;
        }
        GameMng& game = GameMng::Instance();
        if (game.levelEnd && !wasDecided) {
            BotLevel level{game.gModel.shopId, game.gModel.Level, game.isWin, engine.time() - start, currentRssKb()};
            run.levels.push_back(level);
            if (onLevel) onLevel(level);
        }
        wasDecided = game.levelEnd;

        // The dialog on top gets its default button: next level, next shop, give up, replay.
        std::vector<PanelBase*>& stack = PanelMgr::Instance().panelsDethList;
        PanelBase* top = stack.empty() ? nullptr : stack.back();
        if (top != looking) {
            looking = top;
            lookingSince = engine.time();
        }
        if (top) {
            if (engine.time() - lookingSince >= kLookSeconds) {
                if (engine::Node* close = findDismiss(&top->node())) top->OnClick(*close);
                looking = nullptr;
            }
            engine.stepFrames(1);
            continue;
        }
        bot.Act();
    }
    run.gameSeconds = engine.time() - start;
    run.peakRssKb = peakRssKb();
    run.finished = static_cast<int>(run.levels.size()) >= levels;
    return run;
}

}  // namespace shoplink
