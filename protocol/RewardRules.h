#pragma once
// The coin and cash rules the client and the server must agree on: coins to yuan for the piggy
// bank claim, yuan to coins for reward answers, and the share of a paid video's coins that goes
// into the piggy bank. The server caps a claim by these, so a client that computes them
// differently would see its claims cut.

#include <cstdint>

#include "protocol/Decimal.h"

namespace protocol::rewards {

inline constexpr std::int64_t kCoinsPerYuan = 10000;
inline constexpr std::int64_t kUnitsPerCoin = Decimal::kScale / kCoinsPerYuan;

// Whole cents, fractions of a cent dropped toward zero: 12345 coins are 1.23 yuan, -12345 -1.23.
inline Decimal coinToMoney(std::int64_t coins) { return Decimal::fromUnits(coins * kUnitsPerCoin).cutToCents(); }

// Cut toward zero: 0.35 yuan is 3500 coins.
inline std::int64_t moneyToCoins(Decimal money) { return money.units() / kUnitsPerCoin; }

// Rewards are counted from 1; the first seven take the start share, the eighth and later the end.
inline constexpr int kStartShareRewards = 7;

inline constexpr int piggyPercent(std::int64_t rewardOrdinal, int startPercent, int endPercent) {
    return rewardOrdinal <= kStartShareRewards ? startPercent : endPercent;
}

// The coins one reward adds to the piggy bank: percent of its coins, the fraction dropped.
inline constexpr std::int64_t piggyCoins(std::int64_t rewardCoins, int percent) {
    return rewardCoins * percent / 100;
}

}  // namespace protocol::rewards
