/*
 * Gives each test a running game with a scripted server behind it. SetUp starts the server, points
 * the settings at it and only then creates the clients and registers the dialogs, so requests made
 * by a panel arrive at LoopbackGameServer. A test fills in info(), sets the answers, opens a panel
 * with Show and presses its buttons with Click. It then lets run() turn frames until the sockets
 * have delivered, and reads the outcome from the panel's parts, the requests received and the
 * events sent. The game's managers are singletons shared by the test, the panels and the clients.
 */
#pragma once
// The daily dialogs over a real engine: the simulated ad SDK on a script (AdFixture), a
// screen-space "Canvas", the game's clients pointed at a loopback game server whose answers
// each test sets, the withdrawal record loaded (the piggy bank lives in it), online.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/cashout/WdData.h"
#include "game/cashout/WithDrawManager.h"
#include "game/config/SysConfig.h"
#include "game/data/MainData.h"
#include "game/dialogs/daily/DailyDialogs.h"
#include "game/framework/view/PM.h"
#include "game/framework/view/PanelBase.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/widgets/WidgetReaders.h"
#include "game/net/CommHttpClient.h"
#include "game/net/HttpClient.h"
#include "game/net/OfflineManager.h"
#include "game/net/ShareHttp.h"
#include "game/net/WithDrawHttpClient.h"
#include "game/services/DotManager.h"
#include "tests/game/net/LoopbackGameServer.h"
#include "tests/game/services_ads/AdFixture.h"

namespace dailytest {

using nettest::LoopbackGameServer;

class DailyTest : public adtest::AdTest {
protected:
    void SetUp() override {
        AdTest::SetUp();
        // Started before the settings are written, because its address is known only once it
        // exists.
        server_ = std::make_unique<LoopbackGameServer>();
        auto& s = engine().settings();
        s.set("server.url", server_->url());
        s.set("sys.1.debugKey", nettest::kKey);
        s.set("sys.1.releaseKey", nettest::kKey);
        s.set("sys.1.iv", nettest::kIv);
        // Makes the configuration start over, so the address and keys just set are the ones the
        // clients get.
        SysConfig::Reset();
        engine::Node& n = engine().createNode("Main");
        n.addComponent<MainData>();
        n.addComponent<SdkData>();
        n.addComponent<CommHttpClient>();
        n.addComponent<WithDrawHttpClient>();
        n.addComponent<HttpWithdrawal>();
        n.addComponent<ShareHttpClient>();
        n.addComponent<ShareHttp>();
        RegisterDailyDialogs();
        WidgetReaders::EnsureRegistered(engine().resources());
        engine::Node& canvas = engine().createNode("Canvas");
        canvas.setLayer(5);
        canvas.addComponent<engine::ui::RectTransform>();
        canvas.addComponent<engine::ui::Canvas>();
        OfflineManager::Instance().isOffLine(false);
        WdConfigInfoBean config;
        // An empty record has to be present before a test calls info(), which dereferences it
        // without asking.
        config.info = WithDrawInfo{};
        WdData::Instance().wdConfigInfoBean = config;
        ads();
    }
    void TearDown() override {
        AdTest::TearDown();
        // The server outlives the base's teardown, so it is still there while whatever the base
        // takes down may hold connections to it.
        server_.reset();
    }

    // Returns the live record, so writing through it changes what the dialogs read. It must not be
    // called before SetUp has stored a record.
    WithDrawInfo& info() { return *WdData::Instance().info(); }
    LoopbackGameServer& server() { return *server_; }

    // Runs frames, waiting on the sockets, until done (at most 2000 frames).
    bool run(const std::function<bool()>& done) {
        // The condition is tested before each frame, so one that already holds costs no time, and
        // once more after the last frame. A false result means the wait ran out; callers wrap it
        // in ASSERT_TRUE.
        for (int i = 0; i < 2000; ++i) {
            if (done()) return true;
            engine().http().waitForActivity(20);
            engine().stepFrames(1);
        }
        return done();
    }
    // A rewarded video loaded and ready.
    void VideoReady() {
        AdManager::Instance().cacheAd();
        engine().stepFrames(3);
        // A fatal assertion in a helper leaves the helper only; the calling test carries on with
        // the failure recorded.
        ASSERT_TRUE(AdManager::Instance().hasRewardAd());
    }
    static nlohmann::json UserInfo(const std::string& money) { return {{"ID", 77}, {"money", money}}; }
    // The server's answer to an ad check or a named reward.
    void AnswerPaid(const std::string& path, const std::string& money, const std::string& balance) {
        // money is what this reward pays and balance what the player owns afterwards. Both are
        // decimal strings, and the two are independent: the helper does not add them up.
        server().answer(path, 0, {{"isValid", true}, {"money", money}, {"red_envelope_val", 1}, {"user_info", UserInfo(balance)}});
    }
    // The request itself succeeds; isValid false is what makes it a refusal. A failed request has
    // to be set up through server().on.
    void AnswerRefused(const std::string& path) { server().answer(path, 0, {{"isValid", false}, {"money", "0"}}); }

    PanelBase* Show(PanelName name) {
        PanelBase* p = PanelMgr::Instance().ShowPanel(name);
        // Lets the opening run before the test touches the panel. The result may be null, which
        // the tests assert against.
        engine().step(0.6);
        return p;
    }
    static PanelBase* Open(PanelName name) { return PanelMgr::Instance().Find(name); }
    static engine::Node& Part(PanelBase& panel, const std::string& name) {
        // The first node with the name wins, and references whose node is gone are skipped.
        for (engine::NodeRef& n : panel.transList)
            if (n && n->name() == name) return *n.get();
        ADD_FAILURE() << "no node " << name;
        // After the recorded failure the caller still needs a node to work with, so it gets the
        // panel's own instead of a null reference.
        return panel.node();
    }
    static std::string TextOf(PanelBase& panel, const std::string& name) {
        auto* t = Part(panel, name).getComponent<engine::ui::Text>();
        // A marker that matches no expected text, so a missing component reads as a clear
        // mismatch.
        return t ? t->text() : "<no text>";
    }
    // Goes straight to the panel's handler, past hit testing and the button's own state. That is
    // how a test can tap twice in a row.
    static void Click(PanelBase& panel, const std::string& name) { panel.OnClick(Part(panel, name)); }
    static std::vector<nlohmann::json> Sent(const std::string& name) {
        std::vector<nlohmann::json> out;
        // Keeps the order of sending, so back() is the latest event of that name. Events sent to
        // other services are left out.
        for (const auto& e : DotManager::Instance().sentEvents())
            if (e.name == name && e.service == DotManager::Service::Analytics) out.push_back(e.properties);
        return out;
    }
    nlohmann::json Body(const std::string& path) {
        auto s = server().last(path);
        if (!s) {
            ADD_FAILURE() << "no request to " << path;
            return nullptr;
        }
        // Parsing without exceptions turns a malformed body into a discarded value, which then
        // fails the caller's comparison instead of ending the test by a throw.
        return nlohmann::json::parse(s->body, nullptr, false);
    }

    std::unique_ptr<LoopbackGameServer> server_;
};

}  // namespace dailytest
