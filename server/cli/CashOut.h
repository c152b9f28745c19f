#pragma once
// The cash-out side of the server program: the withdrawal service and its routes, the payout
// worker, and the WeChat stand-ins, set up from the settings file's "withdrawal" and "wechat"
// members:
//
//   "withdrawal": {"config_key": "shoplink_wd_1", "config_keys_by_app": {"201": "shoplink_wd_2"},
//                  "max_per_day": 5, "pay_inline_up_to": "5", "lease_seconds": 60,
//                  "retry_seconds": 5, "worker": true, "worker_name": "p1", "poll_ms": 500,
//                  "payment_url": "http://127.0.0.1:PORT"},
//   "wechat":     {"api_url": "http://127.0.0.1:PORT", "app_id": "wx-shoplink", "app_secret": "",
//                  "abnormal_devices": []}
//
// Without payment_url or api_url the program runs the stand-ins itself on a loopback port (the
// --wx-port flag, 0 = any) and uses them, so a bind is always checked against an open platform.

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/http/Api.h"
#include "server/service/Accounts.h"
#include "server/service/Payout.h"
#include "server/service/Withdrawals.h"
#include "server/standins/StandInServer.h"

namespace server::cli {

struct CashOutSettings {
    service::WithdrawalOptions options;
    // Whether the file named this process's payout worker; otherwise the program names it by
    // host and port (workerNameFor), so processes sharing one database never take back each
    // other's claims when one restarts.
    bool workerNamed = false;
    bool worker = true;
    int pollMs = 500;
    std::string paymentUrl;
    std::string wechatUrl;
    standins::WxSettings wx;
};

// Reads the members from the settings file ("" = none: every default). error set on failure.
std::optional<CashOutSettings> readCashOutSettings(const std::string& path, std::string& error);

// The payout worker's name for a process of this host listening on port: the same after a
// restart on the same port, another for every other process. Port 0 (any free port) gives the
// process id, since the port is not known yet and differs at every start anyway.
std::string workerNameFor(int port);

class CashOut {
public:
    // Starts the stand-in listener when one is needed (wxPort: -1 = only when needed, on any port).
    static std::unique_ptr<CashOut> create(CashOutSettings settings, int wxPort, bool needStandIns, std::ostream& err);
    ~CashOut();

    std::unique_ptr<service::OpenIdVerifier> verifier() const;
    void attach(store::Store& store, const service::Clock& clock, const service::ServiceOptions& options);
    service::Withdrawals& withdrawals() { return *withdrawals_; }
    void installRoutes(httplib::Server& server, const http::Api& api);
    bool paysOut() const;
    int standInPort() const;  // 0 when the stand-ins do not run here  // a payment service is configured or running here
    void startWorker();
    void stop();

private:
    CashOutSettings settings_;
    std::unique_ptr<standins::PaymentStandIn> payments_;
    std::unique_ptr<standins::StandInServer> standIns_;
    std::unique_ptr<service::PaymentGateway> gateway_;
    std::unique_ptr<service::Withdrawals> withdrawals_;
    std::unique_ptr<service::PayoutWorker> worker_;
    std::thread workerThread_;
};

// shoplink-server withdrawals list [STATUS] | approve ID | reject ID | work
int withdrawalsCommand(const std::vector<std::string>& words, CashOut& cash, std::ostream& out, std::ostream& err);

}  // namespace server::cli
