#pragma once
// Withdrawal applications as typed calls inside one transaction (the SQL is in WithdrawSql.h).
// Amounts are wallet units (1e-8 yuan); status 1 under way, 2 paid, 3 refused and refunded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/Db.h"
#include "server/store/Store.h"

namespace server::store {

struct Withdrawal {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::int64_t appId = 0;
    std::int64_t amount = 0;
    std::int64_t clientT = 0;  // the client's "t": part of the key that recognises a repeat
    std::string openid;        // the account's bound open id at application time
    std::int64_t day = 0;      // the server day (days since the epoch in the players' zone)
    int status = 1;
    bool approved = false;     // false: waits for the operator
    std::string transferRef;   // the payment's reference, the same on every attempt
    std::string claimedBy;     // "" when nobody holds it
    std::int64_t leaseUntil = 0;
    std::int64_t attempts = 0;
    std::int64_t answerCode = -1;  // the first answer given, -1 while it is not known yet
    std::string answerMsg;
    std::string answerMessage;
    std::string paymentNo;
    std::string errCode;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
};

struct NewWithdrawal {
    std::int64_t userId = 0;
    std::int64_t appId = 0;
    std::int64_t amount = 0;
    std::int64_t clientT = 0;
    std::string_view openid;
    std::int64_t day = 0;
    std::int64_t daySeq = 0;   // 1-based place among the user's applications of the day
    std::int64_t tierSeq = 0;  // the same among those of this amount
    bool approved = false;
    std::string_view transferRef;
    std::string_view claimedBy;  // "" for none
    std::int64_t leaseUntil = 0;
    std::optional<std::int64_t> answerCode;  // known at once unless the request pays itself
};

struct StatusTotal {
    int status = 0;
    std::int64_t count = 0;
    std::int64_t amount = 0;
};

class WithdrawQueries {
public:
    explicit WithdrawQueries(Queries& q) : tx_(q.tx()) {}

    std::optional<Withdrawal> byKey(std::int64_t userId, std::int64_t amount, std::int64_t clientT);
    std::optional<Withdrawal> byId(std::int64_t id);
    std::vector<Withdrawal> ofUser(std::int64_t userId, int limit, int offset);
    // status 0: every status.
    std::vector<Withdrawal> byStatus(int status, int limit);
    std::vector<Withdrawal> waiting(int limit);
    std::int64_t dayCount(std::int64_t userId, std::int64_t day);
    std::int64_t dayTierCount(std::int64_t userId, std::int64_t day, std::int64_t amount);
    struct DayCounts {
        std::int64_t all = 0;
        std::int64_t tier = 0;  // of the given amount
    };
    DayCounts dayCounts(std::int64_t userId, std::int64_t day, std::int64_t amount);
    // The new id; a taken key or slot throws StoreError(Conflict) (the transaction re-runs).
    std::int64_t insert(const NewWithdrawal& w, std::int64_t now);
    bool setAnswer(std::int64_t id, std::int64_t code, std::string_view msg, std::string_view message,
                   std::int64_t now);
    std::vector<Withdrawal> claim(std::string_view worker, std::int64_t leaseUntil, std::int64_t now, int limit);
    bool markPaid(std::int64_t id, std::string_view paymentNo, std::int64_t now);
    // markPaid and the first answer "success" in one statement; the row after, or null when it
    // was not under way and approved.
    std::optional<Withdrawal> markPaidAnswered(std::int64_t id, std::string_view paymentNo, std::int64_t now);
    bool markRefused(std::int64_t id, std::string_view errCode, std::int64_t now);
    bool releaseClaim(std::int64_t id, std::string_view worker, std::int64_t retryAt, std::int64_t now);
    std::int64_t releaseWorker(std::string_view worker, std::int64_t now);
    bool approve(std::int64_t id, std::int64_t now);
    bool reject(std::int64_t id, std::string_view errCode, std::int64_t now);
    std::vector<StatusTotal> totals();

private:
    std::vector<Withdrawal> list(std::string_view sql, std::initializer_list<Param> params);

    Tx& tx_;
};

}  // namespace server::store
