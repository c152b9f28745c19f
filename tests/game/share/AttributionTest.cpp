// Binding a new player to the inviter that install attribution names.

#include <gtest/gtest.h>

#include "game/share/Share.h"
#include "tests/game/share/ShareFixture.h"

namespace sharetest {
namespace {

// Stands in for the install service and answers within the call itself, so a test need not wait
// for it. The counter tells whether the game asked at all.
struct FixedAttribution final : InstallAttribution {
    std::string data;
    int asked = 0;
    void requestInstallData(double, Done done) override {
        ++asked;
        done("invite", data);
    }
};

class Attribution : public ShareTest {
protected:
    void answerBind(int effect) { shareAnswer("/en/bind/master", {{"effect", effect}}); }
};

// A bind request needs a userId that is a number. Empty text, an empty id, text that is not JSON
// and the id "abc" must all end quietly without a request.
TEST_F(Attribution, OnlyAnInstallNamingAnInviterBinds) {
    struct Case {
        const char* data;
        int bindRequests;
    };
    for (const Case& c : {Case{"", 0}, Case{R"({"userId":""})", 0}, Case{"not json", 0}, Case{R"({"userId":"abc"})", 0},
                          Case{R"({"userId":"77"})", 1}}) {
        // The server's count runs on through the cases, so the difference is checked.
        const std::size_t before = server().count("/en/bind/master");
        answerBind(1);
        Share::getInstallFinish("invite", c.data);
        settle();
        EXPECT_EQ(server().count("/en/bind/master") - before, static_cast<std::size_t>(c.bindRequests)) << c.data;
    }
    auto body = json::parse(seenLast("/en/bind/master").body);
    // The id arrives as the text "77" and leaves as a number.
    EXPECT_EQ(body["master_id"], 77);
    EXPECT_EQ(body["user_id"], 42);
}

TEST_F(Attribution, TheMasterIsKeptOnlyWhenTheServerBoundIt) {
    for (int effect : {0, 1}) {
        // Clears the master, so that a value left by an earlier pass cannot pass for this one's
        // result.
        ShareDataManager::setMasterId(0);
        answerBind(effect);
        std::optional<bool> got;
        ShareManager::bindMaster("77", [&](bool ok) { got = ok; });
        ASSERT_TRUE(run([&] { return got.has_value(); }));
        settle();
        // An effect of 0 is a proper answer that refuses the bind: the callback reports false and
        // the master stays 0.
        EXPECT_EQ(*got, effect == 1);
        EXPECT_EQ(ShareDataManager::getMasterId(), effect == 1 ? 77 : 0);
    }
    EXPECT_GE(server().count("/en/disciple/list"), 2u) << "the apprentices' data are asked again either way";
}

// The first login finds no master, asks the attribution and binds to 77. That stored master is
// what keeps the second login from asking again.
TEST_F(Attribution, ALoginAsksTheAttributionOnlyWithoutAMaster) {
    auto sdk = std::make_shared<FixedAttribution>();
    sdk->data = R"({"userId":"77"})";
    InstallAttribution::set(sdk);
    answerBind(1);
    OnShareLogin(1);
    settle();
    EXPECT_EQ(sdk->asked, 1);
    EXPECT_EQ(ShareDataManager::getMasterId(), 77);
    OnShareLogin(0);
    settle();
    EXPECT_EQ(sdk->asked, 1) << "a player with a master is not attributed again";
    EXPECT_EQ(server().count("/en/get/contribution"), 2u) << "each login runs the start-up sequence";
}

// Reports depend on activation: the contribution sent before it is dropped, not kept for later.
// The second activation() sends nothing either, and its null callback must be accepted.
TEST_F(Attribution, TheEarlierInterfaceActivatesOnceAndThenReports) {
    auto sdk = std::make_shared<FixedAttribution>();
    InstallAttribution::set(sdk);
    shareAnswer("/en/set/contribution", {{"effect", 1}});
    ShareDataManager::setMasterId(7);
    ShareManager::init("101", "42", "", "com.shoplink.game", false);
    EXPECT_EQ(sdk->asked, 0) << "a stored master needs no attribution";
    ShareManager::addContribute("15", nullptr);  // not active yet: nothing
    std::optional<bool> activated;
    ShareManager::activation([&](bool ok) { activated = ok; });
    ASSERT_TRUE(run([&] { return activated.has_value(); }));
    EXPECT_TRUE(*activated);
    ShareManager::activation(nullptr);  // once
    ShareManager::addContribute("15", nullptr);
    settle();
    auto sent = reports();
    // Of the four calls two leave a report: the activation with status 2 and value 0, then the
    // contribution with status 0 and value 15.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["status"], 2);
    EXPECT_EQ(sent[0]["contribution_val"], 0);
    EXPECT_EQ(sent[1]["status"], 0);
    EXPECT_EQ(sent[1]["contribution_val"], 15);
    EXPECT_EQ(sent[1]["master_id"], 7);
    EXPECT_EQ(seenLast("/en/set/contribution").header("Pkg-Name"), "com.shoplink.game");
}

}  // namespace
}  // namespace sharetest
