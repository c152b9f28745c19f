/*
 * Takes claimed withdrawals to the payment gateway and writes each answer back through settle().
 * run() first lets go of old claims, then repeats runOnce() and sleeps only after a round that
 * claimed nothing. stop() and wake() reach the loop through two flags under one mutex, which is
 * not held while a round pays, so a stop takes effect between rounds.
 */
#include "server/service/Payout.h"

#include <chrono>

#include "engine/core/Log.h"

namespace server::service {

std::int64_t PayoutWorker::recover() {
    auto released = withdrawals_.releaseWorker(name_);
    if (!released.ok()) {
        engine::Log::error("payout", released.status.message);
        return 0;
    }
    if (released.value > 0)
        engine::Log::info("payout", name_ + " took back " + std::to_string(released.value) + " unfinished payouts");
    return released.value;
}

PayoutStats PayoutWorker::runOnce() {
    PayoutStats stats;
    auto claimed = withdrawals_.claim(name_, batch_);
    if (!claimed.ok()) {
        engine::Log::error("payout", claimed.status.message);
        return stats;
    }
    for (const store::Withdrawal& w : claimed.value) {
        ++stats.claimed;
        TransferResult result = gateway_.transfer(withdrawals_.transferFor(w));
        // Each answer is settled, Unknown included. The counters below rise only once that worked,
        // so claimed can exceed paid, refused and unknown together.
        auto settled = withdrawals_.settle(w, result, name_);
        if (!settled.ok()) {
            // The claim lapses with its lease and the next attempt asks again under the same reference.
            engine::Log::error("payout", settled.status.message);
            continue;
        }
        switch (result.state) {
        case TransferState::Paid: ++stats.paid; break;
        case TransferState::Refused: ++stats.refused; break;
        case TransferState::Unknown: ++stats.unknown; break;
        }
    }
    return stats;
}

void PayoutWorker::run(int pollMs) {
    recover();
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        PayoutStats stats = runOnce();
        // More may be waiting, so the next round starts without a pause.
        if (stats.claimed > 0) continue;
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::milliseconds(pollMs), [&] { return stopping_ || woken_; });
        // A wake() during a round leaves woken_ set, so the wait above returns at once.
        woken_ = false;
        if (stopping_) return;
    }
}

void PayoutWorker::stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    cv_.notify_all();
}

void PayoutWorker::wake() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    cv_.notify_all();
}

}  // namespace server::service
