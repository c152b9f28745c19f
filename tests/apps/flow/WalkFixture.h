#pragma once
// The whole game as the program starts it (shoplink::startGame over the shipped assets), driven
// like a player: taps go through the real pointer at the centre of the named control, time
// passes on the manual clock. The game server is a loopback port nobody listens on, so every
// login is refused at once; the simulated ad network always fills, after a short wait.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "apps/shoplink/GameStart.h"
#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/store/Prefs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/app/startup/Scene_Loading.h"
#include "game/app/startup/Scene_Main.h"
#include "game/core/board/MatchGame.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/LevelBot.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/view/PanelBase.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/view/SceneMgr.h"
#include "game/standins/ads/AdScreenView.h"
#include "game/standins/ads/SimulatedAdSdk.h"
#include "tests/server/ServerTestKit.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Loopback.h"

namespace walk {

// The first active node of that name under root (root included).
inline engine::Node* FindActive(engine::Node* root, std::string_view name) {
    if (!root || !root->activeInHierarchy()) return nullptr;
    if (root->name() == name) return root;
    for (std::size_t i = 0; i < root->childCount(); ++i)
        if (engine::Node* n = FindActive(root->child(i), name)) return n;
    return nullptr;
}

inline constexpr double kVideoSeconds = 3;

// The game talks to the game server on this loopback port, with the test app's key.
inline void PointAtServer(engine::Settings& s, int port) {
    s.set("server.url", "http://127.0.0.1:" + std::to_string(port));
    s.set("sys.1.debugKey", srvtest::kTestKey);
    s.set("sys.1.iv", srvtest::kIv);
}

// Presses and releases at the centre of n, one frame each, as a finger would.
inline void TapCentre(engine::Engine& e, engine::Node* n) {
    auto* rect = n ? n->getComponent<engine::ui::RectTransform>() : nullptr;
    ASSERT_NE(rect, nullptr) << "nothing with a place on screen to tap";
    engine::Vec2 c[4];
    rect->screenCorners(c);
    const engine::Vec2 at{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    e.input().simulatePointerMove(at);
    e.stepFrames(1);
    e.input().simulatePointerDown(at, engine::PointerButton::Left);
    e.stepFrames(1);
    e.input().simulatePointerUp(at, engine::PointerButton::Left);
    e.stepFrames(1);
}

class Walk : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = EngineTest::makeConfig();
        c.surfaceWidth = 540;  // a phone's logical size; taps are in these pixels
        c.surfaceHeight = 960;
        return c;
    }
    void SetUp() override {
        Singletons::resetAll();
        EngineTest::SetUp();
        launch();
    }
    void TearDown() override {
        // Whatever the player did, the game had nothing to report as an error.
        for (const auto& r : log_.records()) EXPECT_NE(r.level, engine::LogLevel::Error) << r.line;
        Singletons::resetAll();
        EngineTest::TearDown();
        Singletons::resetAll();
    }

    // The program again on the same data directory, as when the player opens the game again.
    void Restart() {
        Singletons::resetAll();
        engine_.reset();
        Singletons::resetAll();
        engine_ = std::make_unique<engine::Engine>(makeConfig());
        launch();
    }

    // ---- what is on screen ----
    Scene_Loading* Loading() { return dynamic_cast<Scene_Loading*>(SceneMgr::Instance().current); }
    Scene_Main* MainScene() { return dynamic_cast<Scene_Main*>(SceneMgr::Instance().current); }
    static PanelBase* Open(PanelName name) { return PanelMgr::Instance().Find(name); }
    bool LoginFailShown() { return Loading() && Loading()->loginFail && Loading()->loginFail->activeInHierarchy(); }
    bool ConsentShown() { return Loading() && Loading()->Vc && Loading()->Vc->activeInHierarchy(); }
    std::string TextOf(engine::Node* under, std::string_view name) {
        engine::Node* n = FindActive(under, name);
        auto* t = n ? n->getComponent<engine::ui::Text>() : nullptr;
        return t ? t->text() : "<no text " + std::string(name) + ">";
    }
    std::string TextOf(PanelName panel, std::string_view name) {
        PanelBase* p = Open(panel);
        return p ? TextOf(&p->node(), name) : "<no panel>";
    }
    GameMng& Game() { return GameMng::Instance(); }

    // ---- what the player does ----
    // Taps the active control of that name, searched under `under` (the whole screen when null):
    // press and release at its centre, one frame each, as a finger would.
    void Tap(std::string_view name, engine::Node* under = nullptr) {
        engine::Node* n = under ? FindActive(under, name) : nullptr;
        if (!under) {
            n = FindActive(&engine().persistentRoot(), name);  // ad screens lie above the game
            if (!n) n = FindActive(&engine().scene(), name);
        }
        ASSERT_NE(n, nullptr) << "nothing active to tap named " << name;
        TapCentre(engine(), n);
    }
    void Tap(PanelName panel, std::string_view name) {
        PanelBase* p = Open(panel);
        ASSERT_NE(p, nullptr) << PanelNameText(panel) << " is not open";
        Tap(name, &p->node());
    }

    // The player closes a full-screen ad as soon as it offers its close button; true when one was.
    bool CloseOfferedAd() {
        AdScreenView* ad = engine().service<SimulatedAdSdk>().screen();
        if (!ad || !ad->closeOffered()) return false;
        ad->close();
        return true;
    }

    // Runs frames until `done` holds or `seconds` of game time passed; returns `done()`.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        const double until = engine().time() + seconds;
        while (!done() && engine().time() < until) engine().stepFrames(1);
        return done();
    }
    // The bot plays the board until `done` holds (at most `seconds` of game time). A full-screen
    // ad between levels is watched and closed when it offers, as a player must.
    bool PlayUntil(const std::function<bool()>& done, double seconds = 400) {
        LevelBot bot(engine());
        const double until = engine().time() + seconds;
        while (!done() && engine().time() < until) {
            if (engine().service<SimulatedAdSdk>().screen()) {
                CloseOfferedAd();
                engine().stepFrames(1);
                continue;
            }
            // Today's sign-in, which a passed level offers, is not part of these walks.
            if (PanelBase* signin = Open(PanelName::Panel_Signin)) {
                signin->Close();
                engine().stepFrames(1);
                continue;
            }
            // A red envelope the tip bar offers on the way: given up once its button shows.
            if (PanelBase* bag = Open(PanelName::Panel_RedBag)) {
                if (FindActive(&bag->node(), "Btn_Normal_Close")) Tap("Btn_Normal_Close", &bag->node());
                else engine().stepFrames(1);
                continue;
            }
            bot.Act();
        }
        return done();
    }

    // From the program start to the shop: the login fails, "离线游戏", consent when asked.
    void ToShop() {
        ASSERT_TRUE(RunUntil([&] { return LoginFailShown(); }, 10));
        Tap("Btn_Offline");
        ASSERT_TRUE(RunUntil([&] { return ConsentShown() || MainScene(); }, 5));
        if (ConsentShown()) Tap("Btn_Go");
        ASSERT_TRUE(RunUntil([&] { return MainScene() != nullptr && Game().match() != nullptr; }, 5));
        engine().step(1.0);  // the first level's board and customers settle
    }

private:
    void launch() {
        engine::Settings& s = engine().settings();
        s.set("server.url", "http://127.0.0.1:" + std::to_string(testsupport::refusedLoopbackPort()));
        s.set("ads.sim.fill_rate", 1.0);
        s.set("ads.sim.load_latency", 0.5);
        s.set("ads.sim.video_seconds", kVideoSeconds);
        s.set("ads.sim.late_reward_rate", 0.0);
        shoplink::startGame(engine());
        engine().stepFrames(2);
    }
};

}  // namespace walk
