/*
 * Takes the panels that PM passes to its show hook and carries a level result through to the next
 * level. Show tries a registered dialog first, then the text line, and lets the queue move on for
 * panels that have neither. For a shown line it pauses the order side, reports the result and,
 * with autoAdvance, schedules the step that frees the queue, resumes the order side and calls
 * Advance.
 */
#include "game/core/level/LevelResultLine.h"

#include "engine/loop/Engine.h"
#include "engine/ui/Text.h"
#include "game/core/customer/ControlCustomer.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/ModeSelection.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/view/PM.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/view/ViewRegistry.h"

// The empty string doubles as Show's mark that a panel is not a level result.
std::string LevelResultLine::TextFor(PanelName panel) {
    switch (panel) {
        case PanelName::Panel_Level_Up: return "过关！";
        case PanelName::Panel_Win: return "本店完成，前往下一家店！";
        case PanelName::Panel_Fail: return "步数用完了，再来一次";
        default: return "";
    }
}

void LevelResultLine::Advance(PanelName panel) {
    GameMng& gm = GameMng::Instance();
    switch (panel) {
        case PanelName::Panel_Level_Up: gm.NextLevel(); break;
        case PanelName::Panel_Win:
            if (ControlCustomer* counter = ControlCustomer::Ins()) counter->CloseNextLevel();
            gm.NextLevel();
            break;
        case PanelName::Panel_Fail: gm.ReStartGame(); break;
        default: break;
    }
}

void LevelResultLine::start() {
    PM::Instance().SetShowHook([this](PanelName panel, const ParamList& args) { Show(panel, args); });
}

void LevelResultLine::onDestroy() {
    // The hook and the delayed step both capture this, so neither may outlive the component.
    wait_.cancel();
    PM::Instance().SetShowHook({});
}

void LevelResultLine::Show(PanelName panel, const ParamList& args) {
    const std::string text = TextFor(panel);
    // The real dialog, when there is one, shows the result and moves the flow on itself; one
    // that cannot open (logged by PanelMgr) leaves it to the line, so the flow never stalls.
    if (ViewRegistry::HasPanel(panel) && PanelMgr::Instance().ShowPanel(panel, args)) {
        if (!text.empty() && onLevelEnd) onLevelEnd(panel != PanelName::Panel_Fail, GameMng::Instance().gModel);
        return;
    }
    if (text.empty()) {
        DebugUtil::LogWarn("LevelResult", "no dialog for " + std::string(PanelNameText(panel)) + "; the queue moves on");
        // Not a result: nothing here shows it, so the queue must not wait for it.
        node().engine()->after(node(), 0, [] { PM::Instance().showNextPanel(); });
        return;
    }
    shown_ = text;
    if (line) line->setText(text);
    DebugUtil::Log("LevelResult", text + " " + GameMng::Instance().gModel.ToString());
    if (ModeSelection* mode = ModeSelection::Ins()) mode->GameStop();
    if (onLevelEnd) onLevelEnd(panel != PanelName::Panel_Fail, GameMng::Instance().gModel);
    // Without the timer the caller has to release the queue itself, as LevelSimulator::Play does
    // with showNextPanel.
    if (!autoAdvance) return;
    const double hold = panel == PanelName::Panel_Level_Up ? kLevelUpHold : kResultHold;
    wait_.cancel();
    wait_ = node().engine()->after(node(), hold, [this, panel] {
        shown_.clear();
        if (line) line->setText("");
        // The old panel leaves the queue before Advance starts a level; otherwise that level's own
        // result could wait behind it.
        PM::Instance().showNextPanel();
        if (ModeSelection* mode = ModeSelection::Ins()) mode->PlayGame();
        Advance(panel);
    });
}
