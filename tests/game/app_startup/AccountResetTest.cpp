// The settings dialog's account reset against a loopback game server: the local store is wiped
// and the game quits only when the server has reset the money; a refusal or a failed request
// keeps every local key and tells the player.

#include <algorithm>

#include "engine/net/Http.h"
#include "engine/store/Prefs.h"
#include "game/config/SysConfig.h"
#include "game/framework/view/PanelBase.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/widgets/LogicTips.h"
#include "tests/game/app_startup/StartupFixture.h"
#include "tests/game/net/MiniGameServer.h"

namespace {

using namespace startuptest;

// Runs the start-up against a server inside the test process, whose answer to the reset each case
// chooses.
class AccountReset : public Startup {
protected:
    void SetUp() override {
        Startup::SetUp();
        server_ = std::make_unique<nettest::LoopbackGameServer>();
        // The game's answers are installed on the server through a reference, so the server has to
        // exist first.
        game_ = std::make_unique<nettest::MiniGameServer>(*server_);
        auto& s = engine().settings();
        s.set("server.url", server_->url());
        s.set("sys.1.debugKey", nettest::kKey);
        s.set("sys.1.iv", nettest::kIv);
        s.set("server.timeout", 60.0);
        // Comes after the settings above, so that configuration rows read from here on can take in
        // the server address and keys.
        SysConfig::Reset();
    }
    void TearDown() override {
        // The engine side stops before its server goes, and game_ goes before the server_ it
        // refers to.
        Startup::TearDown();
        game_.reset();
        server_.reset();
    }
    // The condition is tested before each step and once more after the last, so one that already
    // holds costs no game time. The default of 600 frames at 0.03 s is 18 s of game time, well
    // inside the 60 s time-out set above.
    bool runUntil(const std::function<bool()>& done, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            engine().http().waitForActivity(engine().http().pending() > 0 ? 50 : 5);
            engine().step(0.03);
        }
        return done();
    }
    bool tipShown(const std::string& text) {
        const auto& q = LogicTips::Ins().mTipsQueue;
        // Compares whole texts, and sees a tip only while it is still in the queue.
        return std::find(q.begin(), q.end(), text) != q.end();
    }

    std::unique_ptr<nettest::LoopbackGameServer> server_;
    std::unique_ptr<nettest::MiniGameServer> game_;
};

TEST_F(AccountReset, TheLocalStoreGoesOnlyWithTheServersReset) {
    struct Case {
        const char* what;
        nettest::Reply reply;
        bool wiped;
    };
    // The accepted case last: it ends the program.
    const Case cases[] = {
        {"refused", {200, R"({"code":5,"msg":"no such user","data":null})"}, false},
        {"server error", {500, "", false}, false},
        {"accepted", nettest::MiniGameServer::wrap(nullptr), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one engine and its stored keys, so each starts with fresh singletons and
        // writes the consent key again.
        Singletons::resetAll();
        server_->on("/en/reset/user", [r = c.reply](const nettest::Seen&) { return r; });
        // With consent already stored the bar runs through to the main scene without a press on
        // the consent view.
        ASSERT_TRUE(engine().prefs().setInt(Scene_Loading::KEY_AGREE_VIEW, 1));
        start();
        ASSERT_TRUE(runUntil([&] { return mainScene() != nullptr; }));
        click("Btn_Setting");
        Node* panel = &PanelMgr::Instance().Find(PanelName::Panel_Setting)->node();
        clickIn(panel, "Btn_quit");
        // The server's count runs on over the cases, so the new request is recognised by a rise
        // above this value, not by a fixed number.
        const std::size_t before = server_->count("/en/reset/user");
        clickIn(panel, "Btn_yes");
        // Both halves are needed: the count shows that the request arrived, and an empty pending
        // list that its answer has been taken in.
        ASSERT_TRUE(runUntil([&] { return server_->count("/en/reset/user") > before && engine().http().pending() == 0; }));
        engine().stepFrames(2);

        // One flag drives all three checks: a wipe means quit, no key and no tip, and a refusal
        // means the reverse of each.
        EXPECT_EQ(engine().quitRequested(), c.wiped);
        EXPECT_EQ(engine().prefs().hasKey(Scene_Loading::KEY_AGREE_VIEW), !c.wiped) << "the consent is a local key";
        EXPECT_EQ(tipShown("重置失败,请检查网络后重试"), !c.wiped);
        engine().loadScene("Start");
        engine().stepFrames(1);
    }
}

}  // namespace
