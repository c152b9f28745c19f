#include "server/cli/CashOut.h"

#include <pthread.h>
#include <signal.h>

#include <unistd.h>

#include <charconv>
#include <cstring>
#include <iostream>

#include <nlohmann/json.hpp>

#include "protocol/Decimal.h"
#include "server/cli/SettingsFile.h"
#include "server/http/PartnerClients.h"
#include "server/http/WithdrawRoutes.h"

namespace server::cli {

namespace {

using Json = nlohmann::json;

// Takes the text only if all of it is a positive 64-bit decimal number. "12x", "+5", "0", "-3", an
// empty text and a number too large all give nullopt.
std::optional<std::int64_t> parseId(const std::string& text) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v <= 0) return std::nullopt;
    return v;
}

}  // namespace

// Gives "host:8080" for a port and "host:pid1234" without one, so processes on one machine get
// different names. Cutting the host to 48 characters keeps the result within the 64 that
// readCashOutSettings() allows: 48 + 1 + 3 + 10 digits is 62.
std::string workerNameFor(int port) {
    // One byte is held back from gethostname(), which need not terminate a name it cuts short; the
    // last zero stays in place.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') std::strcpy(host, "server");
    std::string name = std::string(host).substr(0, 48) + ":";
    name += port > 0 ? std::to_string(port) : "pid" + std::to_string(::getpid());
    return name;
}

// An empty path is no error and gives the defaults. A key missing from the file keeps the default
// already in s.
std::optional<CashOutSettings> readCashOutSettings(const std::string& path, std::string& error) {
    CashOutSettings s;
    if (path.empty()) return s;
    auto file = readSettingsObject(path, error);
    if (!file) return std::nullopt;
    const Json& root = *file;
    // Wrong JSON types throw from the library and bad values throw below; both end in the one
    // catch, which puts the file's path before the message.
    try {
        if (root.contains("withdrawal")) {
            const Json& w = root.at("withdrawal");
            auto& o = s.options;
            o.configKey = w.value("config_key", o.configKey);
            if (w.contains("config_keys_by_app"))
                for (auto it = w.at("config_keys_by_app").begin(); it != w.at("config_keys_by_app").end(); ++it) {
                    auto id = parseId(it.key());
                    if (!id) throw std::invalid_argument("withdrawal.config_keys_by_app: " + it.key() + " is not an app id");
                    o.configKeyByApp[*id] = it.value().get<std::string>();
                }
            o.maxPerDay = w.value("max_per_day", o.maxPerDay);
            if (w.contains("pay_inline_up_to")) {
                // The amount has to be a JSON string: a bare number makes get<std::string>()
                // throw, so no binary floating-point value gets into the limit.
                auto d = Decimal::parse(w.at("pay_inline_up_to").get<std::string>());
                if (!d) throw std::invalid_argument("withdrawal.pay_inline_up_to must be an amount in yuan, as text");
                o.payInlineUpTo = d->units();
            }
            o.leaseSeconds = w.value("lease_seconds", o.leaseSeconds);
            o.retrySeconds = w.value("retry_seconds", o.retrySeconds);
            s.workerNamed = w.contains("worker_name");
            o.workerName = w.value("worker_name", o.workerName);
            s.worker = w.value("worker", s.worker);
            s.pollMs = w.value("poll_ms", s.pollMs);
            s.paymentUrl = w.value("payment_url", s.paymentUrl);
            if (o.maxPerDay < 1 || o.leaseSeconds < 1 || o.retrySeconds < 1 || s.pollMs < 1)
                throw std::invalid_argument("withdrawal: max_per_day, lease_seconds, retry_seconds, poll_ms must be positive");
            if (o.workerName.empty() || o.workerName.size() > 64)
                throw std::invalid_argument("withdrawal.worker_name must be 1 to 64 characters");
        }
        if (root.contains("wechat")) {
            const Json& w = root.at("wechat");
            s.wechatUrl = w.value("api_url", s.wechatUrl);
            s.wx.appId = w.value("app_id", s.wx.appId);
            s.wx.appSecret = w.value("app_secret", s.wx.appSecret);
            if (w.contains("abnormal_devices"))
                for (const Json& d : w.at("abnormal_devices")) s.wx.abnormalDevices.insert(d.get<std::string>());
        }
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return std::nullopt;
    }
    // The server's calls leave the machine only through an address the operator wrote down.
    for (const std::string* url : {&s.paymentUrl, &s.wechatUrl})
        if (!url->empty() && url->rfind("http://", 0) != 0 && url->rfind("https://", 0) != 0) {
            // An empty URL does not get here, since it means "not configured" and create() and
            // verifier() branch on it. rfind() from position 0 tests the prefix alone, in lower
            // case.
            error = path + ": " + *url + " is not an http(s) URL";
            return std::nullopt;
        }
    return s;
}

std::unique_ptr<CashOut> CashOut::create(CashOutSettings settings, int wxPort, bool needStandIns, std::ostream& err) {
    auto c = std::unique_ptr<CashOut>(new CashOut());
    c->settings_ = std::move(settings);
    bool standIns = needStandIns && (wxPort >= 0 || c->settings_.paymentUrl.empty() || c->settings_.wechatUrl.empty());
    if (standIns) {
        c->payments_ = std::make_unique<standins::PaymentStandIn>();
        c->standIns_ = std::make_unique<standins::StandInServer>(c->settings_.wx, *c->payments_);
        try {
            c->standIns_->start(wxPort < 0 ? 0 : wxPort);
        } catch (const std::exception& e) {
            err << "error: " << e.what() << "\n";
            return nullptr;
        }
    }
    if (!c->settings_.paymentUrl.empty())
        c->gateway_ = std::make_unique<http::HttpPaymentGateway>(c->settings_.paymentUrl);
    else if (c->payments_)
        c->gateway_ = std::make_unique<http::HttpPaymentGateway>(c->standIns_->baseUrl());
    return c;
}

// A std::thread destroyed while still joinable terminates the process, so the worker has to be
// joined first.
CashOut::~CashOut() { stop(); }

namespace {
class RefusingVerifier final : public service::OpenIdVerifier {
public:
    bool verify(std::string_view, std::string_view) const override { return false; }
};
class NoGateway final : public service::PaymentGateway {
public:
    service::TransferResult transfer(const service::TransferRequest&) override {
        // Unknown, not a refusal: nothing here claims a payment service turned the transfer down.
        return {service::TransferState::Unknown, {}, "no payment service configured"};
    }
};
}  // namespace

std::unique_ptr<service::OpenIdVerifier> CashOut::verifier() const {
    if (!settings_.wechatUrl.empty()) return std::make_unique<http::WxOpenIdVerifier>(settings_.wechatUrl);
    if (standIns_) return std::make_unique<http::WxOpenIdVerifier>(standIns_->baseUrl());
    return std::make_unique<RefusingVerifier>();
}

// Call before installRoutes(), startWorker() or withdrawals(). The gateway is dereferenced here,
// hence the NoGateway fallback.
void CashOut::attach(store::Store& store, const service::Clock& clock, const service::ServiceOptions& options) {
    if (!gateway_) gateway_ = std::make_unique<NoGateway>();
    withdrawals_ = std::make_unique<service::Withdrawals>(store, clock, options, settings_.options, *gateway_);
}

int CashOut::standInPort() const { return standIns_ ? standIns_->port() : 0; }

// Looks at the sources rather than at gateway_, which attach() fills with NoGateway even when
// nothing can be paid.
bool CashOut::paysOut() const { return !settings_.paymentUrl.empty() || payments_ != nullptr; }

void CashOut::installRoutes(httplib::Server& server, const http::Api& api) {
    http::installWithdrawRoutes(server, api, *withdrawals_);
}

void CashOut::startWorker() {
    if (!settings_.worker || workerThread_.joinable()) return;
    worker_ = std::make_unique<service::PayoutWorker>(*withdrawals_, *gateway_, settings_.options.workerName);
    // The thread works through this object, so the CashOut must stay alive until stop() has joined
    // it.
    workerThread_ = std::thread([this] { worker_->run(settings_.pollMs); });
}

void CashOut::stop() {
    if (worker_) worker_->stop();
    if (workerThread_.joinable()) workerThread_.join();
    if (standIns_) standIns_->stop();
}

// Needs an attached CashOut. Returns 0 when done, 1 when the service reports a failure and 2 for
// wrong usage or missing settings.
int withdrawalsCommand(const std::vector<std::string>& w, CashOut& cash, std::ostream& out, std::ostream& err) {
    auto& wd = cash.withdrawals();
    if (w.size() >= 2 && w.size() <= 3 && w[1] == "list") {
        int status = 1;
        if (w.size() == 3) {
            if (w[2] == "all") status = 0;
            else if (w[2] == "paid") status = 2;
            else if (w[2] == "refused") status = 3;
            else if (w[2] != "open") {
                err << "error: list takes open, paid, refused or all\n";
                return 2;
            }
        }
        auto rows = wd.byStatus(status, 1000);
        if (!rows.ok()) {
            err << "error: " << rows.status.message << "\n";
            return 1;
        }
        for (const auto& r : rows.value) {
            // One JSON object per line, with the amount turned from stored units into decimal
            // text.
            Json j{{"id", r.id},         {"user_id", r.userId},
                   {"amount", Decimal::fromUnits(r.amount).toString()},
                   {"status", r.status}, {"approved", r.approved},
                   {"attempts", r.attempts}, {"claimed_by", r.claimedBy},
                   {"err_code", r.errCode},  {"created_at", r.createdAt}};
            out << j.dump() << "\n";
        }
        return 0;
    }
    if (w.size() == 3 && (w[1] == "approve" || w[1] == "reject")) {
        auto id = parseId(w[2]);
        if (!id) {
            err << "error: " << w[1] << " needs an application id\n";
            return 2;
        }
        auto s = w[1] == "approve" ? wd.approve(*id) : wd.reject(*id);
        if (!s.ok()) {
            err << "error: " << s.message << "\n";
            return 1;
        }
        out << (w[1] == "approve" ? "approved " : "rejected and credited back ") << *id << "\n";
        return 0;
    }
    if (w.size() == 2 && w[1] == "work") {
        if (!cash.paysOut()) {
            err << "error: withdrawals work needs withdrawal.payment_url in the settings\n";
            return 2;
        }
        // Blocked before startWorker() because a new thread inherits the mask: SIGINT and SIGTERM
        // then wait for sigwait() below instead of killing the process in the middle of a payout.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
        cash.startWorker();
        // std::endl flushes, so the line is out before sigwait() blocks.
        out << "payout worker running" << std::endl;
        int sig = 0;
        sigwait(&stopSignals, &sig);
        cash.stop();
        return 0;
    }
    err << "error: withdrawals list [open|paid|refused|all] | approve ID | reject ID | work\n";
    return 2;
}

}  // namespace server::cli
