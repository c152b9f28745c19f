// The channel gate, the version code and the test group.

#include "game/services/ads/ChannelMa.h"

#include <gtest/gtest.h>

#include "game/data/LocalStore.h"
#include "game/framework/util/Singletons.h"
#include "game/net/CommHttpDataManager.h"
#include "tests/support/EngineFixture.h"

namespace {

// The engine starts before the singletons are dropped and stops after they are dropped again, so
// no instance or cached configuration passes from one test to the next.
class ChannelMaTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Singletons::resetAll();
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
    }
    // The parse result is dereferenced unchecked, so a case must pass JSON that parses.
    void storeConfig(const char* json) { CommHttpDataManager::Instance().saveCommConfig(*protocol::parse<CommConfigBean>(json)); }
};

// The digits are joined, not weighted: "1.0.12" gives 1012 and "2.10.0" gives 2100. A part that is
// not a number, or an empty version, gives 0.
TEST_F(ChannelMaTest, VersionCodeIsTheVersionWithoutItsDots) {
    struct Case {
        const char* version;
        int code;
    } cases[] = {{"1.0.3", 103}, {"1.0.12", 1012}, {"2.10.0", 2100}, {"1.x.0", 0}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        engine().settings().set("app.version", c.version);
        EXPECT_EQ(ChannelMa::Instance().getVersionCode(), c.code);
    }
}

TEST_F(ChannelMaTest, AdsHiddenOnlyForAListedVersionOfThisChannel) {
    engine().settings().set("app.version", "1.0.12");
    engine().settings().set("channel", "KUAISHOU");
    struct Case {
        const char* name;
        const char* config;  // null: nothing stored
        bool showAd;
    } cases[] = {
        {"no configuration", nullptr, true},
        {"no channels list", R"({"user_type":0})", true},
        {"this channel and version", R"({"channels":[{"channel":"KUAISHOU","version":[1011,1012]}]})", false},
        {"other versions only", R"({"channels":[{"channel":"KUAISHOU","version":[1011]}]})", true},
        {"other channel only", R"({"channels":[{"channel":"toutiao","version":[1012]}]})", true},
        {"first matching entry decides", R"({"channels":[{"channel":"KUAISHOU","version":[]},{"channel":"KUAISHOU","version":[1012]}]})", true},
    };
    // Configurations pile up in one store, so the case with nothing stored has to come first; a
    // later null would still see its predecessor's configuration. In the last case the empty list
    // of the first KUAISHOU entry wins, although the second entry names 1012.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.config) storeConfig(c.config);
        EXPECT_EQ(ChannelMa::Instance().isShowAd(), c.showAd);
    }
}

TEST_F(ChannelMaTest, TestGroupFromTheConfigurationElseTheUserIdsParity) {
    struct Case {
        int userType;
        int userId;  // 0: no stored login
        const char* group;
    } cases[] = {{1, 7, "A"}, {2, 8, "B"}, {0, 7, "B"}, {0, 8, "A"}, {0, 0, "A"}, {3, 9, "B"}};
    // Types 1 and 2 fix the group whatever the user id is. Other types, 3 included, fall back on
    // parity: 7 is odd and gives B, 8 is even and gives A, and no login counts as 0 and gives A.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.userType) + "/" + std::to_string(c.userId));
        CommConfigBean bean;
        bean.user_type = c.userType;
        CommHttpDataManager::Instance().saveCommConfig(bean);
        CommLoginResponse login;
        login.ID = c.userId;
        // Without the delete, the case with id 0 would still find the login the case before it
        // stored.
        if (c.userId) CommHttpDataManager::Instance().saveUserInfo(login);
        else (void)LocalStore::deleteKey(CommHttpDataManager::kUserInfo);
        EXPECT_EQ(ChannelMa::Instance().getTestType(), c.group);
    }
}

}  // namespace
