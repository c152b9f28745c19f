/*
 * Installs a plain GET route for the ad callback and two enveloped POST routes for reward
 * requests. The POST handlers take the same path: find the app, open the body as a record, call
 * the service with the caller, and let answer() wrap the outcome. The callback answers by HTTP
 * status and plain text instead. The handlers keep references to api and rewards, so both must
 * outlive the server's use of these routes.
 */
#include "server/http/RewardRoutes.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "protocol/AdCallback.h"
#include "protocol/RewardRecords.h"
#include "protocol/RewardRules.h"
#include "protocol/Wire.h"
#include "protocol/Wrappers.h"
#include "server/http/RouteSupport.h"

namespace server::http {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

using routes::opaque;

void send(const Api::App& app, httplib::Response& res, const OrderedJson& j) { routes::sealed(app, res, j); }

// A refusal is sealed like a success and so goes out with HTTP 200; the client learns of it from
// code and msg.
void refuse(const Api::App& app, httplib::Response& res, const service::Status& s) {
    protocol::BaseModel<protocol::CommResponse> m;
    m.code = static_cast<int>(s.code);
    m.msg = s.message;
    send(app, res, protocol::toJson(m));
}

// Ties the shared reader to this file's refusal format. An empty result means res is already
// filled, and the handler must just return.
template <class R>
std::optional<R> openBody(const Api::App& app, const httplib::Request& req, httplib::Response& res) {
    return routes::openBody<R>(app, req, res, [&](const service::Status& s) { refuse(app, res, s); });
}

// Balance and totals come from the wallet and the day's figures beside the user record, as integer
// units turned into Decimal.
protocol::UserInfo userInfoOf(const service::RewardAccount& a) {
    const auto& u = a.user;
    protocol::UserInfo r;
    routes::fillPlayer(r, u, a.wallet.balance);
    r.total_money = Decimal::fromUnits(a.wallet.totalCredited);
    r.daily_count = static_cast<int>(a.dayVideos);
    r.daily_amount = Decimal::fromUnits(a.dayAmount);
    r.af_keyevent = u.afKeyevent;
    return r;
}

// A grant that is not valid leaves money, coins and user_info at their defaults.
template <class Info>
Info infoOf(const service::Grant& g) {
    Info info;
    info.isValid = g.valid;
    if (g.valid) {
        info.money = Decimal::fromUnits(g.amount);
        // Derived from the money just set, so the two figures in one answer agree.
        info.red_envelope_val = static_cast<int>(protocol::rewards::moneyToCoins(info.money));
        info.user_info = userInfoOf(g.account);
    }
    return info;
}

template <class Info>
void answer(const Api::App& app, httplib::Response& res, const service::Outcome<service::Grant>& out) {
    if (!out.ok()) return refuse(app, res, out.status);
    protocol::BaseModel<Info> m;
    m.code = protocol::wire::kCodeOk;
    m.msg = "success";
    m.data = infoOf<Info>(out.value);
    send(app, res, protocol::toJson(m));
}

using routes::callerOf;

}  // namespace

void installRewardRoutes(httplib::Server& server, const Api& api, service::Rewards& rewards) {
    namespace wire = protocol::wire;

    server.Get("/" + std::string(protocol::adcallback::kPath),
               [&rewards](const httplib::Request& req, httplib::Response& res) {
                   service::CallbackMembers members(req.params.begin(), req.params.end());
                   auto out = rewards.acceptCallback(members);
                   if (out.ok()) {
                       res.status = 200;
                       // A repeat is a 200 as well, so a sender that retries until it succeeds can
                       // stop; only the body tells the two apart.
                       res.set_content(out.value == service::CallbackAnswer::Stored ? "ok" : "duplicate", "text/plain");
                       return;
                   }
                   // Unavailable is kept apart from the 4xx answers, which blame the request: the
                   // same callback may succeed later. A code not named here becomes 400.
                   switch (out.status.code) {
                   case service::Code::Unauthorized: res.status = 403; break;
                   case service::Code::Conflict: res.status = 409; break;
                   case service::Code::Unavailable: res.status = 503; break;
                   default: res.status = 400; break;
                   }
                   res.set_content(out.status.message, "text/plain");
               });

    server.Post("/" + std::string(wire::kCheckAd), [&api, &rewards](const httplib::Request& req,
                                                                     httplib::Response& res) {
        const Api::App* app = api.appOf(req);
        if (!app) return opaque(res);
        auto r = openBody<protocol::CheckAdRequest>(*app, req, res);
        if (!r) return;
        // The user id is what the body claims, while the session token comes from a header; the
        // service gets both together.
        auto out = rewards.checkAd(callerOf(*app, req, r->user_id), {r->uniq_id, r->rv_value, r->is_test, r->is_money});
        answer<protocol::CheckAdInfo>(*app, res, out);
    });

    server.Post("/" + std::string(wire::kServerReward), [&api, &rewards](const httplib::Request& req,
                                                                          httplib::Response& res) {
        const Api::App* app = api.appOf(req);
        if (!app) return opaque(res);
        auto r = openBody<protocol::ServerRewardRequest>(*app, req, res);
        if (!r) return;
        auto out = rewards.namedReward(callerOf(*app, req, r->user_id), {r->type, r->red_envelope_id, r->money});
        answer<protocol::ServerRewardInfo>(*app, res, out);
    });
}

}  // namespace server::http
