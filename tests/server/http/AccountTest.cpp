// Accounts over the wire: a device's first login creates the user, later ones find it; a bind
// attaches the open id or hands over the account that owns it; every user-scoped request must
// carry a live session of the user it names.

#include <gtest/gtest.h>

#include "tests/server/ServerTestKit.h"

namespace {

using namespace srvtest;

// Each test runs against its own rig. The helpers return the answer unchecked, so one helper
// serves both the requests that must succeed and those that must be refused.
class AccountTest : public ::testing::Test {
protected:
    ServerRig rig;
    // Reads rig.port while it is being built, so rig has to stay declared above it: members are
    // initialised in the order of their declaration.
    WireClient client{rig.port};

    // A bind goes to the same path as a login; what sets it apart is the open id in the body and
    // the session token sent with it. Of the session s only the token is used, so a test can pair
    // one user's token with another user's id through userId.
    Answer bind(const WireClient::Session& s, const std::string& openid, const std::string& device,
                int userId = 0) {
        protocol::CommLoginRequest r;
        r.user_id = userId;  // the game's bind leaves it at 0
        r.app_id = static_cast<int>(kTestApp);
        r.platform = 1;
        r.token = "wechat-access-token";
        r.openid = openid;
        r.device_id = device;
        r.country = "cn";
        return client.post(path(wire::kLogin), r, s.token);
    }

    // Serves as the probe for a session: code 0 means the server accepts this token for this user
    // id. The two are separate parameters so that a test can send a pair that does not belong
    // together.
    Answer saveData(int userId, const std::string& token, const std::string& value = "v") {
        protocol::UserDataSaveRequest r;
        r.user_id = userId;
        r.app_id = static_cast<int>(kTestApp);
        auto& e = r.data.emplace_back();
        e.data_k = "k";
        e.data_v = value;
        return client.post(path(wire::kSaveUserData), r, token);
    }
};

// The rig's clock stands at kStart until the test advances it, which is why the times can be
// compared exactly. One request record is reused throughout, and each step changes just the
// members it is about.
TEST_F(AccountTest, FirstLoginOfADeviceCreatesTheUserAndLaterLoginsFindIt) {
    protocol::CommLoginRequest r;
    r.app_id = static_cast<int>(kTestApp);
    r.device_id = "phone-1";
    r.app_version = "100";
    r.country = "cn";
    // Sent without a token: a login is what hands out the session that later requests carry.
    Answer first = client.post(path(wire::kLogin), r);
    ASSERT_EQ(first.code(), 0) << first.msg();
    EXPECT_EQ(first.msg(), "success");
    const Json& rec = first.data();
    EXPECT_GT(rec.at("ID").get<int>(), 0);
    EXPECT_EQ(rec.at("is_register"), 1);
    EXPECT_EQ(rec.at("is_black"), 1);
    EXPECT_EQ(rec.at("device_id"), "phone-1");
    EXPECT_EQ(rec.at("app_id"), kTestApp);
    EXPECT_EQ(rec.at("created_at"), kStart);
    EXPECT_EQ(rec.at("session_token").get<std::string>().size(), 64u);
    // The record's members in the client's order, the session token last.
    auto ordered = nlohmann::ordered_json::parse(first.plain);
    // The views point into the keys held by ordered, so ordered must outlive both lists and stay
    // unchanged. It is an ordered_json because nlohmann's default json type sorts its members and
    // would hide the order on the wire.
    std::vector<std::string_view> wrapperKeys, keys;
    for (auto it = ordered.begin(); it != ordered.end(); ++it) wrapperKeys.push_back(it.key());
    EXPECT_EQ(wrapperKeys, (std::vector<std::string_view>{"msg", "code", "data"}));
    for (auto it = ordered["data"].begin(); it != ordered["data"].end(); ++it) keys.push_back(it.key());
    // The expected names come from the record type and not from a list written here, so a member
    // added to CommLoginResponse is expected in the answer as well, and the session token must
    // still come last.
    EXPECT_EQ(keys, protocol::memberNames<protocol::CommLoginResponse>());
    EXPECT_EQ(keys.back(), wire::kSessionTokenMember);

    // Without this step login_at would equal created_at, and the check for kStart + 60 could not
    // show that the second login was recorded.
    rig.clock.advance(60);
    Answer again = client.post(path(wire::kLogin), r);
    ASSERT_EQ(again.code(), 0);
    EXPECT_EQ(again.data().at("ID"), rec.at("ID"));
    EXPECT_EQ(again.data().at("is_register"), 0);
    EXPECT_EQ(again.data().at("login_at"), kStart + 60);
    // A login that finds the user still opens a session of its own; it does not return the earlier
    // token.
    EXPECT_NE(again.data().at("session_token"), rec.at("session_token"));

    r.device_id = "phone-2";
    Answer other = client.post(path(wire::kLogin), r);
    EXPECT_NE(other.data().at("ID"), rec.at("ID"));

    // The same device of the release app is another account.
    WireClient release(rig.port, kReleaseApp, kReleaseKey);
    // The body's app id has to change together with the client's, because a body that disagrees
    // with the header is refused. The device goes back to phone-1, so the app is the one thing
    // that differs from the first login.
    r.app_id = static_cast<int>(kReleaseApp);
    r.device_id = "phone-1";
    Answer rel = release.post(path(wire::kLogin), r);
    ASSERT_EQ(rel.code(), 0) << rel.msg();
    EXPECT_NE(rel.data().at("ID"), rec.at("ID"));
}

// The gift is 123 hundredths of kYuan and must read back as 1.23. The second login is needed
// because the first one's record was made before the money arrived.
TEST_F(AccountTest, TheLoginRecordCarriesTheWalletBalance) {
    auto s = client.login("phone-rich");
    ASSERT_TRUE(rig.services->wallet.apply(s.id, 123 * kYuan / 100, "test", "gift").ok());
    auto again = client.login("phone-rich");
    EXPECT_DOUBLE_EQ(again.record.at("money").get<double>(), 1.23);
}

// Account a is bound first and then given money, so the record that device b receives can be
// recognised by both its id and its balance. The new session is then tried on both accounts, and
// finally phone-b logs in again.
TEST_F(AccountTest, BindAttachesTheOpenIdAndAnOpenIdOwnedElsewhereHandsOverThatAccount) {
    auto a = client.login("phone-a");
    Answer bound = bind(a, "wx-open-1", "phone-a");
    ASSERT_EQ(bound.code(), 0) << bound.msg();
    EXPECT_EQ(bound.data().at("ID"), a.id);
    EXPECT_EQ(bound.data().at("openid"), "wx-open-1");
    EXPECT_EQ(bound.data().at("thirdparty_token"), "") << "the WeChat token must not be kept or echoed";

    // Another device's account binds the same WeChat account: it gets account a.
    ASSERT_TRUE(rig.services->wallet.apply(a.id, 5 * kYuan, "test", "a-money").ok());
    // This login creates an account of its own for phone-b, so the bind below has to switch from
    // one existing account to another.
    auto b = client.login("phone-b");
    Answer takeover = bind(b, "wx-open-1", "phone-b");
    ASSERT_EQ(takeover.code(), 0) << takeover.msg();
    EXPECT_EQ(takeover.data().at("ID"), a.id);
    EXPECT_DOUBLE_EQ(takeover.data().at("money").get<double>(), 5.0);
    std::string tokenForA = takeover.data().at("session_token");
    EXPECT_EQ(saveData(a.id, tokenForA).code(), 0) << "the handed-over session is not account a's";
    // The takeover was requested with b's session, yet the token it returns speaks for a alone. A
    // save that names b with it must fail.
    EXPECT_NE(saveData(b.id, tokenForA).code(), 0);

    // The device now plays account a: its next start does not undo the bind.
    auto later = client.login("phone-b");
    EXPECT_EQ(later.id, a.id);
    EXPECT_EQ(later.record.at("is_register"), 0);
}

TEST_F(AccountTest, BindRefusalsNameTheirReason) {
    auto a = client.login("phone-a");
    // The Conflict case below depends on this: account a must already own wx-1 when it asks for
    // wx-2.
    ASSERT_EQ(bind(a, "wx-1", "phone-a").code(), 0);
    struct Case {
        const char* name;
        std::string token;
        std::string openid;
        int userId;
        svc::Code code;
    };
    auto b = client.login("phone-b");
    // No bind has claimed wx-3, so the two cases that use it are refused for their session and not
    // for the open id.
    const std::vector<Case> cases{
        {"another open id for a bound account", a.token, "wx-2", 0, svc::Code::Conflict},
        {"no session", "", "wx-3", 0, svc::Code::Unauthorized},
        {"a session of another user than user_id", b.token, "wx-3", a.id, svc::Code::Unauthorized},
        {"empty open id", a.token, "", 0, svc::Code::BadRequest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same user id goes into the session and into the body, but bind reads the session's
        // token alone. The third case therefore sends b's token with a's id.
        Answer ans = bind({c.userId, c.token, {}}, c.openid, "phone-a", c.userId);
        EXPECT_EQ(ans.code(), static_cast<int>(c.code)) << ans.msg();
        EXPECT_FALSE(ans.msg().empty());
        // A refusal has the usual members of an answer, with a message and a null in place of the
        // record.
        EXPECT_TRUE(ans.data().is_null());
    }
}

TEST_F(AccountTest, AUserScopedRequestNeedsALiveSessionOfTheUserItNames) {
    auto a = client.login("phone-a");
    auto b = client.login("phone-b");
    WireClient release(rig.port, kReleaseApp, kReleaseKey);
    struct Case {
        const char* name;
        int userId;
        std::string token;
        // A fragment of the expected message. The code is Unauthorized in every case, so the
        // message is what shows which check refused the request.
        const char* says;
    };
    // The unknown token has the 64 characters of a real one, so its length cannot be the reason
    // for the refusal. User 0 is refused here even with a live token, although a bind accepts it.
    const std::vector<Case> cases{
        {"no token", a.id, "", "Session-Token"},
        {"unknown token", a.id, std::string(64, 'f'), "log in again"},
        {"another user's token", a.id, b.token, "is not the user of this session"},
        {"user 0", 0, a.token, "is not the user of this session"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer ans = saveData(c.userId, c.token);
        EXPECT_EQ(ans.code(), static_cast<int>(svc::Code::Unauthorized));
        EXPECT_NE(ans.msg().find(c.says), std::string::npos) << ans.msg();
    }
    // The control: the same save with the right pair succeeds. It runs before the clock moves,
    // while the session is still live.
    EXPECT_EQ(saveData(a.id, a.token).code(), 0);

    // A token of the test app does not open the release app's door.
    protocol::UserDataSaveRequest r;
    r.user_id = a.id;
    r.app_id = static_cast<int>(kReleaseApp);
    // Header and body both name the release app, so they agree and the token is what gets refused.
    // A mismatch between them would answer BadRequest instead.
    EXPECT_EQ(release.post(path(wire::kSaveUserData), r, a.token).code(), static_cast<int>(svc::Code::Unauthorized));

    // Sessions lapse.
    rig.clock.advance(rig.services->options().sessionTtlSeconds);
    // The clock has moved by exactly sessionTtlSeconds since the login, so a session is already
    // dead at its limit, not one second later.
    EXPECT_EQ(saveData(a.id, a.token).code(), static_cast<int>(svc::Code::Unauthorized));
}

TEST_F(AccountTest, AUsersOldSessionsAreDroppedAndItsNewestKept) {
    const int keep = rig.services->options().sessionsPerUser;
    auto first = client.login("phone-busy");
    WireClient::Session last;
    // One second between logins gives the sessions different ages, so oldest and newest are well
    // defined. If keep were 5, this would make 20 sessions besides the first.
    for (int i = 0; i < 4 * keep; ++i) {
        rig.clock.advance(1);
        last = client.login("phone-busy");
    }
    std::int64_t held = rig.store->read([&](st::Queries& q) { return q.sessionCount(first.id); });
    // A range and not an exact count: with keep at 5 and 21 logins made, between 5 and 11 rows may
    // remain. The store may thus hold more than keep for a while, but the number must not grow
    // with the logins.
    EXPECT_LE(held, 2 * keep + 1);
    EXPECT_GE(held, keep);
    EXPECT_NE(saveData(first.id, first.token).code(), 0) << "the oldest session still works";
    EXPECT_EQ(saveData(last.id, last.token).code(), 0);
}

// The client sends the test app in its header while the body names the release app. The request
// deciphers and parses, so the sender gets a readable reason that names the member.
TEST_F(AccountTest, ABodyWhoseAppIdIsNotTheHeadersIsRefused) {
    protocol::CommLoginRequest r;
    r.app_id = static_cast<int>(kReleaseApp);
    r.device_id = "phone-x";
    Answer a = client.post(path(wire::kLogin), r);
    EXPECT_EQ(a.code(), static_cast<int>(svc::Code::BadRequest));
    EXPECT_NE(a.msg().find("app_id"), std::string::npos);
}

TEST_F(AccountTest, AMemberOfTheWrongKindIsRefusedByName) {
    // Sent as raw text, because the typed request could not hold a number in device_id.
    Answer a = client.postText(path(wire::kLogin), R"({"app_id": 101, "platform": 0, "device_id": 42})");
    EXPECT_EQ(a.code(), static_cast<int>(svc::Code::BadRequest));
    EXPECT_NE(a.msg().find("device_id"), std::string::npos) << a.msg();
    // Here device_id has the right kind and platform is 2, so a body can have the right kinds
    // throughout and still be refused for a value.
    Answer p = client.postText(path(wire::kLogin), R"({"app_id": 101, "platform": 2, "device_id": "d"})");
    EXPECT_EQ(p.code(), static_cast<int>(svc::Code::BadRequest));
}

}  // namespace
