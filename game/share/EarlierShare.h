#pragma once
// The rules of the earlier share screen (apprentice slots, prize pool, cumulative reward) and the
// earlier interface's local records: the prize pool and one record per calendar day of the coins
// taken from each apprentice.

#include <string>
#include <vector>

#include "engine/loop/Random.h"
#include "protocol/Decimal.h"
#include "protocol/InviteRecords.h"

namespace EarlierShare {

// Slots shown for `apprentices`: 12 below 12, else one more than there are.
int SlotCount(int apprentices);
// Scrolling only when the slots are not the plain dozen.
inline bool SlotsScroll(int apprentices) { return SlotCount(apprentices) != 12; }
// The multiple of the i-th (0-based) contribution of a day.
float Multiple(int i, engine::Random& random);
// Today's contribution of one apprentice: each value times its multiple, summed, cut to a whole.
int TodayValue(const std::vector<int>& contributions, engine::Random& random);
// Coins of the prize pool's (k + 1)-th opening.
int PrizeCoins(int opened, engine::Random& random);
// The cumulative reward in yuan for a receive count.
Decimal CumulativeReward(int receiveCount);

}  // namespace EarlierShare


// Keys of ShareDataManager that the earlier screen reads (see game/share/Share.h for the ids).
namespace EarlierShareStore {
inline constexpr const char* kPrizePool = "key_prize_pool_money";
inline constexpr const char* kPrizePoolStart = "1000000.00";
inline constexpr const char* kReceiveNum = "key_receive_reward_num";
inline constexpr const char* kIsActive = "key_is_active";
inline constexpr const char* kInviteUserCount = "key_invite_user_count";

Decimal prizePool();
// The pool less `money`; never below zero.
void deletePrizePool(Decimal money);
int receiveNum();
void addReceiveNum();
// Today's record ("yyyy/MM/dd" key), or an empty one.
protocol::LocalData getCurrentDayConsume();
void addCurrentDayConsume(int coin);
// Records `coin` as taken today from apprentice `userId`.
void setTaken(int userId, int coin);
std::string TodayKey();
}  // namespace EarlierShareStore
