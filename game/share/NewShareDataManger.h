#pragma once
// The invitation state of this run and its contribution rules. Members live for the process
// (tests clear them through Singletons::resetAll()); what must outlast it is written to the local
// store and to the server's user data and cache.
//
// Decisions of ours: the per-video report runs after each rewarded video the server confirmed;
// the day count of the master's cap is the whole days since the relation was made (a new one
// is day 0); the contribution-coin balance grows by what the server's contribution record adds
// between two reads, so withdrawals taken from it on this device are not given back.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "protocol/CommConfigBean.h"
#include "protocol/Decimal.h"
#include "protocol/InviteRecords.h"

class NewShareDataManger {
public:
    // Local store keys.
    static constexpr const char* kContributionCoin = "CONTRIBUTIONCOIN";
    static constexpr const char* kLastTimeCoin = "lasttimecoin";
    static constexpr const char* kLookRvCount = "lookrvcount";
    static constexpr const char* kGrandsonLookRvCount = "grondsonlookrvcount";
    // Ours: the server's contribution total already turned into coins on this device.
    static constexpr const char* kContributionSeen = "contributionseen";
    // Server user data and cache keys.
    static constexpr const char* kDataMasterCoin = "mastercoin";
    static constexpr const char* kDataLookRvCount = "lookrvcount";
    static constexpr const char* kDataNew1000 = "newapprentice1000";
    static constexpr const char* kDataNewApprentice = "newapprentice";
    static constexpr const char* kCacheEveryDay = "everydaylook";
    static constexpr const char* kCacheWithdrawNumber = "withdrawisoknumber";
    static constexpr int kOnceCoin = 1000;
    static constexpr int kGrandDailyReports = 14;

    static protocol::DisipleData AllDisipleData;
    static std::vector<int> NewAppentice;
    static std::vector<bool> SonWdTypeList;
    static protocol::ContributionData contributionData;
    static std::vector<protocol::ShareTaskWd> shareTask;
    static std::map<std::string, std::shared_ptr<engine::Sprite>> WxHeadSon;
    static protocol::LookRvCount look;
    static protocol::EveryDayRedClass every;
    static int everydayred;
    static bool isRegister;
    static std::vector<protocol::ShareWithdraw> shareWithdraw;
    static int isWd;
    static int add;

    static protocol::DisipleData GetDisiple() { return AllDisipleData; }
    static void SetDisiple(const protocol::DisipleData& d) { AllDisipleData = d; }
    static int GetAllDisiple() { return AllDisipleData.disciple_contribution; }

    static int GetContributionCoin();
    static void SetContributionCoin(int coin);
    static void AddContributionCoin(int coin);
    // Credits what the record's totals grew by since the last one seen (see above).
    static void TakeContributionData(const protocol::ContributionData& data);

    static std::vector<protocol::LastTimeData> GetLastCoin();
    static void SetLastCoin(const std::vector<protocol::LastTimeData>& list);

    static int GetLookRvCount();
    static void SetLookRvCoun(int count);
    static int GetGrandsonRv();
    static void SetGrandsonRv(int count);
    static void AddGrandsonRv(int a);

    static void AddEveryDayRed();
    static bool isAddMastCoin();
    static int GetLookRvgiveCoin();
    static int GetLookRvGiveCoinGrandSon();
    // One confirmed video of this player, reported to the masters.
    static void AddLookRvCount();
    static void Add1000Coin();
    static void AddShareWithdrawNumber(Decimal money);
    // Times an invitation withdrawal of `money` was taken today.
    static int WithdrawNumber(Decimal money);

    static bool GetSonWdType(std::size_t index);
    static void AddSonWdType(bool value) { SonWdTypeList.push_back(value); }
    static void SetSonWdType() { SonWdTypeList.clear(); }

    static void AddWXHeadSprite(const std::string& name, std::shared_ptr<engine::Sprite> sprite);
    static std::shared_ptr<engine::Sprite> GetWXHeadSprite(const std::string& name);

    static void InputHttpNewAppentice(int userid);

    // The whole days since the relation was made; 0 without one.
    static int RelationDays();

    static void Reset();

private:
    static protocol::CommConfigBean config();
};
