/*
 * Checks the update dialog from its version rules up to a download over loopback. The rules are
 * tested as plain functions, without a panel. The dialog tests set a notice first, open the panel,
 * which takes its texts and link from that notice, and then click its buttons. For the download a
 * server thread sends one fixed body, while the test keeps pumping the HTTP client and frames
 * until the host has recorded an install.
 */
#include "game/app/settings/Panel_Update.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "engine/net/Http.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/game/app_settings/SettingsFixture.h"

namespace {

// A loopback server that answers one request with a fixed body, then ends.
class OneShotServer {
public:
    // The port is left at 0 when binding, so the system picks a free one, and getsockname then
    // tells which. Listening starts before the thread does, so a client can connect as soon as the
    // constructor returns.
    explicit OneShotServer(std::string body) : body_(std::move(body)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, 1);
        // The thread uses fd_ and body_, both set before it starts, and the destructor joins it
        // before those members are destroyed.
        thread_ = std::thread([this] {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string req;
            char buf[1024];
            // A request may arrive in pieces, so reading goes on until the blank line that ends
            // the HTTP header. An error or a closed connection ends the loop as well.
            while (req.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.append(buf, static_cast<std::size_t>(n));
            }
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                     "\r\nConnection: close\r\n\r\n";
            const std::string all = head + body_;
            std::size_t sent = 0;
            // send may accept only part of the data, so the loop continues from the bytes already
            // taken. MSG_NOSIGNAL turns a peer that hung up into an error result, where otherwise
            // SIGPIPE could end the test process.
            while (sent < all.size()) {
                const ssize_t n = ::send(c, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::close(c);
        });
    }
    // On Linux, shutdown wakes a thread that still waits in accept, so the join can finish even
    // when no client ever connected.
    ~OneShotServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    int port() const { return port_; }

private:
    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST(UpdateRulesTest, VersionNumbersAndCloseActions) {
    // The digits are read as one number with the dots left out: 1.0.3 gives 103 and 2.10.0 gives
    // 2100. Empty or non-numeric text gives 0.
    const std::pair<std::string, int> numbers[] = {{"1.0.3", 103}, {"2.10.0", 2100}, {"", 0}, {"1.x", 0}};
    for (const auto& [text, n] : numbers) EXPECT_EQ(VersionNumber(text), n) << text;

    struct Case {
        int version;
        const char* force;
        const char* latest;
        UpdateCloseAction action;
        bool latestInstalled;
    };
    // The force value is looked at first: 103 is below 104, so the app must quit. Otherwise a
    // version below the latest may just close the dialog, as 103 does with 100 and 104. A version
    // equal to or above the latest counts as installed, and closing does nothing.
    const Case cases[] = {
        {103, "100", "104", UpdateCloseAction::Close, false},
        {103, "104", "104", UpdateCloseAction::Quit, false},
        {103, "103", "103", UpdateCloseAction::Nothing, true},
        {105, "100", "104", UpdateCloseAction::Nothing, true},
        {103, "junk", "", UpdateCloseAction::Nothing, true},  // unreadable fields force nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " force " + c.force + " latest " + c.latest);
        UpdateNotice n{"t", "d", "u", c.force, c.latest};
        EXPECT_EQ(CloseActionFor(c.version, n), c.action);
        EXPECT_EQ(IsLatest(c.version, n), c.latestInstalled);
    }
}

TEST(UpdateRulesTest, ProgressTextHasTwoDecimals) {
    EXPECT_EQ(Panel_Update::ProgressText(0), "0.00%");
    // The argument is a fraction from 0 to 1, shown as a percentage: 0.1234 becomes 12.34%.
    EXPECT_EQ(Panel_Update::ProgressText(0.1234f), "12.34%");
    EXPECT_EQ(Panel_Update::ProgressText(1), "100.00%");
}

class PanelUpdateTest : public settingstest::SettingsScene {
protected:
    Panel_Update* openUpdate(const ParamList& args = {}) {
        auto* p = static_cast<Panel_Update*>(panels().ShowPanel(PanelName::Panel_Update, args));
        frame();
        return p;
    }
};

TEST_F(PanelUpdateTest, OnlyTheUpdateDialogKeepsItsOwnSizeOverADarkerMask) {
    struct Case {
        PanelName panel;
        float alpha;
        bool sized;
    };
    const Case cases[] = {{PanelName::Panel_Update, 0.85f, false},
                          {PanelName::Panel_Setting, 0.8f, true},
                          {PanelName::Panel_Disconnected, 0.8f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(PanelNameText(c.panel));
        PanelBase* p = panels().ShowPanel(c.panel);
        frame();
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->alpha(), c.alpha);
        EXPECT_EQ(p->setSize(), c.sized);
        // The mask is the panel's one child besides its skin, black at the panel's opacity.
        float maskAlpha = -1;
        // The mask alpha starts at -1, a value that no case expects, so a panel without a mask
        // image fails the comparison below.
        for (std::size_t i = 0; i < p->node().childCount(); ++i)
            if (engine::Node* n = p->node().child(i); n != p->skin())
                if (auto* img = n->getComponent<engine::ui::Image>()) maskAlpha = img->color().a;
        EXPECT_FLOAT_EQ(maskAlpha, c.alpha);
        panels().DestroyPanel(c.panel);
        frame();
    }
}

TEST_F(PanelUpdateTest, CloseButtonQuitsClosesOrStays) {
    engine().settings().set("app.version", "1.0.3");
    struct Case {
        const char* force;
        const char* latest;
        bool quits;
        bool closes;
    };
    // The quitting case goes last: a quit request lasts for the engine's life.
    const Case cases[] = {{"100", "104", false, true}, {"100", "103", false, false}, {"104", "104", true, false}};
    // With version 103, the pair 100/104 closes the dialog, 100/103 leaves it open because nothing
    // newer exists, and 104/104 requests a quit while the dialog stays.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.force) + "/" + c.latest);
        UpdateNotice::Set(UpdateNotice{"新版本", "修复问题", "http://127.0.0.1:1/x", c.force, c.latest});
        int called = 0;
        // The callback is passed as the panel's first argument. It refers to a counter that lives
        // for one round, and the panel is destroyed before that round ends.
        Panel_Update* p = openUpdate({std::function<void()>([&] { ++called; })});
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->txt_title->text(), "新版本");
        EXPECT_EQ(p->txt_des->text(), "修复问题");
        EXPECT_FALSE(p->trs_pro->activeSelf());
        clickNamed(PanelName::Panel_Update, "Btn_Close");
        engine().step(0.6);
        EXPECT_EQ(engine().quitRequested(), c.quits);
        EXPECT_EQ(!panels().isShowPanel(PanelName::Panel_Update), c.closes);
        EXPECT_EQ(called, c.closes ? 1 : 0) << "the callback runs with the close";
        panels().DestroyPanel(PanelName::Panel_Update);
        frame();
    }
}

TEST_F(PanelUpdateTest, DownloadShowsProgressAndInstallsTheFile) {
    const std::string body(200000, 'a');
    OneShotServer server(body);
    const int port = server.port();

    UpdateNotice::Set(UpdateNotice{"t", "d", "http://127.0.0.1:" + std::to_string(port) + "/pkg", "100", "104"});
    Panel_Update* p = openUpdate();
    ASSERT_NE(p, nullptr);
    clickNamed(PanelName::Panel_Update, "Btn_Levelup");
    // Once the download runs, both buttons are hidden and the progress group takes their place, so
    // the player can neither start a second download nor close the dialog.
    EXPECT_FALSE(p->Btn_Levelup->activeSelf());
    EXPECT_FALSE(p->Btn_Close->activeSelf());
    EXPECT_TRUE(p->trs_pro->activeSelf());

    // The loop ends with the first recorded install, or after 500 rounds if none comes, so a stuck
    // download fails the test and does not hang it. Each round waits for network activity, then
    // steps a frame.
    for (int i = 0; i < 500 && host_->installs.empty(); ++i) {
        engine().http().waitForActivity(20);
        frame();
    }
    // Later lines read entry 0, so the test stops here if nothing was installed.
    ASSERT_EQ(host_->installs.size(), 1u);
    const std::string& file = host_->installs[0];
    EXPECT_EQ(file.substr(file.size() - 4), ".apk");
    // Comparing the size with the body that was served shows that the file was complete when it
    // was handed over for installing.
    EXPECT_EQ(std::filesystem::file_size(file), body.size());
    EXPECT_EQ(p->txt_pro->text(), "100.00%");
    EXPECT_FLOAT_EQ(p->img_pro->fillAmount(), 1.f);
    EXPECT_TRUE(logged("下载结束：" + file));
}

TEST_F(PanelUpdateTest, FailedDownloadLeavesTheProgressShown) {
    UpdateNotice::Set(UpdateNotice{"t", "d", "http://127.0.0.1:1/none", "100", "104"});
    Panel_Update* p = openUpdate();
    ASSERT_NE(p, nullptr);
    clickNamed(PanelName::Panel_Update, "Btn_Levelup");
    // No install is expected here, so the loop watches the log for the error message instead,
    // again with a limit on the number of rounds.
    for (int i = 0; i < 200 && !logged("download error"); ++i) {
        engine().http().waitForActivity(20);
        frame();
    }
    EXPECT_TRUE(logged("download error"));
    EXPECT_TRUE(logged("url:http://127.0.0.1:1/none"));
    EXPECT_TRUE(host_->installs.empty());
    // The download reports its end (1) whatever the outcome; the bar stays up and nothing installs.
    EXPECT_TRUE(p->trs_pro->activeSelf());
    EXPECT_FALSE(p->Btn_Close->activeSelf());
    EXPECT_EQ(p->txt_pro->text(), "100.00%");
}

}  // namespace
