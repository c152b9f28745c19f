// The per-user stores over the wire: user data (last write wins), the expiring cache (hour 0
// lapses at the players' midnight, hour N after N hours: the clock is the test's), the user
// record's updates and resets, and the server's time.

#include <gtest/gtest.h>

#include "protocol/TimeRecords.h"
#include "tests/server/ServerTestKit.h"

namespace {

using namespace srvtest;

// The members build on one another in order: the rig opens a port, the client connects to it, and
// me is that client's session. The helpers act for me with its token; tests about other sessions
// build their own requests.
class PlayerDataTest : public ::testing::Test {
protected:
    ServerRig rig;
    WireClient client{rig.port};
    // Logs in while the fixture is being built, so the session dates from the rig's starting time.
    // A test that moves the clock uses up this session's lifetime.
    WireClient::Session me = client.login("phone-1");

    // Sends all entries in one request, so the answer's effect counts them together.
    Answer save(std::vector<std::pair<std::string, std::string>> entries) {
        protocol::UserDataSaveRequest r;
        r.user_id = me.id;
        r.app_id = static_cast<int>(kTestApp);
        for (auto& [k, v] : entries) {
            auto& e = r.data.emplace_back();
            e.data_k = k;
            e.data_v = v;
        }
        return client.post(path(wire::kSaveUserData), r, me.token);
    }
    // Returns the whole answer, because a test may need to tell a null data from a list.
    Answer load(std::vector<std::string> keys) {
        protocol::UserDataGetRequest r;
        r.user_id = me.id;
        r.app_id = static_cast<int>(kTestApp);
        r.key = std::move(keys);
        return client.post(path(wire::kGetUserData), r, me.token);
    }
    // One entry per request: table and hour belong to the request as a whole, so entries with
    // different lifetimes need separate saves.
    Answer saveCache(const std::string& table, int hour, const std::string& key, const std::string& value) {
        protocol::UserCacheSaveRequest r;
        r.user_id = me.id;
        r.app_id = static_cast<int>(kTestApp);
        r.table_name = table;
        r.hour = hour;
        auto& e = r.data.emplace_back();
        e.data_k = key;
        e.data_v = value;
        return client.post(path(wire::kSaveUserCache), r, me.token);
    }
    // The live entries of a table, key -> value.
    std::map<std::string, std::string> cache(const std::string& table = std::string(wire::kCacheTable)) {
        protocol::UserCacheGetRequest r;
        r.user_id = me.id;
        r.app_id = static_cast<int>(kTestApp);
        r.table_name = table;
        Answer a = client.post(path(wire::kGetUserCache), r, me.token);
        // EXPECT and not ASSERT, because GoogleTest's fatal checks cannot be used in a function
        // that returns a value.
        EXPECT_EQ(a.code(), 0) << a.msg();
        std::map<std::string, std::string> out;
        // A null runs through this loop zero times, so it gives an empty map, just as an empty
        // list does.
        for (const Json& e : a.data().at("data")) out[e.at("data_k")] = e.at("data_v");
        return out;
    }
};

TEST_F(PlayerDataTest, TheLastWriteWinsAndOnlyStoredKeysComeBack) {
    Answer saved = save({{"user_info", "{\"level\":1}"}, {"LotteryData", "{}"}});
    ASSERT_EQ(saved.code(), 0) << saved.msg();
    EXPECT_EQ(saved.data().at("effect"), 2);
    // Writes one of the two keys again. The load below must show the new value for it and leave
    // the other key alone.
    ASSERT_EQ(save({{"user_info", "{\"level\":2}"}}).code(), 0);

    // The missing key is asked for between two stored ones. The answer leaves it out and keeps the
    // order of the rest; sorted by key, LotteryData would come first.
    Answer a = load({"user_info", "missing", "LotteryData"});
    ASSERT_EQ(a.code(), 0);
    EXPECT_EQ(a.data().at("user_id"), me.id);
    const Json& data = a.data().at("data");
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].at("data_k"), "user_info");
    EXPECT_EQ(data[0].at("data_v"), "{\"level\":2}");
    EXPECT_EQ(data[1].at("data_k"), "LotteryData");

    // Nothing stored: data is null, which the client reads as "no value".
    EXPECT_TRUE(load({"missing"}).data().at("data").is_null());
}

// A load reads the values in the same go as the session: none may reach a caller the session
// does not vouch for, though the named user's values were read all the same.
TEST_F(PlayerDataTest, ALoadAnswersOnlyALiveSessionOfTheUserItNames) {
    // Something must be stored first, or an answer with null data would not show that the value
    // was withheld.
    ASSERT_EQ(save({{"user_info", "mine"}}).code(), 0);
    auto other = client.login("phone-2");
    // Names me as the user in every call and varies the token alone. The load helper will not do
    // here, as it sends my own token.
    auto loadAs = [&](const std::string& token) {
        protocol::UserDataGetRequest r;
        r.user_id = me.id;
        r.app_id = static_cast<int>(kTestApp);
        r.key = {"user_info"};
        return client.post(path(wire::kGetUserData), r, token);
    };
    struct Case {
        const char* name;
        std::string token;
        const char* says;
    };
    const std::vector<Case> cases{
        {"another user's token", other.token, "is not the user of this session"},
        {"unknown token", std::string(64, 'f'), "log in again"},
        {"no token", "", "Session-Token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer a = loadAs(c.token);
        EXPECT_EQ(a.code(), static_cast<int>(svc::Code::Unauthorized)) << a.msg();
        EXPECT_NE(a.msg().find(c.says), std::string::npos) << a.msg();
        // The check that matters most here: besides the code and the message, the answer must not
        // carry the stored value.
        EXPECT_TRUE(a.data().is_null());
    }
    // The control: with the right token the same request returns the value, so the refusals above
    // were due to the token.
    EXPECT_EQ(loadAs(me.token).data().at("data")[0].at("data_v"), "mine");
    rig.clock.advance(rig.services->options().sessionTtlSeconds);
    Answer lapsed = loadAs(me.token);
    EXPECT_EQ(lapsed.code(), static_cast<int>(svc::Code::Unauthorized));
    // The value is still stored and the token once belonged to this user, but a lapsed session
    // gets nothing.
    EXPECT_TRUE(lapsed.data().is_null());
}

TEST_F(PlayerDataTest, HostileValuesCrossTheWireByteForByte) {
    // SQL text, a NUL inside a value, multi-byte UTF-8 and a full megabyte. The NUL case passes
    // its length of 3, because a plain literal would end at the NUL.
    const std::vector<std::string> values{
        "x'); DROP TABLE user_data; --",
        std::string("a\0b", 3),
        "\xF0\x9F\x92\xB0 \xE7\xBA\xA2\xE5\x8C\x85",
        std::string(1u << 20, 'm'),
    };
    for (const std::string& v : values) {
        SCOPED_TRACE(v.size());
        ASSERT_EQ(save({{"k", v}}).code(), 0);
        Answer a = load({"k"});
        ASSERT_EQ(a.code(), 0);
        // Compared inside EXPECT_TRUE so that a failure does not print a megabyte; the trace above
        // gives the size for the same reason.
        EXPECT_TRUE(a.data().at("data")[0].at("data_v").get<std::string>() == v);
    }
    // A key the store cannot keep as text is refused with a reason; the body was fine.
    Answer nul = save({{std::string("k\0", 2), "v"}});
    // A NUL is fine in a value, as the loop has shown, but not in a key. The body itself
    // deciphered and parsed, so the answer may say what is wrong.
    EXPECT_EQ(nul.code(), static_cast<int>(svc::Code::BadRequest));
    EXPECT_NE(nul.msg().find("NUL"), std::string::npos);
}

TEST_F(PlayerDataTest, HourZeroLapsesAtThePlayersMidnightAndHourNAfterNHours) {
    // 23:00 in UTC+8 on 2024-03-07.
    rig.clock.set(1709823600);
    // Saved at 23:00, so hour 0 leaves this entry one hour, until midnight in UTC+8. The two_hours
    // entry lives until 01:00, which shows that the two rules are independent.
    ASSERT_EQ(saveCache(std::string(wire::kCacheTable), 0, "zero_cache_key", "{\"dayRvCount\":3}").code(), 0);
    ASSERT_EQ(saveCache(std::string(wire::kCacheTable), 2, "two_hours", "x").code(), 0);
    ASSERT_EQ(saveCache("other_table", 0, "zero_cache_key", "elsewhere").code(), 0);
    auto now = cache();
    // Two and not three: the entry saved in other_table under the same key neither shows up here
    // nor replaces this one.
    EXPECT_EQ(now.size(), 2u);
    EXPECT_EQ(now["zero_cache_key"], "{\"dayRvCount\":3}");
    EXPECT_EQ(cache("other_table")["zero_cache_key"], "elsewhere");

    rig.clock.advance(3599);  // 23:59:59
    EXPECT_EQ(cache().count("zero_cache_key"), 1u);
    rig.clock.advance(1);  // midnight
    // Gone at midnight itself; the last second in which it lives is 23:59:59.
    EXPECT_EQ(cache().count("zero_cache_key"), 0u);
    EXPECT_EQ(cache().count("two_hours"), 1u);
    // Now 3599 + 1 + 3599 = 7199 seconds have passed since the save, one short of two hours. The
    // next second makes it 7200 and the entry lapses.
    rig.clock.advance(3599);
    EXPECT_EQ(cache().count("two_hours"), 1u);
    rig.clock.advance(1);
    EXPECT_TRUE(cache().empty());

    // A saved-again entry lives from its new save.
    ASSERT_EQ(saveCache(std::string(wire::kCacheTable), 0, "zero_cache_key", "{\"dayRvCount\":0}").code(), 0);
    // It is now 01:00 and the old entry has lapsed. The same key can be saved again and counts
    // from this save, not from the first one.
    EXPECT_EQ(cache()["zero_cache_key"], "{\"dayRvCount\":0}");
}

TEST_F(PlayerDataTest, TheLegacyClientsExpiringSaveReachesTheMainClientsTable) {
    // The legacy client names itself app 2 in its header, enciphers with the main key, and its
    // body has no table_name member.
    WireClient legacy(rig.port, 2, kTestKey);
    // Written as plain JSON so that table_name is truly absent. The header says app 2 while the
    // body names the test app; for this client that is accepted and not refused as a mismatch.
    Json body{{"user_id", me.id}, {"app_id", kTestApp}, {"hour", 0},
              {"data", Json::array({Json{{"data_k", "withdrawisoknumber"}, {"data_v", "[]"}}})}};
    Answer a = legacy.postText(path(wire::kSaveUserCache), body.dump(), me.token);
    ASSERT_EQ(a.code(), 0) << a.msg();
    EXPECT_EQ(a.data().at("effect"), 1);
    // Read through the main client from the default table, which is where a save without a table
    // name has to land.
    EXPECT_EQ(cache()["withdrawisoknumber"], "[]");
}

TEST_F(PlayerDataTest, ABadHourIsRefused) {
    // One value below the range and one far above it: 1 << 30 is 1073741824 hours, more than a
    // hundred thousand years.
    for (int hour : {-1, 1 << 30}) {
        Answer a = saveCache(std::string(wire::kCacheTable), hour, "k", "v");
        EXPECT_EQ(a.code(), static_cast<int>(svc::Code::BadRequest)) << hour;
        EXPECT_NE(a.msg().find("hour"), std::string::npos);
    }
}

// A member left at its default means no change. The second update sets did alone, and the values
// of the first must survive it.
TEST_F(PlayerDataTest, UpdatesKeepWhatTheyLeaveAtItsDefaultAndNeverSetTheBalance) {
    protocol::UpdateUserRequest info;  // what the loading scene sends after an ad check
    info.user_id = me.id;
    info.app_id = static_cast<int>(kTestApp);
    info.app_version = "101";
    info.rv_count = 7;
    info.af_keyevent = "DONE";
    info.android_id = "android-1";
    info.money = *Decimal::parse("999.99");  // a client's figure: not the balance
    Answer a = client.post(path(wire::kUpdateUserInfo), info, me.token);
    ASSERT_EQ(a.code(), 0) << a.msg();

    protocol::UpdateUserRequest device;  // the device report: only did set
    device.user_id = me.id;
    device.app_id = static_cast<int>(kTestApp);
    device.did = "udd-1";
    ASSERT_EQ(client.post(path(wire::kUpdateUserInfo), device, me.token).code(), 0);

    // Looks at the stored account directly, which shows the user's members and the wallet side by
    // side.
    auto shown = rig.services->accounts.show(me.id);
    ASSERT_TRUE(shown.ok());
    EXPECT_EQ(shown.value.user.rvCount, 7);
    EXPECT_EQ(shown.value.user.appVersion, "101");
    EXPECT_EQ(shown.value.user.afKeyevent, "DONE");
    EXPECT_EQ(shown.value.user.androidId, "android-1");
    EXPECT_EQ(shown.value.user.did, "udd-1");
    // Still 0 although the first update sent 999.99: the update was accepted, but its money did
    // not reach the wallet.
    EXPECT_EQ(shown.value.wallet.balance, 0);
    EXPECT_EQ(client.login("phone-1").record.at("rv_count"), 7);
}

TEST_F(PlayerDataTest, ResetClearsTheListedMembersTheMoneyThroughTheLedger) {
    // Money comes in through the wallet while coins are set by an ordinary update. The reset has
    // to clear both, but only the money leaves a ledger entry.
    ASSERT_TRUE(rig.services->wallet.apply(me.id, 3 * kYuan, "test", "gift").ok());
    protocol::UpdateUserRequest coins;
    coins.user_id = me.id;
    coins.app_id = static_cast<int>(kTestApp);
    coins.coin = 500;
    ASSERT_EQ(client.post(path(wire::kUpdateUserInfo), coins, me.token).code(), 0);

    protocol::ResetUser reset;
    reset.user_id = me.id;
    reset.app_id = static_cast<int>(kTestApp);
    reset.device_id = "phone-1";
    reset.fields = {"money", "total_money", "coin"};
    Answer a = client.post(path(wire::kResetUser), reset, me.token);
    ASSERT_EQ(a.code(), 0) << a.msg();
    EXPECT_EQ(a.data().at("money").get<double>(), 0.0);
    EXPECT_EQ(a.data().at("coin"), 0);
    auto entries = rig.services->wallet.recent(me.id, 10).value;
    // The gift and the reset. Three members were cleared, yet the reset added a single entry, and
    // it stands first because the newest entry leads the list. Its amount of -3 * kYuan cancels
    // the gift exactly.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].reason, "reset");
    EXPECT_EQ(entries[0].amount, -3 * kYuan);
    EXPECT_TRUE(rig.services->wallet.audit().value.empty());

    // Again: nothing left to clear, no entry.
    ASSERT_EQ(client.post(path(wire::kResetUser), reset, me.token).code(), 0);
    // A balance of zero leaves nothing to take away, so repeating the reset does not add an entry
    // of zero.
    EXPECT_EQ(rig.services->wallet.recent(me.id, 10).value.size(), 2u);

    // One member that may be reset and one that may not: a single wrong name is enough to refuse
    // the request, and the message lists the members that are allowed.
    reset.fields = {"money", "is_black"};
    Answer refused = client.post(path(wire::kResetUser), reset, me.token);
    EXPECT_EQ(refused.code(), static_cast<int>(svc::Code::BadRequest));
    EXPECT_NE(refused.msg().find("money, total_money and coin"), std::string::npos);
}

TEST_F(PlayerDataTest, ServerTimeIsTheServersClockWithOrWithoutTheQuery) {
    // With the clock set by the test, the answer can be compared to the exact second.
    rig.clock.set(1709769600);
    // The first pass sends no query and the second sends an encrypted one that names a
    // configuration key. The time must be the same in both, and neither request carries a session
    // token.
    for (const std::string& q : {std::string(), client.query("shoplink_wd_1")}) {
        Answer a = client.get(path(wire::kServerTime) + q);
        ASSERT_EQ(a.code(), 0) << a.msg();
        EXPECT_EQ(a.data().at("servertime"), 1709769600);
    }
}

}  // namespace
