/*
 * Drives the red envelope dialog from a test much as a player, a clock and a server would. SetUp
 * starts the engine, then the server, then calls Prepare, which needs the server because it writes
 * its address into the settings. A test lays down answers, opens the dialog, taps it and lets
 * WatchVideo or Settle move time and sockets on, then reads the outcome from the dialog's nodes,
 * the log, the sent events and the requests received. Restarting the engine calls for Prepare
 * again, while the server and its list of seen requests carry on.
 */
#pragma once
// The red envelope dialog on its real skin: the headless engine with the simulated ad SDK on a
// script (AdFixture), a screen-space "Canvas", the main client placed against a loopback game
// server whose answers each test lays down, an online player (id 42) with a withdrawal record,
// and a rewarded video loaded. Interstitials are off unless a test turns them on.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/cashout/WdData.h"
#include "game/cashout/WithDrawManager.h"
#include "game/config/SysConfig.h"
#include "game/core/level/DataConstant.h"
#include "game/data/CommDataManager.h"
#include "game/data/MainData.h"
#include "game/data/UserNetData.h"
#include "game/dialogs/redbag/Panel_RedBag.h"
#include "game/framework/view/PM.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/widgets/WidgetReaders.h"
#include "game/net/CommHttpClient.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/OfflineManager.h"
#include "game/services/DotManager.h"
#include "tests/game/net/LoopbackGameServer.h"
#include "tests/game/services_ads/AdFixture.h"

namespace redbagtest {

using json = nlohmann::json;

class RedBagTest : public adtest::AdTest {
protected:
    void SetUp() override {
        AdTest::SetUp();
        server_ = std::make_unique<nettest::LoopbackGameServer>();
        Prepare();
    }
    void TearDown() override {
        // The base goes down while the server still exists, so nothing it shuts down outlives the
        // address it was given.
        AdTest::TearDown();
        server_.reset();
    }

    // Everything the dialog needs, again after a restart of the engine.
    void Prepare() {
        auto& s = engine().settings();
        s.set("server.url", server_->url());
        s.set("sys.1.debugKey", nettest::kKey);
        s.set("sys.1.iv", nettest::kIv);
        s.set("server.timeout", 60.0);
        SysConfig::Reset();
        RegisterRedBagDialog();
        WidgetReaders::EnsureRegistered(engine().resources());
        engine::Node& canvas = engine().createNode("Canvas");
        canvas.setLayer(5);
        canvas.addComponent<engine::ui::RectTransform>();
        canvas.addComponent<engine::ui::Canvas>();
        engine::Node& main = engine().createNode("Main");
        main.addComponent<MainData>();
        main.addComponent<CommHttpClient>();
        // The managers are singletons, so a case that went offline would otherwise leave the next
        // one offline too.
        OfflineManager::Instance().isOffLine(false);
        CommLoginResponse user;
        user.ID = 42;
        CommHttpDataManager::Instance().saveUserInfo(user);
        Config([](CommConfigBean& c) {
            c.ad_show = true;
            c.ad_rv_two = true;
            // Zero means no interstitial is due, whatever the count has reached, so only a test
            // that sets its own number sees one.
            c.red_inter_show = 0;
            c.complete_inter_show = 0;
            c.red_close_show_inter_number = 0;
        });
        WdConfigInfoBean wd;
        wd.start_transform_percent = 50;
        wd.end_transform_percent = 30;
        WithDrawInfo info;
        info.loginDay = 1;
        wd.info = info;
        WdData::Instance().wdConfigInfoBean = wd;
        WithDrawManager::Instance().spKey = "2024-3-7";
        UserNetInfo record = UserNetData::Instance().getUserNetInfo();
        // With isYd set, the envelope does not count as the player's first, the one case in which
        // ad_rv_two decides whether a video is asked for.
        record.isYd = true;
        record.needAsync = false;
        UserNetData::Instance().saveUserInfo(record);
        // Static counters outlive an engine restart, so without this a later case would start its
        // pacing partway through.
        DataConstant::NUMBER_SHOW_RED = 0;
        DataConstant::NUMBER_RED_OPEN_NUM = 0;
        server_->answer("/en/user/data", 0, json{{"effect", 1}});
        AdManager& m = ads();
        m.loadRewardAd();
        engine().stepFrames(2);
    }

    // Edits a copy of the current configuration and saves it whole, so fields the edit leaves
    // alone keep their values. Prepare sets its own values again, so call this after it.
    void Config(const std::function<void(CommConfigBean&)>& edit) {
        CommConfigBean c = CommHttpDataManager::Instance().getCommConfig();
        edit(c);
        CommHttpDataManager::Instance().saveCommConfig(c);
    }
    // Gives the live record, so a write here is what the dialog reads. It dereferences without a
    // check and relies on Prepare having set the info.
    WithDrawInfo& Info() { return *WdData::Instance().info(); }

    // The check's answer the server gives from now on.
    void AnswerCheck(bool valid, const char* money, int coins, const char* balance) {
        server_->answer("/en/check/imp_callback", 0,
                        {{"isValid", valid}, {"money", money}, {"red_envelope_val", coins},
                         {"user_info", {{"ID", 42}, {"money", balance}, {"is_black", 1}}}});
    }

    Panel_RedBag* Show(int kind, int from = 0) {
        // A zero origin is left out of the arguments altogether, so the dialog gets one argument
        // rather than a second one of 0.
        ParamList args = from ? ParamList{kind, from} : ParamList{kind};
        PanelMgr::Instance().ShowPanel(PanelName::Panel_RedBag, args);
        engine().stepFrames(1);
        return Bag();
    }
    static Panel_RedBag* Bag() { return dynamic_cast<Panel_RedBag*>(PanelMgr::Instance().Find(PanelName::Panel_RedBag)); }

    static engine::Node& Part(Panel_RedBag& bag, const std::string& name) {
        // The first node of that name wins. A missing one fails the test but still returns a valid
        // reference, so the remaining checks can run.
        for (engine::NodeRef& n : bag.transList)
            if (n && n->name() == name) return *n.get();
        ADD_FAILURE() << "no node " << name;
        return bag.node();
    }
    static bool Shown(Panel_RedBag& bag, const std::string& name) { return Part(bag, name).activeInHierarchy(); }
    static std::string TextOf(Panel_RedBag& bag, const std::string& name) {
        auto* t = Part(bag, name).getComponent<engine::ui::Text>();
        // A placeholder instead of a null dereference, so a missing component shows up as a plain
        // text mismatch.
        return t ? t->text() : "<no text>";
    }
    void Click(Panel_RedBag& bag, const std::string& name) {
        // The handler is called directly, with no hit test, so even a hidden button can be
        // clicked. The frame after it may close the dialog, so ask Bag() again before further use.
        bag.OnClick(Part(bag, name));
        engine().stepFrames(1);
    }

    // Frames until done() holds; between frames the sockets are waited on, not a timer.
    bool Run(const std::function<bool()>& done, int frames = 2000) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            engine().http().waitForActivity(20);
            engine().stepFrames(1);
        }
        // One last look, because the final frame of the loop may have met the condition. The frame
        // limit turns a hang into false.
        return done();
    }
    void Settle() {
        Run([this] { return engine().http().pending() == 0; });
        engine().stepFrames(1);
    }
    // Past a rewarded video watched to the end, then until the check has its answer.
    void WatchVideo() {
        engine().step(adtest::kVideoSeconds + 0.5);
        engine().stepFrames(3);
        Settle();
    }

    std::vector<std::string> Toasts() const {
        std::vector<std::string> out;
        for (const engine::LogRecord& r : log_.records())
            if (auto at = r.line.find("toast: "); at != std::string::npos) out.push_back(r.line.substr(at + 7));
        return out;
    }
    static int Events(std::string_view name, const json& where = nullptr) {
        int n = 0;
        for (const auto& e : DotManager::Instance().sentEvents()) {
            if (e.name != name) continue;
            bool match = true;
            // Without an object in where, the name alone decides. Otherwise each listed property
            // must match, extra ones are ignored, and a missing one compares as null.
            if (where.is_object())
                for (auto it = where.begin(); it != where.end(); ++it)
                    match = match && e.properties.is_object() && e.properties.value(it.key(), json()) == it.value();
            n += match;
        }
        return n;
    }
    std::vector<json> Checks() {
        std::vector<json> out;
        for (const auto& s : server_->seen())
            if (s.path == "/en/check/imp_callback") out.push_back(json::parse(s.body, nullptr, false));
        return out;
    }

    std::unique_ptr<nettest::LoopbackGameServer> server_;
};

}  // namespace redbagtest
