// The start-up against a loopback game server: login, then the player's data, the update
// notice, the configuration with the withdrawal set-up and the server day; answers that do not
// come; the update dialog holding the bar; the main scene's online rules; the account reset.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <set>

#include "engine/ui/Text.h"
#include "game/app/settings/UpdateNotice.h"
#include "game/cashout/WithDrawManager.h"
#include "game/config/SysConfig.h"
#include "game/data/CommDataManager.h"
#include "game/framework/view/PanelBase.h"
#include "game/framework/view/PanelMgr.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/HttpSupport.h"
#include "game/net/OfflineManager.h"
#include "tests/game/app_startup/StartupFixture.h"
#include "tests/game/net/MiniGameServer.h"

namespace {

using namespace startuptest;
using json = nlohmann::json;

class Online : public Startup {
protected:
    void SetUp() override {
        Startup::SetUp();
        server_ = std::make_unique<nettest::LoopbackGameServer>();
        game_ = std::make_unique<nettest::MiniGameServer>(*server_);
        auto& s = engine().settings();
        s.set("server.url", server_->url());
        s.set("sys.1.debugKey", nettest::kKey);
        s.set("sys.1.iv", nettest::kIv);
        // Game time runs ahead of a loaded machine's answers; only the time-out tests set a short one.
        s.set("server.timeout", 60.0);
        SysConfig::Reset();
        // The withdrawal configuration after the server day belongs to the cash-out tests.
        savedWdConfig_ = WithDrawManager::loadWdConfig;
        WithDrawManager::loadWdConfig = [](std::function<void()> done) {
            if (done) done();
        };
    }
    void TearDown() override {
        WithDrawManager::loadWdConfig = savedWdConfig_;
        Startup::TearDown();
        game_.reset();
        server_.reset();
    }
    // Frames of 0.03 s until done() holds; between frames the sockets are waited on, not a timer.
    bool runUntil(const std::function<bool()>& done, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            // While a request is out, give the loopback server time to answer before game time moves.
            engine().http().waitForActivity(engine().http().pending() > 0 ? 50 : 5);
            engine().step(0.03);
        }
        return done();
    }
    bool consentShown() { return loading() && loading()->Vc && loading()->Vc->activeInHierarchy(); }
    // Reads answers until no request is out, with game time standing still: a loaded machine's
    // slow answers must not use up the time-outs that the tests then step through.
    void settle() {
        auto& http = engine().http();
        for (int i = 0; i < 400 && http.pending() > 0; ++i) {
            http.waitForActivity(50);
            http.poll();
        }
    }

    std::unique_ptr<nettest::LoopbackGameServer> server_;
    std::unique_ptr<nettest::MiniGameServer> game_;
    std::function<void(std::function<void()>)> savedWdConfig_;
    // The keys the configuration requests named.
    std::set<std::string> configKeys() {
        std::set<std::string> keys;
        for (const auto& s : server_->seen())
            if (s.path == "/en/user/config")
                if (auto q = server_->envelope().openQuery(s.query)) keys.insert(q->key);
        return keys;
    }
};

TEST_F(Online, AFreshInstallLogsInLoadsItsDataAndShowsTheServersBalance) {
    game_->balance = "12.5";
    game_->configValue = {{"user_type", 1}};
    start();
    ASSERT_TRUE(runUntil([&] { return consentShown(); })) << "the bar fills to 100 % online";
    EXPECT_EQ(loading()->progress, 100);
    EXPECT_FALSE(OfflineManager::Instance().isOffLine());
    EXPECT_FALSE(loading()->loginFail->activeSelf());

    // The login comes first; the rest are asked once it has answered.
    auto seen = server_->seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().path, "/en/user/login");
    for (const char* path : {"/en/get/userdata", "/en/user/config", "/en/get/servertime"})
        EXPECT_GE(server_->count(path), 1u) << path;
    EXPECT_TRUE(configKeys().count("update")) << "the update notice";
    EXPECT_TRUE(configKeys().count("config")) << "the configuration";

    const CommLoginResponse user = CommHttpDataManager::Instance().getUserInfo();
    EXPECT_EQ(user.ID, 1000);
    EXPECT_EQ(user.is_register, 1);
    EXPECT_FALSE(SessionToken::get().empty());
    EXPECT_EQ(server_->last("/en/get/userdata")->header("Session-Token"), SessionToken::get());
    EXPECT_EQ(WithDrawManager::Instance().getTimeKey().empty(), false) << "the server day is known";
    EXPECT_EQ(WithDrawManager::Instance().userId, "1000");
    EXPECT_TRUE(sent("Reg"));

    click("Btn_Go");
    runBarToEnd();
    ASSERT_NE(mainScene(), nullptr);
    EXPECT_EQ(mainScene()->mHomeMoney->text(), "12.50元");
    EXPECT_TRUE(sent("first_home_show"));
}

TEST_F(Online, TheUpdateNoticeDecidesWhetherTheBarWaits) {
    struct Case {
        const char* what;
        json update;
        bool dialog;
        const char* latest;  // the stored notice's latest version; null: none stored
    };
    const Case cases[] = {
        {"a newer version", {{"data", {{"latest_version", "104"}, {"force_version", "100"}, {"path", "http://127.0.0.1:9/new.apk"}}}},
         true, "104"},
        {"this version is the latest", {{"data", {{"latest_version", "103"}, {"force_version", "100"}}}}, false, "103"},
        {"a notice that is not a record", {{"data", "soon"}}, false, nullptr},
        {"no notice", json::object(), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Singletons::resetAll();
        UpdateNotice::Set(std::nullopt);
        engine().settings().set("app.version", "1.0.3");
        ASSERT_TRUE(engine().prefs().setInt(Scene_Loading::KEY_AGREE_VIEW, 1));
        game_->updateValue = c.update;
        start();
        auto dialogOpen = [] { return PanelMgr::Instance().Find(PanelName::Panel_Update) != nullptr; };
        runUntil([&] { return !loading() || dialogOpen() || loading()->progress >= 100; });
        EXPECT_EQ(dialogOpen(), c.dialog);
        EXPECT_EQ(UpdateNotice::Known() != nullptr, c.latest != nullptr);
        if (c.latest && UpdateNotice::Known()) {
            EXPECT_EQ(UpdateNotice::Known()->latest_version, c.latest);
        }
        if (c.dialog) {
            settle();
            engine().step(10.0);
            ASSERT_NE(loading(), nullptr) << "the bar waits for the dialog, time-out or not";
            EXPECT_EQ(loading()->progress, Scene_Loading::TargetFor(loading()->index));
            EXPECT_LT(loading()->progress, 100);
            EXPECT_FALSE(loading()->stepDone(Scene_Loading::Update));
            clickIn(&PanelMgr::Instance().Find(PanelName::Panel_Update)->node(), "Btn_Close");
        }
        runBarToEnd();
        EXPECT_NE(mainScene(), nullptr);
        engine().loadScene("Start");  // leave the scene for the next case
        engine().stepFrames(1);
    }
}

TEST_F(Online, AnswersThatNeverComeAreNotWaitedForPastTheTimeOut) {
    // The configuration is refused, so its callback never comes (nor the withdrawal set-up).
    server_->on("/en/user/config", [](const nettest::Seen&) { return nettest::Reply{500, "", false}; });
    engine().settings().set("server.timeout", 2.0);
    ASSERT_TRUE(engine().prefs().setInt(Scene_Loading::KEY_AGREE_VIEW, 1));
    start();
    settle();
    engine().step(1.0);
    ASSERT_NE(loading(), nullptr);
    EXPECT_FALSE(loading()->stepDone(Scene_Loading::Config));
    EXPECT_LT(loading()->progress, 100) << "waiting for the configuration";
    engine().step(1.5);
    EXPECT_TRUE(loading() == nullptr || loading()->stepDone(Scene_Loading::Config));
    EXPECT_TRUE(logged("no configuration in time"));
    runBarToEnd();
    EXPECT_NE(mainScene(), nullptr);
    EXPECT_FALSE(OfflineManager::Instance().isOffLine()) << "the login worked; only the configuration is missing";
}

TEST_F(Online, ALoginWithoutAnswerEndsAtTheTimeOutInTheRetryView) {
    // A server that takes the connection and never answers.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    engine().settings().set("server.url", "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
    engine().settings().set("server.timeout", 1.5);
    start();
    engine().step(1.0);
    ASSERT_NE(loading(), nullptr);
    EXPECT_FALSE(loading()->loginFailed()) << "still waiting";
    engine().step(1.0);
    EXPECT_TRUE(loading()->loginFailed());
    EXPECT_TRUE(logged("no answer within"));
    runBarToFailure();
    EXPECT_TRUE(loading()->loginFail->activeInHierarchy());
    ::close(fd);
}

TEST_F(Online, TheTimeOutSettingRefusesWhatIsNotASensibleNumberOfSeconds) {
    struct Case {
        json value;
        double want;
    };
    const Case cases[] = {{2.5, 2.5}, {"soon", 5.0}, {-1, 5.0}, {0, 5.0}, {1e9, 5.0}, {nullptr, 5.0}};
    for (const Case& c : cases) {
        engine().settings().set("server.timeout", c.value);
        EXPECT_DOUBLE_EQ(Scene_Loading::AnswerTimeout(), c.want) << c.value.dump();
    }
}

TEST_F(Online, TheCashOutEntryFollowsTheChannelsAdRule) {
    struct Case {
        const char* what;
        json channels;
        bool shown;
    };
    const Case cases[] = {
        {"no channel list", nullptr, true},
        {"this version hides ads on this channel", json::array({{{"channel", "desktop"}, {"version", {100}}}}), false},
        {"another version", json::array({{{"channel", "desktop"}, {"version", {101}}}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Singletons::resetAll();
        game_->configValue = c.channels.is_null() ? json::object() : json{{"channels", c.channels}};
        ASSERT_TRUE(engine().prefs().setInt(Scene_Loading::KEY_AGREE_VIEW, 1));
        start();
        runUntil([&] { return mainScene() != nullptr; });
        ASSERT_NE(mainScene(), nullptr);
        Node* btn = findIn(&mainScene()->node(), "Btn_WithDraw");
        ASSERT_NE(btn, nullptr);
        EXPECT_EQ(btn->activeSelf(), c.shown);
        engine().loadScene("Start");
        engine().stepFrames(1);
    }
}

TEST_F(Online, TheAccountResetAsksTheServerFirst) {
    ASSERT_TRUE(engine().prefs().setInt(Scene_Loading::KEY_AGREE_VIEW, 1));
    start();
    runUntil([&] { return mainScene() != nullptr; });
    ASSERT_NE(mainScene(), nullptr);
    // The server holds its answer until the test has looked: on a loaded machine a loopback
    // answer can otherwise arrive within the frames of the tap itself.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    struct Release {
        std::promise<void>& p;
        bool done = false;
        void operator()() {
            if (!done) p.set_value();
            done = true;
        }
        ~Release() { (*this)(); }
    } answer{release};
    server_->on("/en/reset/user", [released](const nettest::Seen&) {
        released.wait();
        return nettest::MiniGameServer::wrap(nullptr);
    });
    click("Btn_Setting");
    Node* panel = &PanelMgr::Instance().Find(PanelName::Panel_Setting)->node();
    clickIn(panel, "Btn_quit");
    clickIn(panel, "Btn_yes");
    EXPECT_FALSE(engine().quitRequested()) << "the wipe waits for the server";
    answer();
    runUntil([&] { return engine().quitRequested(); });
    EXPECT_TRUE(engine().quitRequested());
    auto reset = server_->last("/en/reset/user");
    ASSERT_TRUE(reset);
    auto body = json::parse(reset->body);
    EXPECT_EQ(body["user_id"], 1000);
    EXPECT_EQ(body["fields"], (json{"money", "total_money", "coin"}));
}

}  // namespace
