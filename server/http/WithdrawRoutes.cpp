#include "server/http/WithdrawRoutes.h"

#include <nlohmann/json.hpp>

#include "protocol/Wire.h"
#include "protocol/WithdrawRecords.h"
#include "protocol/Wrappers.h"

namespace server::http {

namespace {

using Json = nlohmann::json;

void opaque(httplib::Response& res) {
    res.status = Api::kOpaqueStatus;
    res.set_content(std::string(Api::kOpaqueBody), "text/plain");
}

template <class T>
void send(const Api::App& app, httplib::Response& res, const protocol::WithDrawBaseModel<T>& m) {
    auto sealed = app.envelope.seal(protocol::toJson(m).dump(-1, ' ', false, Json::error_handler_t::replace));
    if (!sealed) {
        res.status = 500;
        res.set_content("internal error", "text/plain");
        return;
    }
    res.status = 200;
    res.set_content(std::move(*sealed), "text/plain; charset=utf-8");
}

void refuse(const Api::App& app, httplib::Response& res, const service::Status& s) {
    protocol::WithDrawBaseModel<protocol::CacheResponse> m;
    m.code = static_cast<int>(s.code);
    m.msg = s.message;
    send(app, res, m);
}

// The body as R, or null once answered (opaquely when it does not decipher or parse).
template <class R>
std::optional<R> openBody(const Api::App& app, const httplib::Request& req, httplib::Response& res) {
    auto plain = app.envelope.open(req.body);
    if (!plain) {
        opaque(res);
        return std::nullopt;
    }
    Json given = Json::parse(*plain, nullptr, false);
    if (given.is_discarded() || !given.is_object()) {
        opaque(res);
        return std::nullopt;
    }
    R r = protocol::fromJson<R>(given);
    if (r.app_id != app.credentials.appId &&
        std::find(app.credentials.headerAliases.begin(), app.credentials.headerAliases.end(), r.app_id) ==
            app.credentials.headerAliases.end()) {
        refuse(app, res, service::Status::error(service::Code::BadRequest, "app_id is not the app_id header's"));
        return std::nullopt;
    }
    return r;
}

service::Caller callerOf(const Api::App& app, const httplib::Request& req, std::int64_t userId) {
    thread_local std::string token;
    token = req.get_header_value(std::string(protocol::wire::kHeaderSessionToken));
    return service::Caller{app.credentials.appId, token, userId};
}

}  // namespace

void installWithdrawRoutes(httplib::Server& server, const Api& api, service::Withdrawals& withdrawals) {
    namespace wire = protocol::wire;
    server.Post("/" + std::string(wire::kWithdrawApply), [&api, &withdrawals](const httplib::Request& req,
                                                                               httplib::Response& res) {
        const Api::App* app = api.appOf(req);
        if (!app) return opaque(res);
        auto r = openBody<protocol::CacheRequest>(*app, req, res);
        if (!r) return;
        // wd_type and level are the client's own bookkeeping: the server pays by its tiers.
        auto out = withdrawals.apply(callerOf(*app, req, r->user_id), {r->withdraw_value, r->t, r->openid});
        if (!out.ok()) return refuse(*app, res, out.status);
        protocol::WithDrawBaseModel<protocol::CacheResponse> m;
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
        auto out = withdrawals.list(callerOf(*app, req, r->user_id), r->page, r->page_size == 0 ? 50 : r->page_size);
        if (!out.ok()) return refuse(*app, res, out.status);
        protocol::WithDrawBaseModel<protocol::WdLvResponse> m;
        m.code = service::wdcode::kOk;
        m.msg = "success";
        m.data.emplace();
        if (!out.value.empty()) m.data->GetUserWithdrawResp = std::move(out.value);
        send(*app, res, m);
    });
}

}  // namespace server::http
