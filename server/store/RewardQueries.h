#pragma once
// Confirmed ad impressions and the daily video counter as typed calls inside one transaction
// (the SQL is in RewardSql.h). Amounts are wallet units (1e-8 yuan).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/store/Db.h"
#include "server/store/Store.h"

namespace server::store {

struct AdCallbackRow {
    std::string impId;
    std::int64_t userId = 0;
    std::string placement;
    std::int64_t revenue = 0;
    std::int64_t eventAt = 0;
    std::string keyId;
    bool isTest = false;
    std::int64_t receivedAt = 0;
    std::int64_t paidAmount = -1;  // -1 while unpaid
    std::int64_t paidDay = -1;

    bool paid() const { return paidAmount >= 0; }
};

struct AdPaid {
    std::int64_t amount = 0;
    std::int64_t clientValue = 0;
    std::int64_t day = 0;
    std::int64_t piggyCoins = 0;
};

struct AdDayTotals {
    std::int64_t videos = 0;
    std::int64_t amount = 0;
    std::int64_t piggyCoins = 0;
};

class RewardQueries {
public:
    explicit RewardQueries(Tx& tx) : tx_(tx) {}

    // False when the impression id is stored already.
    bool insertCallback(const AdCallbackRow& row);
    std::optional<AdCallbackRow> callback(std::string_view impId);
    // A row of sql::kAdCallback, for callers that batch the statement (Tx::execAll).
    static AdCallbackRow callbackOf(const Row& r);
    // False when it was paid already.
    bool markPaid(std::string_view impId, const AdPaid& paid, std::int64_t now);
    // The day's count after this video, or null when the count had reached the limit.
    std::optional<std::int64_t> countVideo(std::int64_t userId, std::int64_t day, std::int64_t limit);
    // Counts a paid video with its amount and coins; the day's totals after it, or null at the
    // limit (nothing changed).
    std::optional<AdDayTotals> countPaidVideo(std::int64_t userId, std::int64_t day, std::int64_t limit,
                                              std::int64_t amount, std::int64_t piggyCoins);
    // A positive amount onto an existing wallet; null when there is none or it would pass the
    // ceiling. No ledger entry: the caller writes it in the same transaction.
    std::optional<WalletState> creditWallet(std::int64_t userId, std::int64_t amount, std::int64_t ceiling,
                                            std::int64_t now);
    // The live value of one cache entry, not the user's whole table.
    std::optional<std::string> cacheValue(std::int64_t userId, std::string_view table, std::string_view key,
                                          std::int64_t now);
    std::int64_t dayVideos(std::int64_t userId, std::int64_t day);
    std::int64_t allVideos(std::int64_t userId);
    AdDayTotals dayPaid(std::int64_t userId, std::int64_t day);
    void addDayPaid(std::int64_t userId, std::int64_t day, std::int64_t amount, std::int64_t piggyCoins);
    void addDayPiggy(std::int64_t userId, std::int64_t day, std::int64_t piggyCoins);

private:
    Tx& tx_;
};

}  // namespace server::store
