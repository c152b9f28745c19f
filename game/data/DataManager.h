#pragma once
// Start and login bookkeeping, level numbers, ad counters with their analytics milestones,
// switches, the sign-in day and the older float balance, all in the local store.
//
// Keys written "base + tag" are the base followed by BaseTag ("key_level_nun" -> "key_level_nun_pqz").
// Days are local "yyyy-MM-dd" texts and moments local date-time texts (DateText), read from
// TimeUtils::Now(). A stored moment that cannot be read counts as now, and is logged.
//
// Index:
//   first login and starts    setCreateTime, getCreateTime, CreateDay, setLoginTime, getLoginTime,
//                             StartCount, LoginDayNum, isFirstLogin, GetDateTime
//   ads                       addRv, getRvCount, Send_DNU_RV, CurrentDayRvCount, addInter, getInterCount
//   levels and switches       SetLevelNum, getLevelNum, MaxLevel, PassCount, IsGuideComplete, Bgm_Set,
//                             Sound_Set, isSignin, ShareCount
//   older balance and coins   getCurrentMoney, setCurrentMoney, addMoney, getCoin, addCoin
//   keys no other part uses   from KillMonsterJob on, and the small utilities

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/framework/util/TimeUtils.h"

namespace engine {
class Image;
class Node;
}  // namespace engine

class DataManager {
public:
    using DateTime = TimeUtils::DateTime;

    DataManager() = delete;

    static inline const std::string BaseTag = "_pqz";
    static std::string Tagged(std::string_view base) { return std::string(base) + BaseTag; }

    // Calls into parts of the game that this library does not link yet. Each is optional; an
    // unset one is skipped. Cleared by Singletons::resetAll().
    struct Links {
        std::function<std::string()> hostChannel;                      // distribution channel
        std::function<void(float balance)> updateUserInfo;              // legacy balance report
        std::function<void(const std::string& coins)> addContribute;   // invitation contribution
    };
    static Links& links();

    // ---- first login and starts ----
    // Takes the stored login record (created_at, login_at as Unix seconds, is_register).
    template <class LoginRecord>
    static void setCreateTime(const LoginRecord& response) {
        setCreateTime(response.created_at, response.login_at, response.is_register);
    }
    static void setCreateTime(int64_t createdAt, int64_t loginAt, int isRegister);
    static DateTime getCreateTime();  // now when never stored (and not stored then)
    static std::string CreateDay();
    // Every start: the login moment, the start count "login_num", the second-day return.
    static void setLoginTime();
    static DateTime getLoginTime();
    static int StartCount();
    static void StartCount(int value);  // adds value, records the day
    static int LoginDayNum();            // records today first when no day is stored yet
    static void LoginDayNum(int ignored);
    static bool isFirstLogin();
    static DateTime GetDateTime(int64_t timeStamp);  // Unix seconds to a moment

    // ---- ads ----
    static void addRv();
    static int getRvCount();
    static void Send_DNU_RV();
    static int CurrentDayRvCount();
    static void addInter();
    static int getInterCount();

    // ---- levels and switches ----
    static void SetLevelNum(int value);
    static int getLevelNum();  // stored values below 2 read as 1
    static int MaxLevel();
    static int PassCount();
    static void PassCount(int value);
    static bool IsGuideComplete();
    static void IsGuideComplete(bool value);
    static bool Bgm_Set();
    static void Bgm_Set(bool on);
    static bool Sound_Set();
    static void Sound_Set(bool on);
    static bool isSignin();
    static void isSignin(bool value);  // true stores today; false changes nothing
    static int ShareCount();
    static void ShareCount(int value);

    // ---- older balance (float yuan) and coins ----
    static float getCurrentMoney();  // rounded to three decimals
    static void setCurrentMoney(float money);
    static void addMoney(float money);
    static int getCoin();
    static void addCoin(int coin, int id);

    static std::string af_adset_id();
    static void af_adset_id(std::string_view value);
    static std::string af_keyevent();
    static void af_keyevent(std::string_view value);

    // ---- keys that no other part uses ----
    // Daily counters on the server day: a new day resets them to 0 when they are read.
    static int KillMonsterJob();
    static void KillMonsterJob(int value);
    static int RobRedCount();
    static void RobRedCount(int value);
    static int ChangzhuRedCount();
    static void ChangzhuRedCount(int value);

    static int PhoneQiandaoState();
    static void PhoneQiandaoState(int value);
    static int NewbeeTaskDay();
    static void NewbeeTaskDay(int value);
    static int RedTatal();
    static void RedTatal(int value);
    static int AtQiandaoDay();
    static void AtQiandaoDay(int value);
    static std::string QdSc();
    static void QdSc(std::string_view value);
    static int TaskDay();  // distinct days, like LoginDayNum but without analytics
    static void TaskDay(int ignored);
    static std::string WxOpenId();
    static void WxOpenId(std::string_view value);
    static std::string WxTokenId();
    static void WxTokenId(std::string_view value);
    // The every-task record; an empty object when none (or an unreadable one) is stored.
    static nlohmann::json EveryTaskConfig();
    static void EveryTaskConfig(const nlohmann::json& record);
    static int ChipHongdianIsOn();
    static void ChipHongdianIsOn(int value);
    static int PlanListCount();
    static void PlanListCount(int value);
    static std::string PoolNumber();
    static void PoolNumber(std::string_view value);
    static std::string PrizePoolRefreshTime();
    // Stores the time and draws a new five-digit pool number whose first three digits follow the
    // local hour (100-299 before 9, 300-599 from 9 to 11, 700-999 from 12 on).
    static void setPrizePoolTime(std::string_view time);
    static int CurrentDayCallNum();
    static void CurrentDayCallNum(int value);
    static std::string UserFiveFlsh();
    static void splitSaveFlshNumber(int index);
    static int CommonFlshNumber();
    static void CommonFlshNumber(int value);
    static DateTime ActivityDay();
    static void ActivityDay(DateTime value);
    static bool HasCash();
    static void HasCash(bool value);
    static int GravityNum();
    static void setGravityNum(bool isDefult);  // 3, or one fewer
    static int UniversalNum();
    static void setUniversalNum(bool isDefult);
    static int Score();
    static void Score(int value);
    static int RedInt();
    static void RedInt(int value);
    static int MergaLotteryRedNum();
    static void MergaLotteryRedNum(int value);
    static int CurrentLottery();
    static void CurrentLottery(int value);
    static float CurrentDebris();  // rounded to one decimal
    static void CurrentDebris(float value);
    static int MergaRedNum();
    static void MergaRedNum(int value);
    static int ShowVideo();
    static void ShowVideo(int value);
    static int RedBagGiveUp();
    static void RedBagGiveUp(int value);
    static int ShowAli();
    static void ShowAli(int value);
    static int Nat();
    static void Nat(int value);
    static int CompositeCount();
    static void CompositeCount(int value);
    static std::string DailyRedTime();
    static void DailyRedTime(std::string_view day);
    static int Amount();
    static void Amount(int value);
    static inline const std::string KeyMaxScore = "key_max_score" + BaseTag;  // declared, never used

    static bool IsOrganic() { return false; }
    static bool isOrganic() { return false; }
    static void SetOrganic(bool organic);

    // ---- utilities ----
    // Entries that are not integers read as 0 (logged).
    static std::vector<int> stringToIntListForDouHao(std::string_view text);
    static std::string listIntToString(const std::vector<int>& values);
    static void clearChildrens(engine::Node& node);
    static std::string getChipResourcesName(int value);
    static void ImageGray(engine::Image& image, bool isgray);
};
