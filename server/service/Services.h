#pragma once
// The rules of the server in one place, over one store and one clock: what the HTTP routes and
// the command line call.

#include <memory>

#include "server/service/Accounts.h"
#include "server/service/Clock.h"
#include "server/service/ConfigService.h"
#include "server/service/Options.h"
#include "server/service/PlayerData.h"
#include "server/service/Wallet.h"
#include "server/store/Store.h"

namespace server::service {

class Services {
public:
    Services(store::Store& store, const Clock& clock, ServiceOptions options,
             std::unique_ptr<OpenIdVerifier> verifier = std::make_unique<TrustingVerifier>())
        : store_(store),
          clock_(clock),
          options_(std::move(options)),
          verifier_(std::move(verifier)),
          accounts(store, clock, options_, *verifier_),
          data(store, clock, options_),
          wallet(store, clock),
          config(store, clock, options_) {}

    const Clock& clock() const { return clock_; }
    const ServiceOptions& options() const { return options_; }
    store::Store& store() { return store_; }
    // The database answers a query.
    bool healthy() {
        try {
            return store_.read([](store::Queries& q) { return q.ping(); });
        } catch (...) {
            return false;
        }
    }

private:
    store::Store& store_;
    const Clock& clock_;
    ServiceOptions options_;
    std::unique_ptr<OpenIdVerifier> verifier_;

public:
    Accounts accounts;
    PlayerData data;
    Wallet wallet;
    ConfigService config;
};

}  // namespace server::service
