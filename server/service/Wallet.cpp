/*
 * Changes a user's balance only together with a ledger entry. applyIn holds the rules and runs
 * inside the caller's write transaction; apply gives it a transaction of its own. The order is key
 * check, amount check, look-up of an earlier entry, user check, balance change, entry, so a bad or
 * repeated request is recognised before anything is written. The remaining methods only read the
 * wallet and its ledger.
 */
#include "server/service/Wallet.h"

#include <string>

#include "server/service/Guard.h"

namespace server::service {

// Lower case only: withdraw_refund passes, Withdraw is refused at its first letter. Reason and
// reference are both part of the ledger key, so applyIn checks them before any look-up.
Status Wallet::checkKey(std::string_view reason, std::string_view reference) {
    if (reason.empty() || reason.size() > 64) return Status::error(Code::BadRequest, "reason must be 1 to 64 characters");
    for (char c : reason) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == ':' || c == '-';
        if (!ok) return Status::error(Code::BadRequest, "reason may hold only a-z, 0-9 and _ . : -");
    }
    return checkText("reference", reference, 128, false);
}

Outcome<WalletChange> Wallet::applyIn(store::Queries& q, std::int64_t userId, std::int64_t amount,
                                      std::string_view reason, std::string_view reference, std::int64_t now) {
    using R = Outcome<WalletChange>;
    if (Status s = checkKey(reason, reference); !s.ok()) return R::failure(std::move(s));
    if (amount == 0) return R::failure(Code::BadRequest, "amount is zero");
    if (amount > kMaxEntryUnits || amount < -kMaxEntryUnits)
        return R::failure(Code::BadRequest, "amount is above the limit of one entry");

    // A repeat returns the first entry, whose balance is the one after that entry and not today's.
    // The same key with another amount is a conflict.
    if (auto first = q.ledgerEntry(userId, reason, reference)) {
        if (first->amount != amount)
            return R::failure(Code::Conflict, "reference " + std::string(reference) + " was used for another amount");
        return R::success({std::move(*first), true});
    }
    if (!q.user(userId)) return R::failure(Code::NotFound, "no user " + std::to_string(userId));
    q.ensureWallet(userId, now);
    auto balance = q.applyToWallet(userId, amount, kMaxBalanceUnits, now);
    // No balance back means that a bound stopped the change, and the sign tells which: with 500
    // units held, -700 would go below zero, while a credit can only pass the upper limit.
    if (!balance) {
        return R::failure(amount < 0 ? Status::error(Code::Refused, "insufficient balance")
                                     : Status::error(Code::Refused, "balance would exceed its limit"));
    }
    // The id is 0 until the insert supplies it.
    store::LedgerEntry entry{0, userId, amount, *balance, std::string(reason), std::string(reference), now};
    auto id = q.insertLedger(entry);
    // A concurrent transaction took the key after our look-up: undo the change and look again.
    if (!id) throw store::RetryTransaction{};
    entry.id = *id;
    return R::success({std::move(entry), false});
}

Outcome<WalletChange> Wallet::apply(std::int64_t userId, std::int64_t amount, std::string_view reason,
                                    std::string_view reference) {
    return guarded("wallet", [&] {
        const std::int64_t now = clock_.now();
        return store_.write([&](store::Queries& q) {
            auto out = applyIn(q, userId, amount, reason, reference, now);
            return out;
        });
    });
}

Outcome<store::WalletState> Wallet::state(std::int64_t userId) {
    return guarded("wallet", [&] {
        return store_.read([&](store::Queries& q) -> Outcome<store::WalletState> {
            if (!q.user(userId)) return Outcome<store::WalletState>::failure(Code::NotFound, "no user " + std::to_string(userId));
            // A user who exists but has no wallet row yet reads as a default WalletState; only an
            // unknown user is NotFound.
            return Outcome<store::WalletState>::success(q.wallet(userId).value_or(store::WalletState{}));
        });
    });
}

Outcome<std::vector<store::LedgerEntry>> Wallet::recent(std::int64_t userId, int count) {
    return guarded("ledger", [&] {
        return Outcome<std::vector<store::LedgerEntry>>::success(
            store_.read([&](store::Queries& q) { return q.lastLedger(userId, count); }));
    });
}

Outcome<std::int64_t> Wallet::ledgerSum(std::int64_t userId) {
    return guarded("ledger", [&] {
        return Outcome<std::int64_t>::success(store_.read([&](store::Queries& q) { return q.ledgerSum(userId); }));
    });
}

Outcome<std::vector<store::WalletMismatch>> Wallet::audit() {
    return guarded("wallet audit", [&] {
        return Outcome<std::vector<store::WalletMismatch>>::success(
            store_.read([&](store::Queries& q) { return q.walletMismatches(); }));
    });
}

}  // namespace server::service
