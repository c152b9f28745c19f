/*
 * Opens the settings dialogs on a headless engine and lets a test press their buttons through real
 * pointer input. SettingsScene clears the game's static state, starts the engine, registers the
 * views and widget readers, installs a RecordingHost and adds the canvas, in that order, since the
 * later steps need a running engine. A click goes from a node's screen centre through the input
 * system to the dialog. Whatever the dialog then asks of the platform reaches the host, whose
 * lists the test reads through host_. Teardown clears the static state again before the engine
 * goes.
 */
#pragma once
// A headless engine over the game's own assets with a screen "Canvas", the settings dialogs
// registered, and a host that records the pages and packages it is asked to open.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/app/settings/SettingsViews.h"
#include "game/app/settings/UpdateNotice.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/view/PanelBase.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/widgets/WidgetReaders.h"
#include "game/services/AndroidSend.h"
#include "game/standins/host/DesktopHost.h"
#include "tests/support/EngineFixture.h"

namespace settingstest {

// Everything as on the desktop, except that web pages and installs are written down.
class RecordingHost : public Host {
public:
    // The desktop host is built on the same engine as the test, so forwarded calls act on the
    // engine under test.
    explicit RecordingHost(engine::Engine& e) : desk_(e) {}
    std::vector<std::pair<std::string, std::string>> pages;  // url, title
    std::vector<std::string> installs;

    // Written down and not forwarded, so no page opens during a test. Entries keep call order and
    // repeats, so a double request shows as two entries.
    void openWeb(const std::string& url, const std::string& title) override { pages.emplace_back(url, title); }
    void InstallApk(const std::string& filePath) override { installs.push_back(filePath); }

    void showToast(const std::string& t) override { desk_.showToast(t); }
    std::string getNativeResVal(const std::string& k) override { return desk_.getNativeResVal(k); }
    void loginWx() override { desk_.loginWx(); }
    void requestPermission() override { desk_.requestPermission(); }
    void vibrator(int ms) override { desk_.vibrator(ms); }
    // This and the other fixed answers below do not ask the desktop host, so a test sees the same
    // values on every machine.
    std::string getSplashAdInfo() override { return {}; }
    std::string getAndroidId() override { return desk_.getAndroidId(); }
    std::string getUDD() override { return {}; }
    std::string getALiYunSession() override { return {}; }
    void shareWeb(const std::string& a, const std::string& b, const std::string& c, int i, const std::string& d) override {
        desk_.shareWeb(a, b, c, i, d);
    }
    void share(const std::string& p, int i) override { desk_.share(p, i); }
    void shareSys(const std::string& c, const std::string& p) override { desk_.shareSys(c, p); }
    std::string getCpuName() override { return "desktop"; }
    std::string getBrand() override { return "desktop"; }
    bool hsaSimCard() override { return false; }
    void sendMsg(const std::string& t) override { desk_.sendMsg(t); }
    void sendMsgWithUserId(const std::string& u, const std::string& t) override { desk_.sendMsgWithUserId(u, t); }
    std::string getNativeValue(const std::string& k) override { return desk_.getNativeValue(k); }
    void onEventRegister(const std::string& w, bool s) override { desk_.onEventRegister(w, s); }
    std::string getManifestInfo(const std::string& k) override { return desk_.getManifestInfo(k); }
    std::string getDeviceInfo() override { return desk_.getDeviceInfo(); }

private:
    // Held by value, so it lives exactly as long as the recorder that forwards to it.
    DesktopHost desk_;
};

class SettingsScene : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = EngineTest::makeConfig();
        // Drawing is switched on so that pictures taken in a test have pixels in them.
        c.drawFrames = true;
        return c;
    }
    void SetUp() override {
        // Singletons, the host and the update notice are static and outlive a test. They are
        // cleared before the engine starts so that nothing from an earlier test in the same
        // process is seen.
        Singletons::resetAll();
        AndroidSend::Reset();
        UpdateNotice::Set(std::nullopt);
        EngineTest::SetUp();
        SettingsViews::Register();
        WidgetReaders::EnsureRegistered(engine().resources());
        auto h = std::make_shared<RecordingHost>(engine());
        // The raw pointer is taken before the shared one is handed over. It does not own the host,
        // so it is good only while AndroidSend keeps its reference.
        host_ = h.get();
        AndroidSend::setHost(h);
        engine::Node& canvas = engine().createNode("Canvas");
        canvas.setLayer(5);
        canvas.addComponent<engine::ui::RectTransform>();
        canvas.addComponent<engine::ui::Canvas>();
        // One frame runs before the test body, so the new canvas has been through an engine step
        // before a dialog opens on it.
        frame();
    }
    void TearDown() override {
        // The static state goes first, while the engine it may refer to still exists; the base
        // class takes the engine down last.
        UpdateNotice::Set(std::nullopt);
        AndroidSend::Reset();
        Singletons::resetAll();
        EngineTest::TearDown();
    }

    void frame(int n = 1) { engine().stepFrames(n); }
    PanelMgr& panels() { return PanelMgr::Instance(); }

    // Corners 0 and 2 lie diagonally opposite, so their mean is the centre: (100, 200) and (300,
    // 260) give (200, 230). The node must have a RectTransform.
    static engine::Vec2 screenCentre(const engine::Node& n) {
        engine::Vec2 c[4];
        n.getComponent<engine::ui::RectTransform>()->screenCorners(c);
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
    // A click through the engine's real pointer path at the node's centre.
    void click(const engine::Node& n) {
        // The point is worked out once. Move, press and release each get a frame of their own, so
        // the input system sees three separate states; a node that moves meanwhile is still
        // pressed at the old point.
        const engine::Vec2 at = screenCentre(n);
        engine().input().simulatePointerMove(at);
        frame();
        engine().input().simulatePointerDown(at, engine::PointerButton::Left);
        frame();
        engine().input().simulatePointerUp(at, engine::PointerButton::Left);
        frame();
    }
    // The first node of that name under the panel (inactive ones included).
    static engine::Node* find(engine::Node& root, const std::string& name) {
        // Depth first, with the root itself included. Among nodes of the same name the first in
        // child order wins, and null means there is none.
        if (root.name() == name) return &root;
        for (std::size_t i = 0; i < root.childCount(); ++i)
            if (engine::Node* n = find(*root.child(i), name)) return n;
        return nullptr;
    }
    void clickNamed(PanelName panel, const std::string& name) {
        PanelBase* p = panels().Find(panel);
        // A failed ASSERT leaves only this helper, not the calling test, which runs on with the
        // failure recorded. The active check is needed because find() also returns hidden nodes,
        // which a player could not press.
        ASSERT_NE(p, nullptr) << "dialog not open";
        engine::Node* n = find(p->node(), name);
        ASSERT_NE(n, nullptr) << name;
        ASSERT_TRUE(n->activeInHierarchy()) << name;
        click(*n);
    }
    std::filesystem::path screenshotPath(const std::string& file) {
        auto dir = std::filesystem::current_path() / "screenshots";
        // Does nothing when the folder is already there, so each test can ask for a path without
        // preparing it.
        std::filesystem::create_directories(dir);
        return dir / file;
    }
    bool logged(const std::string& a) const {
        // Matches any part of a line, over every record the log still holds.
        for (auto& r : log_.records())
            if (r.line.find(a) != std::string::npos) return true;
        return false;
    }

    RecordingHost* host_ = nullptr;
};

}  // namespace settingstest
