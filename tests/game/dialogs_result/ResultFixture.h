#pragma once
// A level scene with the real result dialogs: the headless engine with the simulated ad SDK on
// a script (AdFixture), a screen-space "Canvas" for the panels, the level scene (counter, board,
// result line) and the bot. Offline, tutorial done; ads are on unless a test turns them off.

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/board/MatchGame.h"
#include "game/core/customer/ControlCustomer.h"
#include "game/core/level/DataConstant.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/LevelBot.h"
#include "game/core/level/LevelResultLine.h"
#include "game/core/level/LevelScene.h"
#include "game/data/DataManager.h"
#include "game/dialogs/result/Panel_Fail.h"
#include "game/dialogs/result/Panel_Level_Up.h"
#include "game/dialogs/result/ResultDialogs.h"
#include "game/framework/view/PM.h"
#include "game/framework/view/PanelBase.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/widgets/WidgetReaders.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/OfflineManager.h"
#include "game/services/HostHooks.h"
#include "game/services/ads/ChannelMa.h"
#include "tests/game/services_ads/AdFixture.h"

namespace resulttest {

class ResultTest : public adtest::AdTest {
protected:
    void SetUp() override {
        AdTest::SetUp();
        RegisterResultDialogs();
        DataConstant::NUMBER_LEVEL_PASS = 0;
        OfflineManager::Instance().isOffLine(true);
        DataManager::IsGuideComplete(true);
        WidgetReaders::EnsureRegistered(engine().resources());
        engine::Node& canvas = engine().createNode("Canvas");
        canvas.setLayer(5);
        canvas.addComponent<engine::ui::RectTransform>();
        canvas.addComponent<engine::ui::Canvas>();
        parts_ = buildLevelScene(engine(), engine().scene());
        parts_.result->onLevelEnd = [this](bool, const GameModel&) { ++ends_; };
        ads();  // awake and started
    }

    // Blocks ads for this build's channel and version, as the server configuration can.
    void AdsOff() {
        CommConfigBean config = CommHttpDataManager::Instance().getCommConfig();
        config.channels = std::vector<ChannelInfo>{{HostHooks::getChannel(), {ChannelMa::Instance().getVersionCode()}}};
        CommHttpDataManager::Instance().saveCommConfig(config);
        ASSERT_FALSE(resultdialog::AdsOn());
    }

    void Enter(int shop, int level) {
        GameMng::Instance().EnterGame(shop, level);
        engine().stepFrames(1);
    }
    // Lets the bot play until a result is queued, at most `seconds` of game time.
    bool PlayToEnd(double seconds = 400) {
        LevelBot bot(engine());
        const double until = engine().time() + seconds;
        while (ends_ == 0 && engine().time() < until) bot.Act();
        return ends_ > 0;
    }
    // Runs frames until the dialog is open (at most `seconds`).
    PanelBase* WaitFor(PanelName name, double seconds = 10) {
        const double until = engine().time() + seconds;
        while (!Open(name) && engine().time() < until) engine().stepFrames(1);
        return Open(name);
    }
    static PanelBase* Open(PanelName name) { return PanelMgr::Instance().Find(name); }

    // The dialog's node of that name (inactive ones included); fails the test when missing.
    static engine::Node& Part(PanelBase& panel, const std::string& name) {
        for (engine::NodeRef& n : panel.transList)
            if (n && n->name() == name) return *n.get();
        ADD_FAILURE() << "no node " << name;
        return panel.node();
    }
    static std::string TextOf(PanelBase& panel, const std::string& name) {
        auto* t = Part(panel, name).getComponent<engine::ui::Text>();
        return t ? t->text() : "<no text>";
    }
    static void Click(PanelBase& panel, const std::string& name) { panel.OnClick(Part(panel, name)); }

    GameMng& gm() { return GameMng::Instance(); }

    LevelSceneParts parts_;
    int ends_ = 0;
};

}  // namespace resulttest
