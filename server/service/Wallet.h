#pragma once
// Each user's cash balance, in units of 1e-8 yuan (the unit of the wire's exact Decimal, so no
// amount is rounded between the wire and the store). The balance changes only by a ledger entry
// written in the same transaction; an entry is keyed by (user, reason, reference), so a request
// the network delivers twice pays once. A debit that would go below zero is refused.

#include <cstdint>
#include <string_view>
#include <vector>

#include "server/service/Clock.h"
#include "server/service/Status.h"
#include "server/store/Store.h"

namespace server::service {

struct WalletChange {
    store::LedgerEntry entry;
    bool duplicate = false;  // the key was used before: nothing changed, entry is the first one
};

class Wallet {
public:
    static constexpr std::int64_t kUnitsPerYuan = 100'000'000;
    static constexpr std::int64_t kMaxEntryUnits = 1'000'000 * kUnitsPerYuan;     // one million yuan
    static constexpr std::int64_t kMaxBalanceUnits = 1'000'000'000 * kUnitsPerYuan;  // far below int64

    Wallet(store::Store& store, const Clock& clock) : store_(store), clock_(clock) {}

    Outcome<WalletChange> apply(std::int64_t userId, std::int64_t amount, std::string_view reason,
                                std::string_view reference);
    // The same inside a caller's transaction (a reset, a reward): the caller's other changes
    // commit with the entry or not at all.
    static Outcome<WalletChange> applyIn(store::Queries& q, std::int64_t userId, std::int64_t amount,
                                         std::string_view reason, std::string_view reference, std::int64_t now);

    Outcome<store::WalletState> state(std::int64_t userId);
    Outcome<std::vector<store::LedgerEntry>> recent(std::int64_t userId, int count);
    Outcome<std::int64_t> ledgerSum(std::int64_t userId);
    // Wallets whose balance differs from the sum of their ledger; empty when all is well.
    Outcome<std::vector<store::WalletMismatch>> audit();

    static Status checkKey(std::string_view reason, std::string_view reference);

private:
    store::Store& store_;
    const Clock& clock_;
};

}  // namespace server::service
