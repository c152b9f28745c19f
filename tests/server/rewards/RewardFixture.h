/*
 * Runs the reward service behind a real HTTP server for the tests, with a test-made ad network
 * beside it. A test builds a RewardRig, sends signed impressions through network(), asks for
 * payment with check() or reward(), then reads the wallet directly through balance() and ledger().
 * The rig's one key both goes into the server's options and signs the callbacks, so the two sides
 * agree. Time comes from the rig's clock, which a test can move between calls.
 */
#pragma once
// The real server with the reward routes, an ad network that signs with the key of the server's
// settings, and helpers that ask as the game does.

#include <atomic>
#include <memory>
#include <string>

#include "protocol/AdCallback.h"
#include "protocol/RewardRecords.h"
#include "server/http/RewardRoutes.h"
#include "server/service/Rewards.h"
#include "server/standins/AdNetworkSender.h"
#include "server/store/RewardQueries.h"
#include "tests/server/ServerTestKit.h"

namespace rwtest {

using namespace srvtest;
namespace cb = protocol::adcallback;

constexpr const char* kKeyId = "net-1";

// Made per run, never a constant: no key lives in the source.
inline std::string freshKey() {
    // The rising counter gives two rigs in one process different keys, and the process id
    // separates test programs running side by side.
    static std::atomic<int> n{0};
    return "k" + std::to_string(::getpid()) + "-" + std::to_string(kStart) + "-" + std::to_string(n++) + "-secret";
}

inline svc::RewardOptions testRewardOptions(const std::string& key) {
    svc::RewardOptions o;
    o.callbackKeys[kKeyId] = key;
    o.checkWaitMs = 50;
    o.checkPollMs = 5;
    return o;
}

struct RewardRig : ServiceRig {
    std::string key = freshKey();
    std::unique_ptr<svc::Rewards> rewards;
    std::unique_ptr<sh::GameServer> server;
    int port = 0;

    // adjust runs after the test defaults and before the service takes the options, so what it
    // sets wins; the race test raises checkWaitMs from 50 to 20000 this way.
    explicit RewardRig(std::function<void(svc::RewardOptions&)> adjust = {}) {
        auto o = testRewardOptions(key);
        if (adjust) adjust(o);
        rewards = std::make_unique<svc::Rewards>(*store, clock, services->options(), std::move(o));
        sh::HttpConfig config;
        config.limits.workers = 8;
        config.apps = testApps();
        // The handler captures this and reads rewards, so the service must exist before the server
        // starts and must outlive it. The destructor therefore stops the server before any member
        // is destroyed.
        config.extraRoutes.push_back(
            [this](httplib::Server& s, const sh::Api& api) { sh::installRewardRoutes(s, api, *rewards); });
        server = std::make_unique<sh::GameServer>(*services, config, nullptr);
        port = server->start();
    }
    ~RewardRig() { server->stop(); }

    server::standins::AdNetworkSender network() const { return {port, kKeyId, key}; }

    cb::Callback impression(const std::string& id, int user, const char* revenue = "0.6") const {
        cb::Callback c;
        c.impId = id;
        c.userId = user;
        c.placement = "rv_redbag";
        c.revenue = Decimal::parse(revenue).value();
        c.time = clock.now();
        return c;
    }

    std::int64_t balance(std::int64_t user) { return services->wallet.state(user).value.balance; }
    std::vector<st::LedgerEntry> ledger(std::int64_t user) { return services->wallet.recent(user, 1000).value; }

    // Edits the stored JSON in place, so members that edit leaves alone keep their values. A
    // refused value throws, which keeps a test from running on with the old settings.
    void setConfig(const std::string& configKey, const std::function<void(Json&)>& edit) {
        Json j = Json::parse(services->config.get(configKey).value);
        edit(j);
        auto s = services->config.set(configKey, j.dump());
        if (!s.ok()) throw std::runtime_error(s.message);
    }
};

inline protocol::CheckAdRequest checkOf(const WireClient::Session& s, const std::string& id,
                                        const char* rvValue = "5") {
    protocol::CheckAdRequest r;
    r.user_id = s.id;
    r.app_id = static_cast<int>(kTestApp);
    r.uniq_id = id;
    r.rv_value = Decimal::parse(rvValue).value();  // a text that is no amount throws
    r.is_money = 1;
    r.app_ver = 100;
    r.t = kStart;
    return r;
}

// money is only what the client asks for: a piggy claim asking 3.00 can be answered with 0.05.
inline protocol::ServerRewardRequest rewardOf(const WireClient::Session& s, const std::string& type, int id,
                                              const char* money) {
    protocol::ServerRewardRequest r;
    r.user_id = s.id;
    r.app_id = static_cast<int>(kTestApp);
    r.type = type;
    r.red_envelope_id = id;
    r.money = Decimal::parse(money).value();
    r.app_ver = 100;
    r.t = kStart;
    return r;
}

inline Answer check(WireClient& c, const WireClient::Session& s, const std::string& id, const char* rv = "5") {
    return c.post(path(wire::kCheckAd), checkOf(s, id, rv), s.token);
}

inline Answer reward(WireClient& c, const WireClient::Session& s, const std::string& type, int id,
                     const char* money) {
    return c.post(path(wire::kServerReward), rewardOf(s, type, id, money), s.token);
}

}  // namespace rwtest
