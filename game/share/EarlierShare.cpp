/*
 * Computes the numbers of the earlier share screen and keeps its local records. The rule functions
 * work from counts and a random source passed in and touch no storage. The store functions keep
 * text in LocalStore: a day's record is read whole, changed and written back under TodayKey, so a
 * new date starts from an empty record.
 */
#include "game/share/EarlierShare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/data/LocalStore.h"
#include "game/framework/util/TimeUtils.h"
#include "protocol/Fields.h"

namespace EarlierShare {

// 11 apprentices give 12 slots and 12 give 13, so at least one slot stays free.
int SlotCount(int apprentices) { return apprentices < 12 ? 12 : apprentices + 1; }

// Bands go by the 1-based position: i = 2 is the third and doubles, i = 3 is the fourth and draws
// 1.4 or 1.5. The draw is fresh on each call, so the same input can give different totals.
float Multiple(int i, engine::Random& random) {
    const int n = i + 1;
    if (n <= 3) return 2.f;
    if (n <= 10) return random.range(0, 2) == 0 ? 1.4f : 1.5f;
    if (n <= 19) return random.range(0, 2) == 0 ? 1.2f : 1.3f;
    if (n <= 49) return 1.1f;
    return 0.8f;
}

int TodayValue(const std::vector<int>& contributions, engine::Random& random) {
    double v = 0;
    for (std::size_t i = 0; i < contributions.size(); ++i)
        v += contributions[i] * static_cast<double>(Multiple(static_cast<int>(i), random));
    // The small addition offsets float rounding: 1.4f is slightly under 1.4, so contributions 0,
    // 0, 0, 5 with that multiple sum to about 6.9999999 and still count as 7.
    return static_cast<int>(std::floor(v + 1e-6));
}

// `opened` counts earlier openings, so 3 means the fourth and falls in the 1000 to 3000 band.
int PrizeCoins(int opened, engine::Random& random) {
    const int n = opened + 1;
    if (n <= 3) return random.range(3000, 5000);
    if (n <= 10) return random.range(1000, 3000);
    if (n <= 15) return random.range(800, 1200);
    return random.range(500, 900);
}

// Both limits belong to the lower step: 6 still gives 0.3, 7 to 20 give 1, and 21 gives 2.
Decimal CumulativeReward(int receiveCount) {
    if (receiveCount <= 6) return Decimal::parse("0.3").value();
    if (receiveCount > 20) return Decimal::parse("2").value();
    return Decimal::parse("1").value();
}

}  // namespace EarlierShare

namespace EarlierShareStore {

Decimal prizePool() {
    // A missing key and text that does not parse both fall back to the starting pool.
    return Decimal::parse(LocalStore::getString(kPrizePool, kPrizePoolStart)).value_or(Decimal::parse(kPrizePoolStart).value());
}

void deletePrizePool(Decimal money) {
    // Subtracts in the decimal's integer units, avoiding floating point; taking 8 from a pool of 5
    // leaves 0.
    const long long left = std::max<long long>(0, prizePool().units() - money.units());
    LocalStore::setString(kPrizePool, Decimal::fromUnits(left).format(2));
}

int receiveNum() { return LocalStore::getInt(kReceiveNum, 0); }
void addReceiveNum() { LocalStore::setInt(kReceiveNum, receiveNum() + 1); }

std::string TodayKey() {
    const auto t = TimeUtils::ToLocal(TimeUtils::Now());
    char buf[32];
    // Zero padding gives a day one fixed spelling, which matters because this text is the storage
    // key.
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", t.year, t.month, t.day);
    return buf;
}

protocol::LocalData getCurrentDayConsume() {
    return protocol::parse<protocol::LocalData>(LocalStore::getString(TodayKey(), "")).value_or(protocol::LocalData{});
}

void addCurrentDayConsume(int coin) {
    protocol::LocalData d = getCurrentDayConsume();
    d.deleteCoin += coin;
    LocalStore::setString(TodayKey(), protocol::toText(d));
}

void setTaken(int userId, int coin) {
    protocol::LocalData d = getCurrentDayConsume();
    auto it = std::find_if(d.list.begin(), d.list.end(), [&](const protocol::LocalDataInfo& e) { return e.userId == userId; });
    // A second call for the same apprentice replaces the coins instead of adding to them, unlike
    // addCurrentDayConsume, which accumulates.
    if (it != d.list.end()) it->coin = coin;
    else d.list.push_back({userId, coin});
    LocalStore::setString(TodayKey(), protocol::toText(d));
}

}  // namespace EarlierShareStore
