// Wire records: each one's members go out in the listed order and come back unchanged; reading
// is forgiving (missing, null or wrong-kind members keep their defaults, with one warning per
// wrong member); money stays exact; the wrappers carry payloads, raw text included.

#include "protocol/Records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"

namespace {

using namespace protocol;

// Exercises the protocol records through toJson, toText and parse, comparing key order, member
// values and logged warnings. fill and fillRecord call each other to derive a record's contents
// from one seed, and the typed round trip writes that record and reads it back. Tests that care
// about warnings put a LogCapture in scope before they call parse, because a tolerated bad member
// shows only as a kept default plus a log line. The later tests cover Decimal amounts and the
// wrapper templates, whose data may be absent. No test leaves anything behind for another.
std::vector<std::string> keysOf(const OrderedJson& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}

// Serializes a value-initialized record, so a member that is skipped when unset would be missing
// from the result.
template <class R>
std::vector<std::string> writtenKeys() {
    return keysOf(toJson(R{}));
}

TEST(RecordKeys, AreWrittenInTheListedOrderEvenWhenUnset) {
    using Keys = std::vector<std::string>;
    // The record type is erased behind a std::function, which lets one table hold writtenKeys
    // instantiations for unrelated records. The expected keys are spelled out here rather than
    // taken from memberNames, so a reordered member table fails instead of agreeing with itself.
    struct Case {
        const char* record;
        std::function<Keys()> written;
        Keys listed;
    } cases[] = {
        {"CommLoginRequest", writtenKeys<CommLoginRequest>,
         {"user_id", "app_id", "platform", "token", "openid", "device_id", "name", "avatar_url", "country", "adid",
          "app_version"}},
        {"CommLoginResponse", writtenKeys<CommLoginResponse>,
         {"ID", "created_at", "update_at", "login_at", "name", "avatar_url", "invite_code", "device_id",
          "thirdparty_token", "openid", "country", "adid", "app_id", "app_version", "coin", "money", "rv_count",
          "is_register", "is_black", "unionid", "session_token"}},
        {"UpdateUserRequest", writtenKeys<UpdateUserRequest>,
         {"user_id", "app_id", "app_version", "coin", "money", "rv_count", "name", "did", "device_type", "af_status",
          "android_id", "af_adset_id", "af_keyevent"}},
        {"UserCacheSaveRequest", writtenKeys<UserCacheSaveRequest>, {"user_id", "app_id", "table_name", "hour", "data"}},
        {"CheckAdRequest", writtenKeys<CheckAdRequest>,
         {"user_id", "app_id", "uniq_id", "rv_value", "app_ver", "is_money", "is_test", "t"}},
        {"ServerRewardRequest", writtenKeys<ServerRewardRequest>,
         {"user_id", "app_id", "t", "type", "red_envelope_id", "money", "app_ver"}},
        {"UserInfo", writtenKeys<UserInfo>,
         {"ID", "created_at", "update_at", "login_at", "name", "avatar_url", "invite_code", "device_id",
          "thirdparty_token", "openid", "country", "adid", "app_id", "app_version", "coin", "money", "rv_count",
          "is_register", "ext", "is_black", "device_tag", "total_money", "daily_count", "daily_amount",
          "af_keyevent"}},
        {"UpdateUser", writtenKeys<UpdateUser>, {"user_id", "app_id", "app_version", "coin", "money", "rv_count", "name"}},
        {"TimeUserDataModel", writtenKeys<TimeUserDataModel<>>, {"user_id", "app_id", "hour", "data"}},
        {"WdLvRequest", writtenKeys<WdLvRequest>, {"user_id", "app_id", "wd_type", "page", "page_size", "open_id"}},
        {"CacheRequest", writtenKeys<CacheRequest>,
         {"user_id", "app_id", "wd_type", "withdraw_value", "level", "openid", "t"}},
        {"SetContributionData", writtenKeys<SetContributionData>,
         {"user_id", "app_id", "master_id", "contribution_val", "status", "t", "receive_award_num", "effect"}},
        {"ContributionRequest", writtenKeys<ContributionRequest>,
         {"user_id", "app_id", "contribution_val", "status", "t", "master_id", "receive_award_num"}},
        {"DisipleData", writtenKeys<DisipleData>,
         {"list", "disciple_contribution", "master_id", "source_id", "user_master_create_time"}},
        {"BaseModel", writtenKeys<BaseModel<CommResponse>>, {"msg", "code", "data"}},
        {"WithDrawBaseModel", writtenKeys<WithDrawBaseModel<CacheResponse>>, {"msg", "code", "message", "data"}},
        {"ShareBaseModel", writtenKeys<ShareBaseModel<EffectData>>, {"code", "message", "data"}},
        {"ShareModel", writtenKeys<ShareModel<DisipleData>>, {"code", "message", "ttl", "data"}},
        {"ResponseError", writtenKeys<ResponseError>,
         {"return_code", "return_msg", "result_code", "payment_no", "payment_time", "partner_trade_no", "err_code",
          "err_code_des"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // Vector equality checks count and position together: an extra, missing, renamed or moved
        // member fails.
        EXPECT_EQ(c.written(), c.listed);
    }
}

TEST(RecordKeys, UnsetMembersAreSentWithTheirDefaults) {
    // Plain members have no unset state on the wire: numbers go out as 0 and strings as "".
    EXPECT_EQ(toText(CommLoginRequest{}),
              R"({"user_id":0,"app_id":0,"platform":0,"token":"","openid":"","device_id":"","name":"","avatar_url":"",)"
              R"("country":"","adid":"","app_version":""})");
    // An empty optional is written as null rather than left out, so open_id keeps its place at the
    // end.
    EXPECT_EQ(toText(WdLvRequest{.user_id = 3, .app_id = 7, .wd_type = 1, .page = 1, .page_size = 50}),
              R"({"user_id":3,"app_id":7,"wd_type":1,"page":1,"page_size":50,"open_id":null})");
    EXPECT_EQ(toText(BaseModel<CommResponse>{.msg = "x", .code = 1}), R"({"msg":"x","code":1,"data":null})");
    // A record with no keys to write still gives an object, not null or empty text.
    EXPECT_EQ(toText(CacheResponse{}), "{}");
}

// Gives every member of a record a value unlike its default and unlike its neighbours', so a
// member read into the wrong place or lost on the way shows in the comparison.
template <class T>
void fill(T& v, int seed);

// Walks the record's member table and gives each member its own seed. With seed 1 the first member
// gets 1 * 37 + 1 = 38 and the second 39; if the first is itself a record, its members start at 38
// * 37 + 1 = 1407, away from the outer values.
template <Record R>
void fillRecord(R& r, int seed) {
    int i = 0;
    // The comma fold evaluates left to right, so i follows the table order and the seeds are the
    // same on each run.
    std::apply([&](const auto&... f) { (fill(r.*(f.member), seed * 37 + ++i), ...); }, R::wireFields());
}

// Picks the value by member type at compile time and recurses into records, optionals and vectors.
// There is no final else: a type without a branch compiles but keeps its old value, so a new
// member type needs a branch here for the round trip to test it.
template <class T>
void fill(T& v, int seed) {
    if constexpr (Record<T>) {
        fillRecord(v, seed);
    } else if constexpr (detail::IsOptional<T>::value) {
        // The optional must be engaged before it is dereferenced; left empty, it would only test
        // null.
        v.emplace();
        fill(*v, seed);
    } else if constexpr (detail::IsVector<T>::value) {
        // Two entries with different seeds make a lost, repeated or swapped entry visible. For
        // seed 38 a list of ints becomes 39, -40.
        v.resize(2);
        fill(v[0], seed + 1);
        fill(v[1], seed + 2);
    } else if constexpr (std::is_same_v<T, bool>) {
        // Flipping works whichever way the default stands; assigning true would prove nothing for
        // a member that defaults to true.
        v = !v;
    } else if constexpr (std::is_same_v<T, int>) {
        // Odd seeds stay positive and even ones turn negative, so neighbours also differ in sign:
        // 38 gives -38, 39 gives 39.
        v = seed % 2 ? seed : -seed;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        v = std::int64_t{seed} * 10'000'000'000;  // past 32 bits
    } else if constexpr (std::is_same_v<T, std::string>) {
        // Mixes a multi-byte character with a quote, backslash, slash and newline, so both
        // escaping and UTF-8 have to survive the trip.
        v = "名\"\\/\n" + std::to_string(seed);
    } else if constexpr (std::is_same_v<T, Decimal>) {
        // Seed 38 gives 46'913'546 units, which is 0.46913546 and uses all eight decimal places.
        v = Decimal::fromUnits(std::int64_t{seed} * 1'234'567);  // eight decimals, exact
    }
}

template <class R>
class RecordRoundTrip : public ::testing::Test {};

using AllRecords = ::testing::Types<
    CommLoginRequest, CommLoginResponse, UpdateUserRequest, ResetUser, UserDataSaveRequest, UserDataGetRequest,
    UserDataGetResponse, UserCacheSaveRequest, UserCacheGetRequest, UserCacheGetResponse, CommResponse,
    CommConfigInfo, CommUpdateData, CommConfigBean, ServerTimeResponse, CheckAdRequest, CheckAdInfo,
    ServerRewardRequest, ServerRewardInfo, ZeroCacheInfo, UserDataModel<>, TimeUserDataModel<>, EffectData,
    UpdateUser, LoginModel, WdConfigInfo, WdUserDataSaveRequest, WdUserDataGetRequest, WdUserDataGetResponse,
    WdLvRequest, WdLvResponse, CacheRequest, CacheResponse, WithDrawInfo, WdConfigInfoBean, DiscipleModel,
    UesrIsWdTypeModel, ContributionModel, ContributionRankingModel, SetContributionData, DisipleData,
    ContributionData, ContributionRankingList, LookRvCount, NewapprenticeClass, EveryDayRedClass, ShareWithdraw,
    ShareTaskWd, LastTimeData, InstallModel, BindRequest, DiscipleRequest, ContributionRequest,
    DiscipleResponseContent, LocalData, UserNetInfo, ResponseError, BaseModel<CommLoginResponse>,
    BaseModel<std::string>, WithDrawBaseModel<ResponseError>, ShareBaseModel<DiscipleResponseContent>,
    ShareModel<ContributionRankingList>>;
// Instantiates the round trip once per listed type. A new record is not picked up by itself; it
// has to be added to AllRecords.
TYPED_TEST_SUITE(RecordRoundTrip, AllRecords);

// Checks two things per record: the keys written match memberNames, and a fully filled record
// equals itself after being dumped to text and parsed.
TYPED_TEST(RecordRoundTrip, ComesBackUnchangedInTableOrder) {
    TypeParam sent{};
    fillRecord(sent, 1);
    OrderedJson j = toJson(sent);
    std::vector<std::string> names;
    // memberNames yields string views; they are copied into strings so the two vectors have the
    // same type and can be compared.
    for (std::string_view n : memberNames<TypeParam>()) names.emplace_back(n);
    EXPECT_EQ(keysOf(j), names);

    // Opened after writing and before reading, so what it holds comes from parse. A correctly
    // written record must read back without a single warning.
    testsupport::LogCapture log;
    auto back = parse<TypeParam>(j.dump());
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == sent) << j.dump();
    // The streamed message is evaluated only when the check fails, so front() is not reached on an
    // empty log.
    EXPECT_TRUE(log.records().empty()) << log.records().front().line;
}

TEST(RecordRead, IsForgiving) {
    // The predicate looks at the parsed record and warning names the member expected in the log.
    // Cases that set a second, valid member also show that reading carries on past the bad one.
    struct Case {
        const char* what;
        const char* json;
        std::function<bool(const CommLoginResponse&)> holds;
        const char* warning;  // the one expected warning, or null
    } cases[] = {
        {"empty object keeps every default", "{}",
         [](const CommLoginResponse& r) { return r == CommLoginResponse{} && r.is_black == 1; }, nullptr},
        {"unknown members are ignored", R"({"ID":5,"vip":true,"extra":{"a":[1]}})",
         [](const CommLoginResponse& r) { return r.ID == 5; }, nullptr},
        {"null keeps the default", R"({"is_black":null,"name":null})",
         [](const CommLoginResponse& r) { return r.is_black == 1 && r.name.empty(); }, nullptr},
        {"a string where an int belongs", R"({"ID":7,"coin":"12"})",
         [](const CommLoginResponse& r) { return r.ID == 7 && r.coin == 0; }, "CommLoginResponse.coin"},
        {"an int where a string belongs", R"({"name":12,"coin":3})",
         [](const CommLoginResponse& r) { return r.name.empty() && r.coin == 3; }, "CommLoginResponse.name"},
        {"an int past 32 bits", R"({"ID":4294967296})", [](const CommLoginResponse& r) { return r.ID == 0; },
         "CommLoginResponse.ID"},
        {"a fraction where an int belongs", R"({"coin":2.5})", [](const CommLoginResponse& r) { return r.coin == 0; },
         "CommLoginResponse.coin"},
        {"a whole number with a point is an int", R"({"coin":3.0})",
         [](const CommLoginResponse& r) { return r.coin == 3; }, nullptr},
        {"a bool is not an int", R"({"rv_count":true})", [](const CommLoginResponse& r) { return r.rv_count == 0; },
         "CommLoginResponse.rv_count"},
        {"money as decimal text", R"({"money":"12.34"})",
         [](const CommLoginResponse& r) { return r.money == *Decimal::parse("12.34"); }, nullptr},
        {"money that is no number", R"({"money":"lots"})",
         [](const CommLoginResponse& r) { return r.money == Decimal{}; }, "CommLoginResponse.money"},
        {"times past 2038", R"({"login_at":4102444800})",
         [](const CommLoginResponse& r) { return r.login_at == 4102444800; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture per case keeps one case's warning out of the next case's count.
        testsupport::LogCapture log;
        auto r = parse<CommLoginResponse>(c.json);
        // A wrong member never makes parse itself fail; only text that is not an object does.
        ASSERT_TRUE(r);
        EXPECT_TRUE(c.holds(*r)) << toText(*r);
        // The value alone can't always prove a rejection. 4294967296 is 2^32, which cut to 32 bits
        // would also give 0, the default of ID; the warning is what shows the number was refused.
        if (c.warning) {
            // Must be an ASSERT, because the lines below index the first record.
            ASSERT_EQ(log.records().size(), 1u);
            EXPECT_NE(log.records()[0].line.find(c.warning), std::string::npos) << log.records()[0].line;
            EXPECT_EQ(log.records()[0].level, engine::LogLevel::Warning);
        } else {
            EXPECT_TRUE(log.records().empty());
        }
    }
}

// A list is accepted or refused as a whole, while a record inside a list is read as forgivingly as
// an outer one.
TEST(RecordRead, ABadListEntryKeepsTheWholeListsDefaultAndNestedRecordsNameThemselves) {
    testsupport::LogCapture log;
    auto bean = parse<CommConfigBean>(
        R"({"shop_config":[1,"two",3],"channels":[{"channel":"vivo","version":[100]},7],)"
        R"("share_witharaw_class":[{"share_withdraw_cost":10,"share_withdraw_cash":"x"}],"rv_amount_limit":0})");
    ASSERT_TRUE(bean);
    // One string among the ints spoils the list: the optional stays empty instead of holding 1 and
    // 3.
    EXPECT_FALSE(bean->shop_config);
    // The 7 is not an object, so the valid "vivo" entry before it is dropped as well.
    EXPECT_FALSE(bean->channels);
    // This list survives although its entry has a bad member: the entry is still an object, so
    // only share_withdraw_cash falls back to its default.
    ASSERT_TRUE(bean->share_witharaw_class);
    ASSERT_EQ(bean->share_witharaw_class->size(), 1u);
    EXPECT_EQ((*bean->share_witharaw_class)[0].share_withdraw_cost, 10);
    EXPECT_EQ((*bean->share_witharaw_class)[0].share_withdraw_cash, Decimal{});
    EXPECT_EQ(bean->rv_amount_limit, 0);  // set to 0, not missing
    // Absent from the text, so its non-zero default stands, unlike rv_amount_limit just above,
    // where an explicit 0 wins.
    EXPECT_EQ(bean->tip_rv_number, 5);
    EXPECT_EQ(log.count("CommConfigBean.shop_config"), 1);
    EXPECT_EQ(log.count("CommConfigBean.channels"), 1);
    // The warning names the nested record's own type, not the path down from CommConfigBean.
    EXPECT_EQ(log.count("MasterAndApprentice.share_withdraw_cash"), 1);
    // The total rules out further warnings, such as a second one for the same list.
    EXPECT_EQ(log.records().size(), 3u);
}

TEST(RecordRead, TextThatIsNoObjectParsesToNothingAndIsNotLogged) {
    testsupport::LogCapture log;
    // Covers valid JSON of the wrong kind (array, string, number, null) as well as empty, cut-off
    // and non-JSON text. A bare null is refused here, although a null member is accepted.
    for (const char* text : {"", "[]", "\"x\"", "12", "{\"ID\":", "null", "nVa99jdpRJPLt0DosTYyEg==",
                             "{\"session_token\":\"s3cret-token\""}) {
        EXPECT_FALSE(parse<CommLoginResponse>(text)) << text;
    }
    // Without this the next check would pass on an empty log, as 0 equals 0.
    ASSERT_FALSE(log.records().empty());
    // The count of this message equals the number of log lines, so no line of any other kind was
    // written.
    EXPECT_EQ(log.count("CommLoginResponse is not a JSON object"), static_cast<int>(log.records().size()));
    // A body that fails to parse may hold a token; its text stays out of the log.
    EXPECT_FALSE(log.contains("s3cret-token"));
    EXPECT_FALSE(log.contains("nVa99jdp"));
}

TEST(RecordMoney, StaysExactBothWays) {
    // units counts hundred-millionths, so 0.35 is 35'000'000. The written column is a fragment
    // searched for in the output; the comma in "money":3, shows that a whole amount gets no
    // decimal point.
    struct Case {
        const char* json;
        std::int64_t units;
        const char* written;
    } cases[] = {
        {R"({"isValid":true,"money":0.35})", 35'000'000, R"("money":0.35)"},
        {R"({"isValid":true,"money":0.1})", 10'000'000, R"("money":0.1)"},
        {R"({"isValid":true,"money":3})", 300'000'000, R"("money":3,)"},
        {R"({"isValid":true,"money":"1234567.89"})", 123'456'789'000'000, R"("money":1234567.89)"},
        {R"({"isValid":true,"money":-0.01})", -1'000'000, R"("money":-0.01)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto info = parse<CheckAdInfo>(c.json);
        ASSERT_TRUE(info);
        // Compares integers, so a detour through binary floating point that was off by one unit
        // would show. The decimal text "1234567.89" must give the same kind of exact value, and
        // goes out again as a number.
        EXPECT_EQ(info->money.units(), c.units);
        EXPECT_NE(toText(*info).find(c.written), std::string::npos) << toText(*info);
    }
}

TEST(Wrappers, CarryPayloadsAndTheirAbsence) {
    CommLoginResponse user;
    user.ID = 42;
    user.money = *Decimal::parse("8.88");
    user.session_token = "t0k";
    BaseModel<CommLoginResponse> ok{.msg = "success", .code = 0, .data = user};
    auto back = parse<BaseModel<CommLoginResponse>>(toText(ok));
    // The wrapper and its payload are checked in one ASSERT, since the following lines dereference
    // both.
    ASSERT_TRUE(back && back->data);
    EXPECT_EQ(back->data->ID, 42);
    EXPECT_EQ(back->data->session_token, "t0k");

    // An explicit null and, further down, a missing data member both leave the optional empty, so
    // a caller has to test data even when code is 0.
    auto empty = parse<BaseModel<CommLoginResponse>>(R"({"code":0,"msg":"success","data":null})");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->code, 0);
    EXPECT_FALSE(empty->data);

    auto refused = parse<BaseModel<CommLoginResponse>>(R"({"code":1,"msg":"no such user"})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, 1);
    EXPECT_EQ(refused->msg, "no such user");
    EXPECT_FALSE(refused->data);
}

// With std::string as payload type, a JSON string gives its contents and any other value gives its
// JSON text. That text is written anew, not copied: {"b":1,"a":[2]} comes back with its keys
// sorted, as {"a":[2],"b":1}.
TEST(Wrappers, AStringPayloadIsTakenUnparsed) {
    struct Case {
        const char* json;
        std::optional<std::string> data;
    } cases[] = {
        {R"({"code":0,"data":"plain text"})", "plain text"},
        {R"({"code":0,"data":{"b":1,"a":[2]}})", R"({"a":[2],"b":1})"},
        {R"({"code":0,"data":[1,2]})", "[1,2]"},
        {R"({"code":0,"data":12})", "12"},
        {R"({"code":0,"data":null})", std::nullopt},
        {R"({"code":0})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        testsupport::LogCapture log;
        auto m = parse<BaseModel<std::string>>(c.json);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->data, c.data);
        // A number or object in a string payload is not a wrong kind, unlike in an ordinary string
        // member, where it draws a warning.
        EXPECT_TRUE(log.records().empty());
    }
    // A body that is no JSON at all reaches a string payload unchanged.
    EXPECT_EQ(parsePayload<std::string>("not json {"), "not json {");
    // A record payload does need JSON, so the same body gives nothing here.
    EXPECT_FALSE(parsePayload<CommResponse>("not json {"));
    EXPECT_EQ(parsePayload<CommResponse>(R"({"effect":2})")->effect, 2);
}

TEST(Wrappers, ARefusedWithdrawalCarriesThePaymentServicesAnswer) {
    const char* message = R"({"msg":"","code":7,"message":"","data":{"return_code":"SUCCESS","result_code":"FAIL",)"
                          R"("err_code":"NO_AUTH","err_code_des":"此请求可能存在风险"}})";
    // A refusal still has a payload, of the type ResponseError, so data has to be read even though
    // code is not 0.
    auto m = parse<WithDrawBaseModel<ResponseError>>(message);
    ASSERT_TRUE(m && m->data);
    EXPECT_EQ(m->code, 7);
    EXPECT_EQ(m->data->err_code, "NO_AUTH");
    EXPECT_EQ(m->data->err_code_des, "此请求可能存在风险");
    // The service left payment_no out; the member is a plain string, so absence reads as empty
    // text.
    EXPECT_EQ(m->data->payment_no, "");
}

// Reads four levels in one parse: wrapper, payload record, list of records, and a list of ints
// inside an entry.
TEST(Wrappers, ShareModelAndNestedLists) {
    auto m = parse<ShareModel<DisipleData>>(
        R"({"code":0,"message":"0","ttl":1,"data":{"list":[{"uid":9,"name":"徒弟","contribution_val":[1,2,3],)"
        R"("total_contribution_val":6}],"master_id":3,"source_id":0,"user_master_create_time":1709769600}})");
    ASSERT_TRUE(m && m->data);
    EXPECT_EQ(m->ttl, 1);
    // Guards the [0] accesses below; list is a plain vector here, so it would be empty rather than
    // unset if it had been refused.
    ASSERT_EQ(m->data->list.size(), 1u);
    EXPECT_EQ(m->data->list[0].name, "徒弟");
    EXPECT_EQ(m->data->list[0].contribution_val, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m->data->master_id, 3);
    EXPECT_EQ(m->data->user_master_create_time, 1709769600);
}

}  // namespace
