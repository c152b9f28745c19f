/*
 * Plays a payment service in memory: transfer decides an outcome once per reference, records it in
 * outcomes_ and, when money goes out, in paid_. Time-outs before the transfer are the exception:
 * they record nothing but the call. One mutex covers the whole of transfer and the readers, so a
 * reader sees a call either not at all or complete. The counters rise before a result is chosen,
 * which is what waitForCalls builds on.
 */
#include "server/standins/PaymentStandIn.h"

#include <chrono>

namespace server::standins {

namespace {

std::string describeRefusal(const std::string& errCode) {
    if (errCode == "V2_ACCOUNT_SIMPLE_BAN") return "无法给未实名用户付款";
    if (errCode == "SYSTEMERROR") return "系统繁忙，请稍后再试。";
    if (errCode == "NO_AUTH") return "产品权限验证失败";
    // Codes without a text of their own, such as PARAM_ERROR and AMOUNT_LIMIT, end here.
    return "付款失败";
}

}  // namespace

protocol::ResponseError refusalAnswer(const std::string& reference, const std::string& errCode) {
    protocol::ResponseError e;
    // return_code stays SUCCESS because the request itself was answered; the refusal shows in
    // result_code and err_code.
    e.return_code = "SUCCESS";
    e.return_msg = "";
    e.result_code = "FAIL";
    e.partner_trade_no = reference;
    e.err_code = errCode;
    e.err_code_des = describeRefusal(errCode);
    return e;
}

// random_ reads the seed from faults_, which works because faults_ is declared, and so
// initialised, before it.
PaymentStandIn::PaymentStandIn(PaymentFaults faults) : faults_(std::move(faults)), random_(faults_.seed) {}

void PaymentStandIn::setFaults(PaymentFaults faults) {
    std::lock_guard lock(mutex_);
    faults_ = std::move(faults);
    // Reseeding restarts the draws, so equal faults and equal calls repeat the same rolls.
    // outcomes_ is kept: references already decided do not feel the new faults.
    random_.seed(faults_.seed);
}

service::TransferResult PaymentStandIn::transfer(const service::TransferRequest& r) {
    std::lock_guard lock(mutex_);
    ++totalCalls_;
    ++calls_[r.reference];
    // Notified with the lock held, so a waiter goes on only after this transfer has returned and
    // its outcome is recorded.
    called_.notify_all();
    // Looked up before any roll, so a decided reference meets no further faults and draws no
    // random numbers.
    if (auto it = outcomes_.find(r.reference); it != outcomes_.end()) {
        return {it->second.paid ? service::TransferState::Paid : service::TransferState::Refused, it->second.answer, ""};
    }
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    // A rate of 0 draws nothing and leaves the random sequence unshifted; a rate of 1 always hits,
    // as the draw stays below 1.
    auto roll = [&](double rate) { return rate > 0 && chance(random_) < rate; };

    // No outcome is stored, so the same reference is decided afresh on its next call.
    if (roll(faults_.timeoutRate)) return {service::TransferState::Unknown, {}, "time-out before the transfer"};

    std::string refusal;
    if (auto it = faults_.refuseOpenIds.find(r.openid); it != faults_.refuseOpenIds.end()) refusal = it->second;
    else if (r.openid.empty()) refusal = "PARAM_ERROR";
    else if (r.amount <= 0) refusal = "AMOUNT_LIMIT";
    else if (roll(faults_.systemErrorRate)) refusal = "SYSTEMERROR";
    if (!refusal.empty()) {
        Outcome o{false, refusalAnswer(r.reference, refusal)};
        outcomes_.emplace(r.reference, o);
        return {service::TransferState::Refused, o.answer, ""};
    }

    Outcome o;
    o.paid = true;
    o.answer.return_code = "SUCCESS";
    o.answer.result_code = "SUCCESS";
    o.answer.partner_trade_no = r.reference;
    // Numbered by the transfers already made: the first gets pay1000000, the second pay1000001.
    // paid_ only grows, so numbers do not repeat.
    o.answer.payment_no = "pay" + std::to_string(1000000 + paid_.size());
    o.answer.payment_time = std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    outcomes_.emplace(r.reference, o);
    paid_.push_back({r.reference, r.openid, r.amount, o.answer.payment_no});
    // Rolled after the outcome is stored: the caller sees Unknown, but asking again with the same
    // reference answers Paid without a second entry in paid_.
    if (roll(faults_.lostAnswerRate)) return {service::TransferState::Unknown, {}, "time-out after the transfer"};
    return {service::TransferState::Paid, o.answer, ""};
}

std::vector<PaidTransfer> PaymentStandIn::paid() const {
    std::lock_guard lock(mutex_);
    return paid_;
}

int PaymentStandIn::calls(const std::string& reference) const {
    std::lock_guard lock(mutex_);
    auto it = calls_.find(reference);
    return it == calls_.end() ? 0 : it->second;
}

int PaymentStandIn::totalCalls() const {
    std::lock_guard lock(mutex_);
    return totalCalls_;
}

bool PaymentStandIn::waitForCalls(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // count is compared with the total since construction, so calls that came before the wait
    // count too: after three calls, waiting for 3 returns at once.
    return called_.wait_for(lock, timeout, [&] { return totalCalls_ >= count; });
}

}  // namespace server::standins
