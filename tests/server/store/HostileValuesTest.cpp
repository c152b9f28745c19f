// Values from outside reach the database only as bound parameters and come back byte for byte;
// the ones the store refuses are refused with a message that says why.

#include <gtest/gtest.h>

#include "tests/server/ServerTestKit.h"

namespace {

using namespace srvtest;

// One row of the table: the value goes in through save and saveCache and is compared with what the
// matching load returns.
struct Hostile {
    const char* name;
    // A std::string carries its own length, so a NUL in the middle is data and not the end of the
    // value.
    std::string value;
};

// Values holding NUL are built with an explicit length: "before\0after" is 6 + 1 + 5 = 12 bytes,
// and without the 12 the constructor would stop at "before".
std::vector<Hostile> hostileValues() {
    return {
        {"quotes and SQL", "x'); DROP TABLE users; --\"\\"},
        {"NUL inside", std::string("before\0after", 12)},
        {"only NUL", std::string(3, '\0')},
        {"emoji", "\xF0\x9F\x92\xB0\xF0\x9F\x8E\x81 \xE7\xBA\xA2\xE5\x8C\x85"},
        {"invalid UTF-8", "\xC3\x28\xFF\xFE\x80"},
        {"empty", ""},
        {"one megabyte", std::string(1u << 20, 'z')},
    };
}

// Each round saves under the same key, so a save that kept the former value would fail the
// comparison, and one that added a second row would fail the size check.
TEST(HostileValues, UserDataAndCacheValuesRoundTripByteForByte) {
    ServiceRig rig;
    auto me = rig.newPlayer("device-hostile");
    for (const Hostile& h : hostileValues()) {
        SCOPED_TRACE(h.name);
        std::vector<svc::EntryView> entries{{"k", h.value}};
        ASSERT_TRUE(rig.services->data.save(me, entries).ok());
        auto back = rig.services->data.load(me, std::vector<std::string>{"k"});
        ASSERT_TRUE(back.ok());
        ASSERT_EQ(back.value.size(), 1u);
        // Compared inside EXPECT_TRUE so that a failure prints the size and not a megabyte of
        // text.
        EXPECT_TRUE(back.value[0].value == h.value) << "size " << back.value[0].value.size();

        ASSERT_TRUE(rig.services->data.saveCache(me, "cache_mkt", 1, entries).ok());
        auto cached = rig.services->data.loadCache(me, "cache_mkt");
        ASSERT_TRUE(cached.ok());
        ASSERT_EQ(cached.value.size(), 1u);
        EXPECT_TRUE(cached.value[0].value == h.value);
    }
}

TEST(HostileValues, KeysAndIdentifiersAreTextThatRoundTripsOrIsRefusedClearly) {
    ServiceRig rig;
    auto me = rig.newPlayer("device-keys");
    struct Case {
        const char* name;
        std::string key;
        bool stored;
        // A fragment the refusal's message must contain; it stays empty for stored keys, whose
        // rows never reach that check.
        const char* because;
    };
    const std::vector<Case> cases{
        {"quotes", "k'\";--", true, ""},
        {"emoji", "\xF0\x9F\x8E\xB2key", true, ""},
        {"NUL", std::string("k\0k", 3), false, "NUL"},
        {"empty", "", false, "empty"},
        {"too long", std::string(300, 'k'), false, "longer than 256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<svc::EntryView> entries{{c.key, "v"}};
        auto saved = rig.services->data.save(me, entries);
        EXPECT_EQ(saved.ok(), c.stored) << saved.status.message;
        if (!c.stored) {
            EXPECT_EQ(saved.status.code, svc::Code::BadRequest);
            EXPECT_NE(saved.status.message.find(c.because), std::string::npos) << saved.status.message;
            // A refused key has nothing to load back.
            continue;
        }
        auto back = rig.services->data.load(me, std::vector<std::string>{c.key});
        ASSERT_TRUE(back.ok());
        ASSERT_EQ(back.value.size(), 1u);
        EXPECT_EQ(back.value[0].key, c.key);
    }

    // A device id is an identifier: its hostile spellings are separate accounts, NUL is refused.
    auto quoted = rig.services->accounts.login(kTestApp, {"dev'ice\"--", "", "", ""});
    ASSERT_TRUE(quoted.ok());
    EXPECT_EQ(quoted.value.user.deviceId, "dev'ice\"--");
    // The length 5 keeps the NUL and the x in the view; a bare literal would end at "dev", an
    // ordinary id.
    auto nul = rig.services->accounts.login(kTestApp, {std::string_view("dev\0x", 5), "", "", ""});
    EXPECT_EQ(nul.status.code, svc::Code::BadRequest);
    EXPECT_NE(nul.status.message.find("device_id"), std::string::npos);
}

TEST(HostileValues, AValueAboveTheLimitIsRefusedAsTooLargeAndNothingOfTheRequestIsStored) {
    svc::ServiceOptions options;
    // Set before the rig is built, since the rig takes the options in its constructor.
    options.maxValueBytes = 1000;
    ServiceRig rig(options);
    auto me = rig.newPlayer("device-big");
    std::string big(1001, 'b');
    // The acceptable entry comes first, so a save that stored entries one by one until the
    // 1001-byte value failed would leave "small" behind.
    std::vector<svc::EntryView> entries{{"small", "ok"}, {"big", big}};
    auto saved = rig.services->data.save(me, entries);
    EXPECT_EQ(saved.status.code, svc::Code::TooLarge);
    EXPECT_NE(saved.status.message.find("longer than 1000"), std::string::npos) << saved.status.message;
    auto back = rig.services->data.load(me, std::vector<std::string>{"small", "big"});
    // Keys that were never stored are no error: the load succeeds with an empty list.
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(back.value.empty());
}

}  // namespace
