// The cash balance and its neighbours in the store: what a fresh install reads, the cut and
// round rules of the balance texts, and that every value survives a restart of the store.

#include "game/data/CommDataManager.h"

#include <gtest/gtest.h>

#include <functional>

#include "game/data/DataManager.h"
#include "game/data/LocalStore.h"
#include "game/data/RewardNewManager.h"
#include "game/data/UserNetData.h"
#include "tests/game/data/StoreFixture.h"

namespace {

using datatest::StoreTest;

// Checks that the cash balance, the counters and the flags are read, rounded and stored as
// expected. Tests write through CommDataManager or put text straight into LocalStore, then usually
// call restart() so that the values read next come from the store. The manager is fetched again
// through Instance() after a restart. Amounts are Decimals parsed from text, so cents compare
// exactly; this helper dereferences the parse result, so its text must be a valid decimal.
Decimal d(const char* text) { return *Decimal::parse(text); }

using FreshInstall = StoreTest;

// Runs a table of getters against an empty store and then looks for keys they might have left
// behind. A new getter with a default belongs in the table, and its key in the list below it.
TEST_F(FreshInstall, ReadsTheDefaultsAndWritesNothing) {
    CommDataManager& comm = CommDataManager::Instance();
    struct Reading {
        const char* what;
        // Each reading is turned into text so that bools, ints, decimals and strings fit one
        // table. A bool therefore reads "0" or "1", and the older float balance reads "0.000000",
        // because std::to_string prints six decimals.
        std::function<std::string()> read;
        const char* expected;
    } readings[] = {
        {"balance", [&] { return comm.getCurrentMoney().format(2); }, "0.00"},
        {"level number", [] { return std::to_string(DataManager::getLevelNum()); }, "1"},
        {"pass count", [] { return std::to_string(DataManager::PassCount()); }, "1"},
        {"music", [] { return std::to_string(DataManager::Bgm_Set()); }, "1"},
        {"sound", [] { return std::to_string(DataManager::Sound_Set()); }, "1"},
        {"tutorial finished", [] { return std::to_string(DataManager::IsGuideComplete()); }, "0"},
        {"piggy bank shown", [&] { return std::to_string(comm.isShowCgg()); }, "1"},
        {"normal user", [&] { return std::to_string(comm.isNormalUser()); }, "1"},
        {"rewarded videos", [&] { return std::to_string(comm.getRvCount()); }, "0"},
        {"give-ups", [&] { return std::to_string(comm.getGiveUpNum()); }, "0"},
        {"shock", [&] { return std::to_string(comm.isShock()); }, "1"},
        {"music mute", [&] { return std::to_string(comm.isMusicMute()); }, "0"},
        {"proportion", [] { return RewardNewManager::Instance().getProportion().toString(); }, "-1"},
        {"older balance", [] { return std::to_string(DataManager::getCurrentMoney()); }, "0.000000"},
        {"max level", [] { return std::to_string(DataManager::MaxLevel()); }, "0"},
        {"signed in today", [] { return std::to_string(DataManager::isSignin()); }, "0"},
        {"create day", [] { return DataManager::CreateDay(); }, ""},
        {"gravity props", [] { return std::to_string(DataManager::GravityNum()); }, "3"},
        {"pool number", [] { return DataManager::PoolNumber(); }, "00000"},
        {"prize pool time", [] { return DataManager::PrizePoolRefreshTime(); }, "1,1"},
        {"five flash", [] { return DataManager::UserFiveFlsh(); }, "0,0,0,0,0,0,0"},
        {"plan list", [] { return std::to_string(DataManager::PlanListCount()); }, "-1"},
        {"amount", [] { return std::to_string(DataManager::Amount()); }, "100"},
        {"new player", [] { return std::to_string(UserNetData::Instance().getUserNetInfo().isNewUser); }, "1"},
    };
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.read(), r.expected);
    }
    // This must come after the loop: a getter that stores its default on first read would show up
    // here as an existing key.
    for (const char* key : {"key_comm_current_money", "key_level_nun_pqz", "key_pass_count_pqz", "key_bgm_pqz",
                            "key_sound_pqz", "key_guide_complete", "key_comm_cgg", "key_money_proportion",
                            "key_user_net_info", "key_current_money_pqz"}) {
        EXPECT_FALSE(LocalStore::hasKey(key)) << key << " was written by a read";
    }
    // Reading a key that is absent is a normal case and must not be logged as a store problem.
    EXPECT_EQ(log_.count("LocalStore"), 0);
}

using Balance = StoreTest;

// Setting cuts extra digits and adding rounds the sum, so the same 2.999 ends differently: set
// directly it is stored as 2.99, while 2.00 + 0.999 becomes 3.00. Below zero, cutting goes toward
// zero (-1.239 to -1.23) and a half cent rounds away from it (-0.005 to -0.01).
TEST_F(Balance, SetCutsAndAddRoundsToCentsAcrossARestart) {
    enum class Op { Set, Add };
    struct Case {
        const char* what;
        const char* before;  // stored text, or null for none
        Op op;
        const char* amount;
        const char* stored;
    } cases[] = {
        {"set cuts", nullptr, Op::Set, "2.999", "2.99"},
        {"add rounds", "2.00", Op::Add, "0.999", "3.00"},
        {"set cuts toward zero", nullptr, Op::Set, "-1.239", "-1.23"},
        {"add rounds half away from zero", "0", Op::Add, "-0.005", "-0.01"},
        {"add keeps under half a cent out", "0.00", Op::Add, "0.004", "0.00"},
        {"set of a large balance keeps its cents", nullptr, Op::Set, "1234567.899", "1234567.89"},
        {"add on a balance the server gave", "10.5", Op::Add, "0.25", "10.75"},
        {"add on nothing stored", nullptr, Op::Add, "1.2", "1.20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Wiping the store for each case makes a null "before" mean that no balance key exists,
        // rather than one left by the last case.
        ASSERT_TRUE(LocalStore::deleteAll());
        if (c.before) {
            ASSERT_TRUE(LocalStore::setString(CommDataManager::kCurrentMoney, c.before));
        }
        CommDataManager& comm = CommDataManager::Instance();
        EXPECT_TRUE(c.op == Op::Set ? comm.setCurrentMoney(d(c.amount)) : comm.addCurrentMoney(d(c.amount)));
        restart();
        // The text itself is compared because the stored form has two decimals: 1.2 added to
        // nothing is kept as "1.20".
        EXPECT_EQ(LocalStore::getString(CommDataManager::kCurrentMoney), c.stored);
        EXPECT_EQ(CommDataManager::Instance().getCurrentMoney(), d(c.stored));
    }
}

TEST_F(Balance, AddLogsTheAmountAndReportsTheNewBalance) {
    CommDataManager::Instance().setCurrentMoney(d("1.10"));
    CommDataManager::Instance().addCurrentMoney(d("0.3"));
    // The log carries the amount as given, "0.3", not padded to cents and not the new balance.
    EXPECT_TRUE(log_.contains("add_money>>>>0.3"));
    // The reported balance is a JSON number, 1.10 + 0.3 = 1.4, not the stored text.
    EXPECT_EQ(lastUserSet("user_dollar_number"), nlohmann::json(1.4));
}

TEST_F(Balance, UnreadableTextReadsAsZeroAndIsLogged) {
    // The comma makes this text unreadable as a decimal; it goes in directly because the setter
    // takes only a Decimal.
    ASSERT_TRUE(LocalStore::setString(CommDataManager::kCurrentMoney, "12,50"));
    restart();
    EXPECT_EQ(CommDataManager::Instance().getCurrentMoney(), Decimal{});
    EXPECT_TRUE(log_.contains("\"12,50\" is not a decimal"));
    // A credit on top starts again from zero rather than failing.
    CommDataManager::Instance().addCurrentMoney(d("0.5"));
    // Counting from zero gives 0 + 0.5, and the unreadable text is replaced by "0.50".
    EXPECT_EQ(LocalStore::getString(CommDataManager::kCurrentMoney), "0.50");
}

using Counters = StoreTest;

TEST_F(Counters, RvCountTakesTheServerValueOrCountsOne) {
    CommDataManager& comm = CommDataManager::Instance();
    comm.setRvCount(4);
    // -1 asks for one more instead of giving a value, so 4 becomes 5.
    comm.setRvCount(-1);
    EXPECT_EQ(comm.getRvCount(), 5);
    // Zero is a real value from the server and must replace the 5, not be taken as "nothing
    // given".
    comm.setRvCount(0);
    restart();
    EXPECT_EQ(CommDataManager::Instance().getRvCount(), 0);
}

TEST_F(Counters, FlagsAndCountsSurviveARestart) {
    CommDataManager& comm = CommDataManager::Instance();
    comm.addGiveUpNum();
    comm.addGiveUpNum();
    comm.addHomeShow();
    comm.setCgg(false);
    comm.setDeviceCheckFlag(1);
    comm.setMusicMute(true);
    comm.setShock(false);
    comm.agreeXy();
    restart();
    CommDataManager& again = CommDataManager::Instance();
    EXPECT_EQ(again.getGiveUpNum(), 2);
    EXPECT_EQ(again.getHomeShow(), 1);
    EXPECT_FALSE(again.isShowCgg());
    // The device flag was set to 1, and that alone makes the user not normal, also after a
    // restart.
    EXPECT_FALSE(again.isNormalUser());
    EXPECT_TRUE(again.isMusicMute());
    // Muting the music leaves the separate audio mute as it was.
    EXPECT_FALSE(again.isAudioMute());
    EXPECT_FALSE(again.isShock());
    EXPECT_TRUE(again.isAgreeXy());
    // With the device flag back at 0, the risk flag of 2 alone still makes the user not normal;
    // the user is normal again once both are 0.
    again.setDeviceCheckFlag(0);
    again.setRiskCheckFlag(2);
    EXPECT_FALSE(again.isNormalUser());
    again.setRiskCheckFlag(0);
    EXPECT_TRUE(again.isNormalUser());
}

}  // namespace
