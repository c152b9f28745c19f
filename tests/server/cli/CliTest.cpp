// The operator's commands of shoplink-server, run as the program runs them, on a real data
// directory; and the settings file's checks.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "server/cli/CashOut.h"
#include "server/cli/Cli.h"
#include "server/cli/ServerSettings.h"
#include "tests/server/ServerTestKit.h"

namespace {

using namespace srvtest;

// The tests read three exit codes: 0 for a command carried out, 1 for a well-formed command that
// was refused, such as one for an unknown user, and 2 for a command line that cannot be used, such
// as an unknown flag or a bad amount.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    // The rigs and the commands all open this one directory, so what one of them stores reaches
    // the next through the data on disk.
    TempDir dir;
    std::int64_t user = 0;

    void SetUp() override {
        // The rig is a local, so it is gone before the test body runs its first command on the
        // same directory. Only the player's id is kept.
        ServiceRig rig(dir.path);
        user = rig.newPlayer("phone-cli").userId;
    }

    Outcome run(std::vector<std::string> args, const std::string& input = "") {
        // The data directory goes in front, so it is read as a flag before the command's own
        // words. The vector is taken by value, so the caller's arguments stay as they were.
        args.insert(args.begin(), {"--data-dir", dir.path.string()});
        std::istringstream in(input);
        std::ostringstream out, err;
        int code = server::cli::run(args, in, out, err);
        return {code, out.str(), err.str()};
    }
    // Reads the player back through the command itself, so a test checks what an operator would
    // see. A failed command is reported with its error text before its output is parsed.
    Json show() {
        Outcome r = run({"user", "show", std::to_string(user)});
        EXPECT_EQ(r.code, 0) << r.err;
        return Json::parse(r.out);
    }
};

TEST_F(CliTest, HelpNamesEveryFlagAndCommand) {
    Outcome r = run({"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* word : {"--port", "--bind", "--data-dir", "--settings", "config set", "config get",
                             "wallet credit", "user show", "user block", "user unblock"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    // An unknown command and an unknown flag both end with 2, which keeps them apart from a valid
    // command that was refused.
    EXPECT_EQ(run({"frobnicate"}).code, 2);
    EXPECT_EQ(run({"--colour", "red"}).code, 2);
}

TEST_F(CliTest, ConfigSetChecksTheValueAgainstItsRecordFromAFileOrStdin) {
    auto file = dir.path / "config.json";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the command opens it.
    std::ofstream(file) << R"({"rv_amount_limit": 120, "ad_show": false})";
    Outcome set = run({"config", "set", "config", file.string()});
    EXPECT_EQ(set.code, 0) << set.err;
    Outcome get = run({"config", "get", "config"});
    ASSERT_EQ(get.code, 0);
    EXPECT_EQ(Json::parse(get.out).at("rv_amount_limit"), 120);

    // A dash in place of the file name makes the command read the value from its input stream,
    // here the second argument of run().
    Outcome fromStdin = run({"config", "set", "update", "-"}, R"({"data": {"latest_version": "107"}})");
    EXPECT_EQ(fromStdin.code, 0) << fromStdin.err;
    EXPECT_EQ(Json::parse(run({"config", "get", "update"}).out).at("data").at("latest_version"), "107");

    // The key lacks an "i". The refusal must quote it as typed, and the read that follows must
    // still find 120, so a refused value leaves the stored one alone.
    Outcome typo = run({"config", "set", "config", "-"}, R"({"rv_amount_limt": 1})");
    EXPECT_EQ(typo.code, 1);
    EXPECT_NE(typo.err.find("rv_amount_limt"), std::string::npos) << typo.err;
    EXPECT_EQ(Json::parse(run({"config", "get", "config"}).out).at("rv_amount_limit"), 120);

    EXPECT_EQ(run({"config", "set", "config", (dir.path / "missing.json").string()}).code, 1);
    EXPECT_EQ(run({"config", "get", "nothing_here"}).code, 1);
}

TEST_F(CliTest, WalletCreditWithAReferenceAppliesOnceAndShowsInTheUserRecord) {
    Outcome first = run({"wallet", "credit", std::to_string(user), "1.25", "admin", "--ref", "ticket-42"});
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_NE(first.out.find("applied"), std::string::npos);
    // The same credit again is a success with code 0, not an error, so an operator can repeat a
    // command whose result was lost.
    Outcome again = run({"wallet", "credit", std::to_string(user), "1.25", "admin", "--ref", "ticket-42"});
    ASSERT_EQ(again.code, 0);
    EXPECT_NE(again.out.find("already applied"), std::string::npos) << again.out;
    // This credit has no reference and uses the eighth decimal place, the finest amount the test
    // expects to be accepted.
    ASSERT_EQ(run({"wallet", "credit", std::to_string(user), "0.00000001", "admin"}).code, 0);

    Json shown = show();
    // 1.25 counted once plus 0.00000001 is 1.25000001; had the repeat been applied too, it would
    // be 2.50000001. The amounts are compared as text, so no floating-point rounding can hide the
    // last digit.
    EXPECT_EQ(shown.at("balance"), "1.25000001");
    EXPECT_EQ(shown.at("ledger_sum"), shown.at("balance"));
    EXPECT_EQ(shown.at("user").at("ID"), user);
    // Three commands succeeded but only two entries exist, because the repeat wrote none. The list
    // runs newest first, which puts the credit with the reference at index 1.
    ASSERT_EQ(shown.at("last_entries").size(), 2u);
    EXPECT_EQ(shown.at("last_entries")[1].at("reference"), "ticket-42");

    // 5 is more than the 1.25000001 held, so the debit is well formed but refused, with code 1.
    Outcome debit = run({"wallet", "debit", std::to_string(user), "5", "admin"});
    EXPECT_EQ(debit.code, 1);
    EXPECT_NE(debit.err.find("insufficient"), std::string::npos);

    // These fail as amounts, before any question of the wallet, hence code 2: zero, a negative,
    // nine decimals where eight are the limit, letters, an exponent and an empty word.
    for (const char* amount : {"0", "-1", "1.123456789", "abc", "1e3", ""}) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(run({"wallet", "credit", std::to_string(user), amount, "admin"}).code, 2);
    }
    // Here the amount is good, and the unknown user or the reason containing spaces is what gets
    // refused, hence code 1.
    EXPECT_EQ(run({"wallet", "credit", "99999", "1", "admin"}).code, 1);
    EXPECT_EQ(run({"wallet", "credit", std::to_string(user), "1", "not a reason"}).code, 1);
}

// In the stored record is_black is 2 for a blocked player and 1 for one who is not; it is not a
// true or false value.
TEST_F(CliTest, BlockAndUnblockSetIsBlackAndTheNextLoginCarriesIt) {
    ASSERT_EQ(run({"user", "block", std::to_string(user)}).code, 0);
    EXPECT_EQ(show().at("user").at("is_black"), 2);
    {
        // The inner scope closes the rig before the next command opens the directory. The login
        // names the device used in SetUp, so it reaches the player who was just blocked.
        ServiceRig rig(dir.path);
        EXPECT_EQ(rig.services->accounts.login(kTestApp, {"phone-cli", "", "", ""}).value.user.isBlack, 2);
    }
    ASSERT_EQ(run({"user", "unblock", std::to_string(user)}).code, 0);
    EXPECT_EQ(show().at("user").at("is_black"), 1);
    EXPECT_EQ(run({"user", "block", "424242"}).code, 1);
    // "x" is not a number and fails as usage with 2, while 424242 above is a proper id that no
    // player has and fails with 1.
    EXPECT_EQ(run({"user", "show", "x"}).code, 2);
}

TEST(ServerSettings, BadValuesAreNamedAndKeysAreNeverPrinted) {
    // Exactly 16 characters, so it passes as an app_key. The "short-secret" in the second case has
    // 12 and is refused for its length.
    const std::string secret = "sixteen-chars-ok";
    struct Case {
        const char* name;
        std::string text;
        const char* says;  // nullptr: accepted
    };
    const std::vector<Case> cases{
        {"both kinds", R"({"servers": {"test": {"app_id": 101, "app_key": ")" + secret +
                           R"(", "iv": "1234567890123456"}, "release": [{"app_id": 201, "app_key": ")" + secret +
                           R"(", "iv": "1234567890123456", "header_app_ids": [2]}]}})",
         nullptr},
        {"short key", R"({"servers": {"test": {"app_id": 101, "app_key": "short-secret", "iv": "1234567890123456"}}})",
         "app_key must be 16, 24 or 32"},
        {"short IV", R"({"servers": {"test": {"app_id": 101, "app_key": ")" + secret + R"(", "iv": "12"}}})",
         "iv must be 16"},
        {"unknown kind", R"({"servers": {"staging": {}}})", "test and release"},
        {"no app id", R"({"servers": {"test": {"app_key": ")" + secret + R"(", "iv": "1234567890123456"}}})",
         "app_id is missing"},
        {"workers out of range", R"({"limits": {"workers": 0}})", "limits.workers"},
        {"timeout of the wrong kind", R"({"limits": {"read_timeout_ms": "5s"}})", "limits.read_timeout_ms"},
        {"day offset out of range", R"({"day": {"utc_offset_minutes": 2000}})", "day.utc_offset_minutes"},
        {"not JSON", "{servers", "not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = server::cli::parseSettings(c.text, "settings.json");
        if (!c.says) {
            ASSERT_TRUE(r.settings) << r.error;
            // One app comes from the single "test" object and one from the "release" array. Only
            // the release entry lists header_app_ids, so its alias list is {2} and the other's is
            // empty.
            EXPECT_EQ(r.settings->apps.size(), 2u);
            for (const auto& app : r.settings->apps)
                EXPECT_EQ(app.headerAliases,
                          app.kind == "release" ? std::vector<std::int64_t>{2} : std::vector<std::int64_t>{});
            continue;
        }
        EXPECT_FALSE(r.settings);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        // Both keys are looked for in every refusal, including those about another member, since
        // an error text may end up in a terminal or a log.
        EXPECT_EQ(r.error.find("short-secret"), std::string::npos) << "a key was printed";
        EXPECT_EQ(r.error.find(secret), std::string::npos) << "a key was printed";
    }
}

// Processes on one database each name their payout worker, so one that restarts takes back only
// its own unfinished payouts, never a claim another process is paying right now.
TEST(CashOutSettings, EachProcessHasAWorkerNameOfItsOwnUnlessTheFileNamesIt) {
    TempDir dir;
    // Each call overwrites the same file. After a failed read it answers default settings, so the
    // test goes on and reports the later checks too.
    auto read = [&](const std::string& text) {
        const auto path = dir.path / "settings.json";
        std::ofstream(path) << text;
        std::string error;
        auto s = server::cli::readCashOutSettings(path.string(), error);
        EXPECT_TRUE(s) << error;
        return s.value_or(server::cli::CashOutSettings{});
    };
    // The withdrawal member is present but holds no worker_name, and that alone must leave the
    // flag false.
    EXPECT_FALSE(read(R"({"withdrawal": {"max_per_day": 3}})").workerNamed);
    auto named = read(R"({"withdrawal": {"worker_name": "p2"}})");
    EXPECT_TRUE(named.workerNamed);
    EXPECT_EQ(named.options.workerName, "p2");

    using server::cli::workerNameFor;
    EXPECT_EQ(workerNameFor(8081), workerNameFor(8081)) << "a restart on its port is the same worker";
    EXPECT_NE(workerNameFor(8081), workerNameFor(8082));
    // Port 0 gets a name of its own as well. The loop below holds names to 64 characters, up to
    // 65535, the highest port.
    EXPECT_NE(workerNameFor(0), workerNameFor(8081));
    for (int port : {0, 8081, 65535}) EXPECT_LE(workerNameFor(port).size(), 64u);
}

}  // namespace
