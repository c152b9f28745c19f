/*
 * Brings the game from a cold start to its main scene and gives the tests ways to drive and
 * observe it. SetUp clears the shared state and sets the server address, start() builds the first
 * scene, and the run helpers step the engine until the loading bar stops or the loading scene is
 * gone. Clicks go through simulated pointer input, while results are read from the current scene,
 * the log and the recorded events. Preferences and settings that a test depends on have to be
 * written before start().
 */
#pragma once
// Shared fixture of the start-up tests: the real first scene, loading and main scene skins on
// drawn headless frames, with the login failing at once on a refused loopback port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/store/Prefs.h"
#include "engine/ui/RectTransform.h"
#include "game/app/settings/UpdateNotice.h"
#include "game/app/startup/Main.h"
#include "game/app/startup/Scene_Loading.h"
#include "game/app/startup/Scene_Main.h"
#include "game/app/startup/StartupScene.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/view/SceneMgr.h"
#include "game/services/DotManager.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Loopback.h"

namespace startuptest {

using engine::Node;

inline Node* findIn(Node* root, std::string_view name) { return root ? root->findInChildren(name) : nullptr; }

class Startup : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = EngineTest::makeConfig();
        c.drawFrames = true;
        return c;
    }
    void SetUp() override {
        Singletons::resetAll();
        UpdateNotice::Set(std::nullopt);
        EngineTest::SetUp();
        // The settings are reached through engine(), so this follows EngineTest::SetUp, and it has
        // to precede start() so that the login finds the refused port.
        engine().settings().set("server.url", "http://127.0.0.1:" + std::to_string(testsupport::refusedLoopbackPort()));
    }
    void TearDown() override {
        Singletons::resetAll();
        UpdateNotice::Set(std::nullopt);
        EngineTest::TearDown();
    }

    void start() {
        engine().registerScene("Start", [this](Node& root) { buildStartScene(engine(), root); });
        engine().loadScene("Start");
        engine().stepFrames(2);
    }
    // The cast gives null both when there is no current scene and when another scene is current,
    // so loading() also answers whether loading is still going on.
    Scene_Loading* loading() { return dynamic_cast<Scene_Loading*>(SceneMgr::Instance().current); }
    Scene_Main* mainScene() { return dynamic_cast<Scene_Main*>(SceneMgr::Instance().current); }
    // Up to the failed login's 95 %: one percent per 0.03 s.
    void runBarToFailure() {
        // The 200 steps are a limit of 6 s, while 95 points take about 2.85 s. Reaching the limit
        // reports nothing here, so callers check the outcome themselves.
        for (int i = 0; i < 200 && !(loading() && loading()->loginFail && loading()->loginFail->activeInHierarchy()); ++i)
            engine().step(0.03);
    }
    void runBarToEnd() {
        for (int i = 0; i < 200 && loading(); ++i) engine().step(0.03);
    }

    void click(const std::string& name) {
        // With no current scene a null root is passed on, and clickIn then fails with the name of
        // the node.
        clickIn(SceneMgr::Instance().current ? &SceneMgr::Instance().current->node() : nullptr, name);
    }
    // Presses and releases the pointer on the centre of the named node below root.
    void clickIn(Node* root, const std::string& name) {
        Node* n = findIn(root, name);
        ASSERT_NE(n, nullptr) << name;
        ASSERT_TRUE(n->activeInHierarchy()) << name;
        engine::Vec2 c[4];
        n->getComponent<engine::ui::RectTransform>()->screenCorners(c);
        // c[0] and c[2] are opposite corners, so their mean is the centre: (100, 200) and (300,
        // 260) give (200, 230).
        engine::Vec2 at{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
        // Move, press and release each get a frame of their own, so a click costs three frames,
        // and what it sets off may already have happened when this returns.
        engine().input().simulatePointerMove(at);
        engine().stepFrames(1);
        engine().input().simulatePointerDown(at, engine::PointerButton::Left);
        engine().stepFrames(1);
        engine().input().simulatePointerUp(at, engine::PointerButton::Left);
        engine().stepFrames(1);
    }
    // Straight to the main scene: consent stored, login refused, offline chosen.
    void toMain() {
        // A failed ASSERT here leaves only toMain, not the test that called it.
        ASSERT_TRUE(engine().prefs().setInt(Scene_Loading::KEY_AGREE_VIEW, 1));
        start();
        runBarToFailure();
        click("Btn_Offline");
        runBarToEnd();
        ASSERT_NE(mainScene(), nullptr);
    }
    bool logged(std::string_view text) {
        for (const auto& r : log_.records())
            if (r.line.find(text) != std::string::npos) return true;
        return false;
    }
    bool sent(std::string_view event) {
        for (const auto& e : DotManager::Instance().sentEvents())
            if (e.name == event) return true;
        return false;
    }
};

}  // namespace startuptest
