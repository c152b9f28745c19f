// The "rewards" member of the settings file: values that reach the service, and refusals that
// name the member without showing a key.

#include <fstream>

#include "server/cli/RewardSettings.h"
#include "tests/server/ServerTestKit.h"

namespace {

// The unnamed stream is destroyed at the end of its statement, so the text is flushed and the file
// closed before the path is returned. The file lives only as long as dir.
std::string write(const srvtest::TempDir& dir, const std::string& text) {
    auto p = (dir.path / "settings.json").string();
    std::ofstream(p) << text;
    return p;
}

TEST(RewardSettings, MembersReachTheOptions) {
    srvtest::TempDir dir;
    std::string error;
    auto o = server::cli::readRewardSettings(
        write(dir, R"({"rewards": {"callback_keys": {"net-1": "0123456789abcdef0123"}, "test_mode": true,
            "check_wait_ms": 1500, "video_max": "0.8", "sign_in": {"red_envelope_id": 3, "money": "0.02"}}})"),
        error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->callbackKeys.at("net-1"), "0123456789abcdef0123");
    EXPECT_TRUE(o->testMode);
    EXPECT_EQ(o->checkWaitMs, 1500);
    // Amounts arrive as text in yuan and are kept in units of 1/100,000,000: "0.8" becomes
    // 80,000,000 and "0.02" below becomes 2,000,000.
    EXPECT_EQ(o->videoMax, 80'000'000);
    EXPECT_EQ(o->signIn.amount, 2'000'000);
}

TEST(RewardSettings, BadValuesAreRefusedByNameAndNeverEchoAKey) {
    struct Case {
        const char* rewards;
        const char* names;
    } cases[] = {
        {R"({"callback_keys": {"net-1": "short-secret"}})", "callback_keys"},
        {R"({"check_wait_ms": 600000})", "check_wait_ms"},
        {R"({"video_min": "-0.01"})", "video_min"},
        {R"({"video_min": 0.01})", "video_min"},
        {R"({"video_min": "0.5", "video_max": "0.1"})", "video_max"},
        {R"({"test_mode": "yes"})", "test_mode"},
        {R"({"new_user": {"money": "abc"}})", "new_user"},
    };
    for (const Case& c : cases) {
        srvtest::TempDir dir;
        std::string error;
        auto o = server::cli::readRewardSettings(write(dir, std::string(R"({"rewards": )") + c.rewards + "}"), error);
        EXPECT_FALSE(o) << c.rewards;
        EXPECT_NE(error.find(c.names), std::string::npos) << error;
        // Only the first case contains this text, but there the error must name the member without
        // quoting its value.
        EXPECT_EQ(error.find("short-secret"), std::string::npos) << error;
    }
}

}  // namespace
