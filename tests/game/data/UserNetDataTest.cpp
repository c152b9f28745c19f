// The play record: a fresh copy per read, the upload rule (needAsync, offline), the stored JSON
// and what an unreadable stored text turns into.

#include "game/data/UserNetData.h"

#include <gtest/gtest.h>

#include "game/data/LocalStore.h"
#include "game/net/CommHttpManager.h"
#include "game/net/OfflineManager.h"
#include "tests/game/data/StoreFixture.h"

namespace {

using PlayRecord = datatest::StoreTest;

// Asks for the instance on each call, since restart() replaces it and a reference kept from before
// would dangle.
const std::vector<CommHttpManager::UserDataCall>& uploads() { return CommHttpManager::Instance().savedUserData(); }

TEST_F(PlayRecord, NewRecordIsHandedOutButNotStoredUntilSaved) {
    UserNetInfo info = UserNetData::Instance().getUserNetInfo();
    EXPECT_EQ(info, UserNetInfo{});
    EXPECT_TRUE(info.isNewUser);
    EXPECT_TRUE(info.needAsync);
    // Reading a missing record hands out defaults without writing them, so the key appears only
    // after a save.
    EXPECT_FALSE(LocalStore::hasKey(UserNetData::kKey));

    // Each read is a copy: changing one does not change the next.
    info.levelId = 9;
    EXPECT_EQ(UserNetData::Instance().getUserNetInfo().levelId, 0);
    UserNetData::Instance().saveUserInfo(info);
    UserNetInfo stored = UserNetData::Instance().getUserNetInfo();
    EXPECT_EQ(stored.levelId, 9);
    stored.levelId = 10;
    EXPECT_EQ(UserNetData::Instance().getUserNetInfo().levelId, 9);
}

TEST_F(PlayRecord, StoredAsJsonWithTheFieldNamesInOrder) {
    UserNetInfo info;
    info.isNewUser = false;
    info.rewardIndex = 3;
    info.shopId = 2;
    info.levelId = 14;
    info.passLevel = 13;
    info.adCount = 5;
    // Parsed from text so that the amount is exactly 12.34 and is written with those digits.
    info.totalMoney = *Decimal::parse("12.34");
    info.withDrawCount = *Decimal::parse("0.3");
    UserNetData::Instance().saveUserInfo(info);
    // Comparing the whole text pins the member order and the form of the amounts, which are plain
    // JSON numbers without quotes.
    EXPECT_EQ(LocalStore::getString(UserNetData::kKey),
              R"({"isNewUser":false,"needAsync":true,"rewardIndex":3,"has100":false,"isYd":false,"shopId":2,)"
              R"("levelId":14,"passLevel":13,"adCount":5,"wdIndex":0,"totalMoney":12.34,"withDrawCount":0.3})");
    restart();
    EXPECT_EQ(UserNetData::Instance().getUserNetInfo(), info);
}

TEST_F(PlayRecord, UploadFollowsNeedAsyncAndTheOfflineFlag) {
    struct Case {
        const char* what;
        bool offline;
        bool needAsync;
        bool uploaded;
    } cases[] = {
        {"online, changed here", false, true, true},
        {"offline", true, true, false},
        {"received from the server", false, false, false},
        {"received while offline", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with an empty upload list, so the count below belongs to this case's
        // single save.
        restart();
        // Despite its question-like name, this call sets the flag.
        if (c.offline) OfflineManager::Instance().isOffLine(true);
        UserNetInfo info;
        info.passLevel = 7;
        info.needAsync = c.needAsync;
        UserNetData::Instance().saveUserInfo(info);
        ASSERT_EQ(uploads().size(), c.uploaded ? 1u : 0u);
        if (c.uploaded) {
            EXPECT_EQ(uploads()[0].key, "user_info");
            // The upload carries the same text that was written to the store.
            EXPECT_EQ(uploads()[0].value, LocalStore::getString(UserNetData::kKey));
        }
        // The local save happens in all four cases, even when nothing is uploaded. needAsync reads
        // true after the restart although two cases saved it as false, so a false value holds back
        // only the save it came with.
        restart();
        UserNetInfo back = UserNetData::Instance().getUserNetInfo();
        EXPECT_EQ(back.passLevel, 7);
        EXPECT_TRUE(back.needAsync);  // so the next local change is uploaded
    }
}

TEST_F(PlayRecord, AdCountIsSavedAndUploaded) {
    UserNetData::Instance().addAdCount();
    restart();
    UserNetData::Instance().addAdCount();
    EXPECT_EQ(UserNetData::Instance().getUserNetInfo().adCount, 2);
    // The first upload went with the previous run's instance, leaving one. Its count is 2 because
    // the second addition continues from the stored 1.
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(protocol::parse<UserNetInfo>(uploads()[0].value)->adCount, 2);
}

TEST_F(PlayRecord, UnreadableStoredTextGivesTheDefaultRecordAndIsLogged) {
    // The first text is cut off, while the other two are valid JSON of another kind; all of them
    // end in the same message and the default record.
    struct Case {
        const char* stored;
        const char* logged;
    } cases[] = {
        {"{\"levelId\":", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {"null", "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(LocalStore::setString(UserNetData::kKey, c.stored));
        restart();
        // Clears earlier output so that the messages matched below come from this read.
        log_.clear();
        EXPECT_EQ(UserNetData::Instance().getUserNetInfo(), UserNetInfo{});
        EXPECT_TRUE(log_.contains(c.logged));
        EXPECT_TRUE(log_.contains("stored play record is unreadable"));
    }
    // Members of the wrong kind keep their defaults; the rest of the record still reads.
    ASSERT_TRUE(LocalStore::setString(UserNetData::kKey, R"({"levelId":"five","passLevel":4,"totalMoney":"1.5"})"));
    // No restart lies between the write and this read, so the record must come from the store and
    // not from a copy kept in memory. A decimal in quotes is accepted for totalMoney, while text
    // in the integer levelId is logged and skipped.
    UserNetInfo info = UserNetData::Instance().getUserNetInfo();
    EXPECT_EQ(info.levelId, 0);
    EXPECT_EQ(info.passLevel, 4);
    EXPECT_EQ(info.totalMoney, *Decimal::parse("1.5"));
    EXPECT_TRUE(log_.contains("UserNetInfo.levelId is a string of the wrong kind"));
}

}  // namespace
