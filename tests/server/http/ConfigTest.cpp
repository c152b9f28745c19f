// Configuration by key: the client's encrypted query names the key; the shipped seeds answer on
// a fresh database; a value is stored only when it reads back unchanged as its key's record.

#include <gtest/gtest.h>

#include "protocol/CommConfigBean.h"
#include "protocol/WithdrawRecords.h"
#include "tests/server/ServerTestKit.h"

namespace {

using namespace srvtest;

// Reads three shipped values over the wire, each parsed as the record type that belongs to its
// key, so a change to a seed or to one of these records shows up here.
TEST(Config, EachSeededKeyAnswersWithItsRecordsText) {
    ServerRig rig;
    WireClient client(rig.port);
    Answer config = client.get(path(wire::kConfig) + client.query("config"));
    ASSERT_EQ(config.code(), 0) << config.msg();
    // The value is JSON text held in a string of the answer's own JSON, so it needs a second
    // parse, into the key's record.
    auto bean = protocol::parse<protocol::CommConfigBean>(config.data().at("value").get<std::string>());
    ASSERT_TRUE(bean);
    EXPECT_EQ(bean->rv_amount_limit, 200);
    EXPECT_EQ(bean->shop_config, (std::vector<int>{1, 2, 3, 4, 5, 6}));

    Answer update = client.get(path(wire::kConfig) + client.query("update"));
    ASSERT_EQ(update.code(), 0);
    auto notice = protocol::parse<protocol::CommUpdateData>(update.data().at("value").get<std::string>());
    // The notice's data is optional as well, so both levels must be present before the lines below
    // may reach through them.
    ASSERT_TRUE(notice && notice->data);
    EXPECT_EQ(notice->data->latest_version, "100");

    Answer wd = client.get(path(wire::kConfig) + client.query("shoplink_wd_1"));
    ASSERT_EQ(wd.code(), 0);
    auto tiers = protocol::parse<protocol::WdConfigInfoBean>(wd.data().at("value").get<std::string>());
    ASSERT_TRUE(tiers);
    ASSERT_FALSE(tiers->money_level.empty());
    // Compared as a Decimal: 0.3 has no exact binary form, so the amount must come through as the
    // decimal that was written.
    EXPECT_EQ(tiers->money_level[0].money, *Decimal::parse("0.3"));

    Answer unknown = client.get(path(wire::kConfig) + client.query("no_such_key"));
    EXPECT_EQ(unknown.code(), static_cast<int>(svc::Code::NotFound));
    // Without a query no key is named at all, which is a bad request; a readable query for a key
    // that does not exist is NotFound.
    Answer bare = client.get(path(wire::kConfig));
    EXPECT_EQ(bare.code(), static_cast<int>(svc::Code::BadRequest));
}

TEST(Config, AQueryForAnotherAppIsRefused) {
    ServerRig rig;
    WireClient client(rig.port);
    // Sealed with the client's own envelope, so it deciphers properly. Only the app id inside it
    // disagrees, and that earns a reasoned BadRequest.
    std::string q = "?en=" + *client.envelope().sealQuery("config", "100", std::to_string(kReleaseApp));
    EXPECT_EQ(client.get(path(wire::kConfig) + q).code(), static_cast<int>(svc::Code::BadRequest));
}

// Calls the service directly, without HTTP. The cases share one rig and run in order, so a stored
// value stays in place for the cases after it.
TEST(Config, AValueIsStoredOnlyWhenItReadsBackUnchangedAsItsRecord) {
    ServiceRig rig;
    auto& config = rig.services->config;
    struct Case {
        const char* name;
        const char* key;
        std::string text;
        const char* says;  // nullptr: stored
    };
    // A refusal names the member by its full path, with list indexes, as in channels[0].channel.
    // 99999999999 does not fit in 32 bits, and 0.123456789 has nine decimals, while the 0.3 of the
    // next case is accepted.
    const std::vector<Case> cases{
        {"a switch changed", "config", R"({"rv_amount_limit": 150, "ad_show": false})", nullptr},
        {"null list", "config", R"({"channels": null})", nullptr},
        {"nested record", "config", R"({"channels": [{"channel": "huawei", "version": [101, 102]}]})", nullptr},
        {"misspelt member", "config", R"({"rv_amount_limt": 150})", "unknown member rv_amount_limt"},
        {"wrong kind", "config", R"({"ad_show": "yes"})", "ad_show"},
        {"out of range", "config", R"({"rv_amount_limit": 99999999999})", "rv_amount_limit"},
        {"nested wrong kind", "config", R"({"channels": [{"channel": 5}]})", "channels[0].channel"},
        {"not an object", "config", "[1, 2]", "object"},
        {"not JSON", "config", "{ad_show: true", "not JSON"},
        {"tier with too many decimals", "shoplink_wd_1", R"({"money_level": [{"money": 0.123456789, "count": 1}]})",
         "money_level[0].money"},
        {"tiers", "shoplink_wd_2", R"({"money_level": [{"money": 0.3, "count": 1}], "start_transform_percent": 40})",
         nullptr},
        {"update notice", "update", R"({"data": {"latest_version": "105", "force_version": "100"}})", nullptr},
        {"unknown key", "colour_scheme", "{}", "no configuration record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, because an earlier case may have changed the same key.
        auto before = config.get(c.key);
        svc::Status s = config.set(c.key, c.text);
        if (!c.says) {
            EXPECT_TRUE(s.ok()) << s.message;
            // Compared as parsed JSON, so spacing does not matter but members do: a partial record
            // is stored with the members it was given, and no defaults are filled in.
            EXPECT_EQ(Json::parse(config.get(c.key).value), Json::parse(c.text));
        } else {
            EXPECT_FALSE(s.ok());
            EXPECT_NE(s.message.find(c.says), std::string::npos) << s.message;
            EXPECT_EQ(config.get(c.key).value, before.value) << "a refused value was stored";
        }
    }
}

TEST(Config, SeedsFillOnlyMissingKeys) {
    ServiceRig rig;
    ASSERT_TRUE(rig.services->config.set("config", R"({"rv_amount_limit": 1})").ok());
    auto again = rig.services->config.seed(svc::shippedSeeds());
    ASSERT_TRUE(again.ok());
    // The count is 0 because no shipped key was missing. The changed limit therefore stays at 1
    // and does not return to the shipped 200.
    EXPECT_EQ(again.value, 0);
    EXPECT_EQ(Json::parse(rig.services->config.get("config").value).at("rv_amount_limit"), 1);
}

}  // namespace
