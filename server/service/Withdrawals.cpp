/*
 * Takes cash-out applications from request to payout, keeping wallet, ledger and application row
 * in step. apply decides what it can in a read transaction, asks the device check, then debits and
 * records in one write transaction; for small amounts it also calls the gateway and settles.
 * Larger ones pass through approve or reject, then claim and settle. Network calls stay outside
 * the transactions, so the stored row, its lease and its transfer reference carry the state
 * between steps.
 */
#include "server/service/Withdrawals.h"

#include <algorithm>
#include <optional>

#include "engine/core/Log.h"
#include "protocol/Wrappers.h"
#include "server/service/Accounts.h"
#include "server/service/Guard.h"
#include "server/service/Wallet.h"

namespace server::service {

namespace {

constexpr std::string_view kDebitReason = "withdraw";
constexpr std::string_view kRefundReason = "withdraw_refund";
constexpr std::int64_t kDaySeconds = 86400;

// A business answer travels as an Outcome value, so one type carries refusals and successes.
Outcome<WithdrawAnswer> refuse(int code, std::string msg) {
    WithdrawAnswer a;
    a.code = code;
    a.msg = std::move(msg);
    return Outcome<WithdrawAnswer>::success(std::move(a));
}

std::string paymentRefusalMessage(const protocol::ResponseError& answer) {
    protocol::WithDrawBaseModel<protocol::ResponseError> inner;
    inner.msg = answer.err_code_des;
    inner.code = wdcode::kPaymentRefused;
    inner.data = answer;
    return protocol::toText(inner);
}

}  // namespace

// The whole text is compared, so an edited configuration is parsed again at its next use. The
// shared pointer lets a caller go on reading its list after another thread has replaced the cache.
// Damaged text gives null and leaves the cache as it was.
std::shared_ptr<const std::vector<protocol::WdMoneyLevel>> Withdrawals::tiersOf(const std::string& text) const {
    // The configuration changes rarely and is read on every application: parse each text once.
    std::lock_guard lock(tiersMutex_);
    if (tiers_ && tiersText_ == text) return tiers_;
    auto config = protocol::parse<protocol::WdConfigInfoBean>(text);
    if (!config) return nullptr;
    tiersText_ = text;
    tiers_ = std::make_shared<const std::vector<protocol::WdMoneyLevel>>(std::move(config->money_level));
    return tiers_;
}

// Counts days from 1970 in the server's local time. With an offset of 480 minutes, t = 57599 gives
// local 86399 and day 0; one second later day 1 begins. Division rounds towards zero, so a
// negative remainder takes one off: local -1 is day -1, not 0.
std::int64_t Withdrawals::serverDay(std::int64_t t) const {
    std::int64_t local = t + std::int64_t{service_.dayUtcOffsetMinutes} * 60;
    return local / kDaySeconds - (local % kDaySeconds < 0 ? 1 : 0);
}

TransferRequest Withdrawals::transferFor(const store::Withdrawal& w) const {
    return {w.transferRef, w.openid, w.amount, "cash-out " + std::to_string(w.id)};
}

WithdrawAnswer Withdrawals::answerOf(const store::Withdrawal& w) const {
    WithdrawAnswer a;
    a.id = w.id;
    a.status = w.status;
    // A negative answerCode means that no answer is stored yet and is shown as code 0. "success"
    // fills in only for code 0 with an empty text; a refusal without text keeps its empty msg.
    a.code = w.answerCode < 0 ? wdcode::kOk : static_cast<int>(w.answerCode);
    a.msg = w.answerMsg.empty() && a.code == wdcode::kOk ? "success" : w.answerMsg;
    a.message = w.answerMessage;
    return a;
}

Outcome<WithdrawAnswer> Withdrawals::apply(const Caller& caller, const WithdrawRequest& r) {
    using R = Outcome<WithdrawAnswer>;
    if (r.amount.units() <= 0) return R::failure(Code::BadRequest, "withdraw_value must be above zero");
    if (r.t <= 0) return R::failure(Code::BadRequest, "t must be the sending time in Unix seconds");
    if (Status s = checkText("openid", r.openid, 128, true); !s.ok()) return R::failure(std::move(s));
    const std::int64_t units = r.amount.units();
    // The threshold itself is included: with the default of 500000000 units, 5 yuan is paid at
    // once and 10 yuan waits. A negative threshold makes this false for every amount.
    const bool inlinePay = options_.payInlineUpTo >= 0 && units <= options_.payInlineUpTo;
    const std::string requestWorker = "req:" + options_.workerName;

    // The application as stored by the transactions below, when there is one.
    std::optional<store::Withdrawal> row;
    // What only reads decide runs first, outside the database's single writer: the session, a
    // repeat, the account and the tier.
    struct Checked {
        std::int64_t tierCount = -1;
        bool black = false;
        std::string openid;
        std::string did;
    };
    Checked checked;
    auto looked = guarded("withdrawal", [&]() -> R {
        const std::int64_t now = clock_.now();
        return store_.read([&](store::Queries& q) -> R {
            row.reset();
            if (Status s = checkSession(q, caller, now); !s.ok()) return R::failure(std::move(s));
            // The key is looked up before the account and the tier, so a repeat is still
            // recognised when its tier has since been removed or the account black-listed.
            if (auto first = store::WithdrawQueries(q).byKey(caller.userId, units, r.t)) {
                row = first;
                WithdrawAnswer a = answerOf(*first);
                a.repeated = true;
                return R::success(std::move(a));
            }
            auto user = q.user(caller.userId);
            if (!user) return R::failure(Code::NotFound, "no user " + std::to_string(caller.userId));
            auto keyIt = options_.configKeyByApp.find(caller.appId);
            const std::string& key = keyIt == options_.configKeyByApp.end() ? options_.configKey : keyIt->second;
            auto text = q.config(key);
            if (!text) return R::failure(Code::Unavailable, "no withdrawal configuration \"" + key + "\"");
            auto tiers = tiersOf(*text);
            if (!tiers) return R::failure(Code::Unavailable, "withdrawal configuration \"" + key + "\" is damaged");
            auto tier = std::find_if(tiers->begin(), tiers->end(),
                                     [&](const protocol::WdMoneyLevel& l) { return l.money == r.amount; });
            if (tier == tiers->end())
                return R::failure(Code::BadRequest, "withdraw_value " + r.amount.toString() + " is not a tier");
            checked.tierCount = tier->count;
            // Black list and openid are only noted here: a short balance has to be answered before
            // them, and the balance is read in the write transaction.
            checked.black = user->isBlack == 2;
            checked.openid = user->openid;
            checked.did = user->did;
            return R::success({});
        });
    });
    // A repeat returns here if it is settled, has a stored answer or waits for approval. One that
    // is approved, has status 1 and no answer goes on: its first request is still paying or broke
    // off before settling.
    if (!looked.ok() || row) {
        if (!looked.ok() || row->status != 1 || row->answerCode >= 0 || !row->approved) return looked;
    }
    // The device the account reported, never one the request could name; a network call, so
    // outside the transactions. A repeat was checked the first time.
    if (!row && deviceCheck_ && (checked.did.empty() || !deviceCheck_->normal(checked.did)))
        return refuse(wdcode::kBlackListed, "检测到您是不合法用户不允许提现");

    // Then the wallet, the day's slots, the debit and the record in one write transaction. The
    // reference and the refusals' order are settled before the writer is taken.
    const std::string ref = "wd" + std::to_string(caller.userId) + "-" + std::to_string(r.t) + "-" + std::to_string(units);
    // Counted outside the lambda so that the number survives a re-run; the key is looked up again
    // only from the second run on.
    int runs = 0;
    // An unpaid repeat already has its debit and its row, so it skips this transaction and goes on
    // to the transfer.
    auto recorded = row ? looked : guarded("withdrawal", [&]() -> R {
        const std::int64_t now = clock_.now();
        const std::int64_t day = serverDay(now);
        return store_.write([&](store::Queries& q) -> R {
            row.reset();
            store::WithdrawQueries wq(q);
            // The read above found no application under this key. A re-run comes from a taken key
            // or slot, or a lost group: a repeat may have come in meanwhile.
            if (runs++ > 0) {
                if (auto first = wq.byKey(caller.userId, units, r.t)) {
                    row = first;
                    WithdrawAnswer a = answerOf(*first);
                    a.repeated = true;
                    return R::success(std::move(a));
                }
            }
            const auto counts = wq.dayCounts(caller.userId, day, units);
            std::optional<R> refusal;
            // The counts are those before this application. With maxPerDay 5, four earlier ones
            // let the fifth through and five refuse the sixth. A negative tierCount means the tier
            // has no limit of its own.
            if (counts.all >= options_.maxPerDay || (checked.tierCount >= 0 && counts.tier >= checked.tierCount))
                refusal = refuse(wdcode::kDayLimit, "当日次数达到上限");
            else if (checked.black)
                refusal = refuse(wdcode::kBlackListed, "检测到您是不合法用户不允许提现");
            // The money goes to the account's own bound WeChat, never to an id the request names.
            else if (checked.openid.empty())
                refusal = R::failure(Code::Refused, "bind a WeChat account before a withdrawal");
            else if (!r.openid.empty() && r.openid != checked.openid)
                refusal = R::failure(Code::Refused, "openid is not the WeChat account bound to this user");
            if (refusal) {
                // A short balance is the answer that comes first.
                auto wallet = q.wallet(caller.userId);
                // A user without a wallet counts as short. With 100 units held and 200 asked on a
                // day already full, the answer names the balance and not the limit.
                if (!wallet || wallet->balance < units) return refuse(wdcode::kBalance, "余额不足");
                return std::move(*refusal);
            }

            // The debit and its ledger entry (the statements Wallet::applyIn runs, without its
            // look-ups). The guard in the statement is the balance check: the balance cannot go
            // below zero whatever ran since the read above.
            auto balance = q.applyToWallet(caller.userId, -units, Wallet::kMaxBalanceUnits, now);
            if (!balance) return refuse(wdcode::kBalance, "余额不足");
            store::LedgerEntry entry{0, caller.userId, -units, *balance, std::string(kDebitReason), ref, now};
            // The wallet is already debited here, so a taken ledger key must throw: a normal
            // return would leave the debit without its entry.
            if (!q.insertLedger(entry)) throw store::RetryTransaction{};

            store::NewWithdrawal w;
            w.userId = caller.userId;
            w.appId = caller.appId;
            w.amount = units;
            w.clientT = r.t;
            w.openid = checked.openid;
            w.day = day;
            // The application takes the next place of the day and of its tier: after three today,
            // one of them in this tier, it gets daySeq 4 and tierSeq 2.
            w.daySeq = counts.all + 1;
            w.tierSeq = counts.tier + 1;
            w.approved = inlinePay;
            // For user 42, t 1700000000 and 30000000 units this is wd42-1700000000-30000000.
            // Debit, transfer and any refund share it; the two ledger entries stay apart by their
            // reasons.
            w.transferRef = ref;
            // The request holds its own application while it pays; a crash hands it to the
            // workers once the lease lapses.
            w.claimedBy = inlinePay ? std::string_view(requestWorker) : std::string_view();
            w.leaseUntil = inlinePay ? now + options_.leaseSeconds : 0;
            // An application that waits for the operator has its answer at once, so a repeat is
            // told the same without reaching the payment step. An inline one gets its answer from
            // settleRow.
            if (!inlinePay) w.answerCode = wdcode::kOk;
            store::Withdrawal stored;
            stored.id = wq.insert(w, now);
            // The row is rebuilt from the inserted values instead of being read back, so a new
            // field that later steps use must be copied here too. status is not assigned: the
            // struct's default applies, and payment goes on only if that is 1.
            stored.userId = w.userId;
            stored.appId = w.appId;
            stored.amount = w.amount;
            stored.clientT = w.clientT;
            stored.openid = checked.openid;
            stored.day = w.day;
            stored.approved = w.approved;
            stored.transferRef = ref;
            stored.claimedBy = std::string(w.claimedBy);
            stored.leaseUntil = w.leaseUntil;
            stored.answerCode = w.answerCode.value_or(-1);
            stored.createdAt = stored.updatedAt = now;
            row = stored;
            return R::success(answerOf(*row));
        });
    });
    // Refused, waiting for the operator, settled, or a repeat of one whose answer is known.
    if (!recorded.ok() || !row || row->status != 1 || row->answerCode >= 0 || !row->approved) return recorded;

    // Pay now. A repeat that arrives while the first request is still paying asks under the
    // same reference and gets the same outcome, so both answer alike.
    TransferResult result = gateway_.transfer(transferFor(*row));
    // Settling is a transaction of its own after the network call. If the process stops in
    // between, the row keeps status 1 and its reference, and the transfer can be asked for again.
    auto settled = settleRow(*row, result, requestWorker);
    if (!settled.ok()) return R::failure(settled.status);
    if (!settled.value) return R::failure(Code::Unavailable, "withdrawal: the application vanished");
    WithdrawAnswer a = answerOf(*settled.value);
    a.repeated = recorded.value.repeated;
    return R::success(std::move(a));
}

Outcome<int> Withdrawals::settle(const store::Withdrawal& w, const TransferResult& result, std::string_view worker) {
    auto after = settleRow(w, result, worker);
    if (!after.ok()) return Outcome<int>::failure(std::move(after.status));
    return Outcome<int>::success(after.value ? after.value->status : 0);
}

// Writes one transfer result and answers the row as it then stands. When a mark reports no change,
// the row is read at the end, so a late or second result is answered with what is already stored.
Outcome<std::optional<store::Withdrawal>> Withdrawals::settleRow(const store::Withdrawal& w, const TransferResult& result,
                                                                 std::string_view worker) {
    using R = Outcome<std::optional<store::Withdrawal>>;
    return guarded("withdrawal payout", [&] {
        const std::int64_t now = clock_.now();
        return store_.write([&](store::Queries& q) -> R {
            store::WithdrawQueries wq(q);
            switch (result.state) {
            case TransferState::Paid:
                if (auto after = wq.markPaidAnswered(w.id, result.answer.payment_no, now)) return R::success(std::move(after));
                break;
            case TransferState::Refused:
                // The refund depends on this mark, so it is attempted only by the call that turned
                // the row to refused. If the same refund were already in the ledger, applyIn would
                // find it and credit nothing more.
                if (wq.markRefused(w.id, result.answer.err_code, now)) {
                    auto credit = Wallet::applyIn(q, w.userId, w.amount, kRefundReason, w.transferRef, now);
                    // A refund that cannot be written must not leave the application refused.
                    if (!credit.ok())
                        throw store::StoreError(store::StoreErrc::Other, "refund failed: " + credit.status.message);
                    wq.setAnswer(w.id, wdcode::kPaymentRefused, result.answer.err_code_des,
                                 paymentRefusalMessage(result.answer), now);
                }
                break;
            case TransferState::Unknown:
                engine::Log::warn("server", "withdrawal " + std::to_string(w.id) + ": no answer from the payment "
                                            "service (" + result.detail + "); asked again later");
                // The next attempt is put off by retrySeconds: at now = 1000 with the default,
                // until 1005. The wallet stays debited, because the transfer may have gone
                // through.
                wq.releaseClaim(w.id, worker, now + options_.retrySeconds, now);
                // The player hears "under review"; the application is paid or refunded later.
                wq.setAnswer(w.id, wdcode::kOk, "success", "", now);
                break;
            }
            return R::success(wq.byId(w.id));
        });
    });
}

Outcome<std::vector<protocol::WdLvResponseBen>> Withdrawals::list(const Caller& caller, int page, int pageSize) {
    using R = Outcome<std::vector<protocol::WdLvResponseBen>>;
    // A page below 1 is read as 1, but a bad page size is refused. The cap on page keeps the
    // offset within an int: at most 99999 * 100 = 9999900.
    if (page < 1) page = 1;
    if (pageSize < 1 || pageSize > 100) return R::failure(Code::BadRequest, "page_size must be 1 to 100");
    if (page > 100000) return R::failure(Code::BadRequest, "page is out of range");
    return guarded("withdrawal list", [&] {
        const std::int64_t now = clock_.now();
        return store_.read([&](store::Queries& q) -> R {
            if (Status s = checkSession(q, caller, now); !s.ok()) return R::failure(std::move(s));
            std::vector<protocol::WdLvResponseBen> out;
            for (const store::Withdrawal& w : store::WithdrawQueries(q).ofUser(caller.userId, pageSize, (page - 1) * pageSize)) {
                protocol::WdLvResponseBen b;
                b.id = static_cast<int>(w.id);
                b.created_at = w.createdAt;
                b.updated_at = w.updatedAt;
                b.withdraw_value = Decimal::fromUnits(w.amount);
                b.status = w.status;
                out.push_back(b);
            }
            return R::success(std::move(out));
        });
    });
}

Outcome<std::vector<store::Withdrawal>> Withdrawals::byStatus(int status, int limit) {
    return guarded("withdrawal list", [&] {
        return Outcome<std::vector<store::Withdrawal>>::success(
            store_.read([&](store::Queries& q) { return store::WithdrawQueries(q).byStatus(status, limit); }));
    });
}

Status Withdrawals::approve(std::int64_t id) {
    return guarded("withdrawal approve", [&] {
        const std::int64_t now = clock_.now();
        return store_.write([&](store::Queries& q) {
            store::WithdrawQueries wq(q);
            // The update itself decides whether the application was waiting; the look-up after it
            // only chooses between Conflict and NotFound.
            if (wq.approve(id, now)) return Status::success();
            return wq.byId(id) ? Status::error(Code::Conflict, "withdrawal " + std::to_string(id) + " is not waiting for approval")
                               : Status::error(Code::NotFound, "no withdrawal " + std::to_string(id));
        });
    });
}

Status Withdrawals::reject(std::int64_t id) {
    return guarded("withdrawal reject", [&] {
        const std::int64_t now = clock_.now();
        return store_.write([&](store::Queries& q) {
            store::WithdrawQueries wq(q);
            // Read before the change because the refund needs the owner, the amount and the
            // reference from the row.
            auto w = wq.byId(id);
            if (!w) return Status::error(Code::NotFound, "no withdrawal " + std::to_string(id));
            if (!wq.reject(id, "OPERATOR_REJECTED", now))
                return Status::error(Code::Conflict, "withdrawal " + std::to_string(id) + " is not waiting for approval");
            auto credit = Wallet::applyIn(q, w->userId, w->amount, kRefundReason, w->transferRef, now);
            // Throwing gives up the rejection as well, so an application cannot end rejected with
            // its amount still debited.
            if (!credit.ok()) throw store::StoreError(store::StoreErrc::Other, "refund failed: " + credit.status.message);
            return Status::success();
        });
    });
}

Outcome<std::vector<store::StatusTotal>> Withdrawals::totals() {
    return guarded("withdrawal totals", [&] {
        return Outcome<std::vector<store::StatusTotal>>::success(
            store_.read([&](store::Queries& q) { return store::WithdrawQueries(q).totals(); }));
    });
}

Outcome<std::vector<store::Withdrawal>> Withdrawals::claim(std::string_view worker, int limit) {
    return guarded("withdrawal claim", [&] {
        const std::int64_t now = clock_.now();
        return Outcome<std::vector<store::Withdrawal>>::success(store_.write([&](store::Queries& q) {
            // Choosing the applications and marking them with the worker's name belong to one
            // write transaction. The lease runs leaseSeconds from now, so a worker that dies only
            // delays its applications until then.
            return store::WithdrawQueries(q).claim(worker, now + options_.leaseSeconds, now, limit);
        }));
    });
}

// Claims are matched by the worker's name, so a restarted process must use its earlier name to
// hand back what it held.
Outcome<std::int64_t> Withdrawals::releaseWorker(std::string_view worker) {
    return guarded("withdrawal release", [&] {
        const std::int64_t now = clock_.now();
        return Outcome<std::int64_t>::success(
            store_.write([&](store::Queries& q) { return store::WithdrawQueries(q).releaseWorker(worker, now); }));
    });
}

}  // namespace server::service
