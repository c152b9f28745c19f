// The "invites" member of the settings file: values that reach the invitation service, and
// refusals that name the member.

#include <gtest/gtest.h>

#include <fstream>

#include "server/cli/InviteSettings.h"
#include "tests/server/ServerTestKit.h"

namespace {

// The temporary stream closes the file before the path is returned, so the reader finds the whole
// text. A second call with the same directory replaces the first file.
std::string write(const srvtest::TempDir& dir, const std::string& text) {
    auto p = (dir.path / "settings.json").string();
    std::ofstream(p) << text;
    return p;
}

TEST(InviteSettings, MembersReachTheOptionsAndTheRestKeepDefaults) {
    srvtest::TempDir dir;
    std::string error;
    auto o = server::cli::readInviteSettings(
        write(dir, R"({"invites": {"attribution_window_seconds": 600, "download_url": "https://dl.example.test/a.apk",
            "grand_daily_cap": 3, "max_page_size": 40}})"),
        error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->attributionWindowSeconds, 600);
    EXPECT_EQ(o->downloadUrl, "https://dl.example.test/a.apk");
    EXPECT_EQ(o->grandDailyCap, 3);
    EXPECT_EQ(o->maxPageSize, 40);
    // The expected defaults are taken from a default-built object, so a changed default does not
    // break this test.
    const server::service::InviteOptions d;
    EXPECT_EQ(o->visitsKeptSeconds, d.visitsKeptSeconds);
    // The file sets only the maximum, 40, and the default page size follows it down. When a file
    // gives both and the default is the larger, as with 200 and 100 in the next test, it is
    // refused instead.
    EXPECT_EQ(o->defaultPageSize, 40) << "a smaller maximum bounds the default too";
    EXPECT_EQ(o->commConfigKey, d.commConfigKey);

    // A settings file without an "invites" member is accepted and yields the defaults.
    auto none = server::cli::readInviteSettings(write(dir, R"({"limits": {"workers": 4}})"), error);
    ASSERT_TRUE(none) << error;
    EXPECT_EQ(none->downloadUrl, d.downloadUrl);
}

TEST(InviteSettings, BadValuesAreRefusedByName) {
    // Each row pairs the value of "invites" with the words its refusal must contain. For the row
    // with 7200 and 3600 the fault is in the pair: visits kept for 3600 seconds would be gone
    // before a 7200 second window closes.
    struct Case {
        const char* invites;
        const char* names;
    } cases[] = {
        {R"([])", "invites must be an object"},
        {R"({"attribution_window_seconds": 0})", "attribution_window_seconds"},
        {R"({"attribution_window_seconds": "3600"})", "attribution_window_seconds"},
        {R"({"attribution_window_seconds": 7200, "visits_kept_seconds": 3600})", "visits_kept_seconds"},
        {R"({"grand_daily_cap": -1})", "grand_daily_cap"},
        {R"({"grand_daily_cap": 2.5})", "grand_daily_cap"},
        {R"({"default_page_size": 200, "max_page_size": 100})", "default_page_size"},
        {R"j({"download_url": "javascript:alert(1)"})j", "download_url"},
        {R"({"download_url": "//elsewhere.test/a.apk"})", "download_url"},
        {R"({"download_url": "/a.apk\" onclick=\"x"})", "download_url"},
        {R"({"download_url": ""})", "download_url"},
        {R"({"config_key": 5})", "config_key"},
    };
    for (const Case& c : cases) {
        srvtest::TempDir dir;
        std::string error;
        // The row's text is wrapped into a whole file, so the first row becomes {"invites": []}.
        // Each row has its own directory and error string, so no message carries over.
        auto o = server::cli::readInviteSettings(write(dir, std::string(R"({"invites": )") + c.invites + "}"), error);
        EXPECT_FALSE(o) << c.invites;
        EXPECT_NE(error.find(c.names), std::string::npos) << c.invites << ": " << error;
    }
}

// The two failures have different messages, so an operator can tell a wrong path from a file that
// is there but does not parse.
TEST(InviteSettings, AnUnreadableOrMalformedFileIsAnError) {
    srvtest::TempDir dir;
    std::string error;
    EXPECT_FALSE(server::cli::readInviteSettings((dir.path / "missing.json").string(), error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    EXPECT_FALSE(server::cli::readInviteSettings(write(dir, "{not json"), error));
    EXPECT_NE(error.find("not a JSON object"), std::string::npos);
}

}  // namespace
