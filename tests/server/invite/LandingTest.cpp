// The landing pages and the install-attribution stand-in: the inviter on the page with every
// user-made text escaped, and a fresh install matched to the newest recent visit of its address.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/server/invite/InviteFixture.h"

namespace invtest {
namespace {

struct Landing : ::testing::Test {
    InviteRig rig;
    httplib::Client web{"127.0.0.1", rig.port};

    std::string page(const std::string& query, const char* path = "/marketoria/") {
        auto r = web.Get((path + query).c_str());
        if (!r || r->status != 200) throw std::runtime_error("no landing page");
        return r->body;
    }
    Json install() {
        auto r = web.Post("/attribution/install", "{}", "application/json");
        if (!r || r->status != 200) throw std::runtime_error("no attribution answer");
        return Json::parse(r->body);
    }
    void name(int user, const std::string& n, const std::string& avatar) {
        rig.store->write([&](st::Queries& q) { q.bindOpenId(user, {"o" + std::to_string(user), "", n, avatar}, kStart); });
    }
};

TEST_F(Landing, ThePageNamesTheInviterAndEscapesWhatUsersWrote) {
    Player a(rig.port, "a");
    name(a.id(), "<script>alert(1)</script>&\"小明\"", "javascript:alert(2)");
    const std::string html = page("?userId=" + std::to_string(a.id()));
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;&amp;&quot;小明&quot;"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("javascript:"), std::string::npos);
    EXPECT_NE(html.find("立即下载"), std::string::npos);

    Player b(rig.port, "b");
    name(b.id(), "阿花", "https://cdn.example/a.png?x=\"><b>");
    const std::string second = page("?userId=" + std::to_string(b.id()), "/ferrowick/");
    EXPECT_NE(second.find("src=\"https://cdn.example/a.png?x=&quot;&gt;&lt;b&gt;\""), std::string::npos);
    EXPECT_NE(second.find("阿花"), std::string::npos);
}

TEST_F(Landing, AnInstallIsMatchedToTheNewestRecentVisit) {
    Player a(rig.port, "a"), b(rig.port, "b");
    EXPECT_EQ(install()["channel"], "organic") << "no visit yet";
    page("?userId=" + std::to_string(a.id()));
    rig.clock.advance(10);
    page("?userId=" + std::to_string(b.id()));
    Json got = install();
    EXPECT_EQ(got["channel"], "invite");
    EXPECT_EQ(Json::parse(got["custom_data"].get<std::string>()), (Json{{"userId", std::to_string(b.id())}}));
    rig.clock.advance(3601);
    EXPECT_EQ(install()["custom_data"], "") << "past the window nothing matches";
}

TEST_F(Landing, PagesOfNoUserRecordNothing) {
    for (const char* q : {"", "?userId=", "?userId=abc", "?userId=999999", "?userId=-4", "?userId=1%27%20OR%201=1"}) {
        const std::string html = page(q);
        EXPECT_NE(html.find("你的好友"), std::string::npos) << q;
    }
    EXPECT_EQ(install()["channel"], "organic");
}

}  // namespace
}  // namespace invtest

namespace invtest {
namespace {

// A real browser draws the page: headless Chromium writes a picture under the build tree.
TEST_F(Landing, APictureOfThePageInABrowser) {
    if (std::system("command -v chromium > /dev/null 2>&1") != 0) GTEST_SKIP() << "chromium not installed";
    Player a(rig.port, "a");
    name(a.id(), "小明", "");
    std::filesystem::create_directories("screenshots");
    const std::string out = std::filesystem::absolute("screenshots/landing_page.png").string();
    std::filesystem::remove(out);
    TempDir profile;
    const std::string cmd = "chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run "
                            "--user-data-dir='" + profile.path.string() + "' --window-size=540,960 --screenshot='" + out +
                            "' 'http://127.0.0.1:" + std::to_string(rig.port) + "/marketoria/?userId=" +
                            std::to_string(a.id()) + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(std::filesystem::exists(out));
    EXPECT_GT(std::filesystem::file_size(out), 5000u);
}

}  // namespace
}  // namespace invtest
