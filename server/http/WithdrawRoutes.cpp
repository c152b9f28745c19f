/*
 * Turns the two withdrawal requests into calls on the Withdrawals service and the outcomes into
 * sealed WithDrawBaseModel answers. Both handlers keep one order: find the app, open the body,
 * resolve the caller, call the service, send. A step that fails ends the handler. The handlers
 * hold references to api and withdrawals, so both must outlive the installed routes.
 */
#include "server/http/WithdrawRoutes.h"

#include <nlohmann/json.hpp>

#include "protocol/Wire.h"
#include "protocol/WithdrawRecords.h"
#include "protocol/Wrappers.h"
#include "server/http/RouteSupport.h"

namespace server::http {

namespace {

using Json = nlohmann::json;

using routes::opaque;

template <class T>
void send(const Api::App& app, httplib::Response& res, const protocol::WithDrawBaseModel<T>& m) {
    routes::sealed(app, res, protocol::toJson(m));
}

// Serves both routes: code and msg carry the refusal and data stays unset, so CacheResponse will
// do as the type argument even for the list.
void refuse(const Api::App& app, httplib::Response& res, const service::Status& s) {
    protocol::WithDrawBaseModel<protocol::CacheResponse> m;
    m.code = static_cast<int>(s.code);
    m.msg = s.message;
    send(app, res, m);
}

template <class R>
std::optional<R> openBody(const Api::App& app, const httplib::Request& req, httplib::Response& res) {
    return routes::openBody<R>(app, req, res, [&](const service::Status& s) { refuse(app, res, s); });
}

using routes::callerOf;

}  // namespace

void installWithdrawRoutes(httplib::Server& server, const Api& api, service::Withdrawals& withdrawals) {
    namespace wire = protocol::wire;
    server.Post("/" + std::string(wire::kWithdrawApply), [&api, &withdrawals](const httplib::Request& req,
                                                                               httplib::Response& res) {
        const Api::App* app = api.appOf(req);
        // Without an app there is nothing to seal an answer with, so refuse cannot be used here.
        if (!app) return opaque(res);
        auto r = openBody<protocol::CacheRequest>(*app, req, res);
        if (!r) return;
        // wd_type and level are the client's own bookkeeping: the server pays by its tiers.
        auto out = withdrawals.apply(callerOf(*app, req, r->user_id), {r->withdraw_value, r->t, r->openid});
        if (!out.ok()) return refuse(*app, res, out.status);
        protocol::WithDrawBaseModel<protocol::CacheResponse> m;
        // An ok outcome can still carry a withdrawal code other than kOk: its texts pass through
        // unchanged, and data is set only for kOk.
        m.code = out.value.code;
        m.msg = out.value.msg;
        m.message = out.value.message;
        if (m.code == service::wdcode::kOk) m.data = protocol::CacheResponse{};
        send(*app, res, m);
    });

    server.Post("/" + std::string(wire::kWithdrawList), [&api, &withdrawals](const httplib::Request& req,
                                                                              httplib::Response& res) {
        const Api::App* app = api.appOf(req);
        if (!app) return opaque(res);
        auto r = openBody<protocol::WdLvRequest>(*app, req, res);
        if (!r) return;
        // A page_size of 0 becomes 50; other values go to the service as sent.
        auto out = withdrawals.list(callerOf(*app, req, r->user_id), r->page, r->page_size == 0 ? 50 : r->page_size);
        if (!out.ok()) return refuse(*app, res, out.status);
        protocol::WithDrawBaseModel<protocol::WdLvResponse> m;
        m.code = service::wdcode::kOk;
        m.msg = "success";
        // Set before the list is looked at, so a user without applications still gets a data
        // object.
        m.data.emplace();
        if (!out.value.empty()) m.data->GetUserWithdrawResp = std::move(out.value);
        send(*app, res, m);
    });
}

}  // namespace server::http
