#pragma once
// What every route of the game API does around its service call: the one opaque answer for a
// body that does not open, sealing an answer, the strict read of a request record, the caller a
// session token names, and the player's members of an answer. Shared by the route files so they
// cannot drift apart.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "protocol/Decimal.h"
#include "protocol/Wire.h"
#include "server/http/Api.h"
#include "server/service/RecordCheck.h"
#include "server/store/Store.h"

namespace server::http::routes {

inline void opaque(httplib::Response& res) {
    res.status = Api::kOpaqueStatus;
    res.set_content(std::string(Api::kOpaqueBody), "text/plain");
}

template <class J>
void sealed(const Api::App& app, httplib::Response& res, const J& j) {
    auto body = app.envelope.seal(j.dump(-1, ' ', false, J::error_handler_t::replace));
    if (!body) {
        res.status = 500;
        res.set_content("internal error", "text/plain");
        return;
    }
    res.status = 200;
    res.set_content(std::move(*body), "text/plain; charset=utf-8");
}

// The player's own members, which the login answer and the user record both carry.
template <class R>
void fillPlayer(R& r, const store::User& u, std::int64_t balance) {
    r.ID = static_cast<int>(u.id);
    r.created_at = u.createdAt;
    r.update_at = u.updateAt;
    r.login_at = u.loginAt;
    r.name = u.name;
    r.avatar_url = u.avatarUrl;
    r.invite_code = u.inviteCode;
    r.device_id = u.deviceId;
    r.openid = u.openid;
    r.country = u.country;
    r.adid = u.adid;
    r.app_id = static_cast<int>(u.appId);
    r.app_version = u.appVersion;
    r.coin = static_cast<int>(u.coin);
    r.money = Decimal::fromUnits(balance);
    r.rv_count = static_cast<int>(u.rvCount);
    r.is_black = u.isBlack;
}

inline bool sameApp(const Api::App& app, std::int64_t id) {
    const auto& aliases = app.credentials.headerAliases;
    return id == app.credentials.appId || std::find(aliases.begin(), aliases.end(), id) != aliases.end();
}

// The body as R, or null once answered: opaquely when it does not decipher or parse, through
// `refuse` (a service::Status) when a member does not fit R or the app is another.
template <class R, class Refuse>
std::optional<R> openBody(const Api::App& app, const httplib::Request& req, httplib::Response& res, Refuse&& refuse) {
    auto plain = app.envelope.open(req.body);
    if (!plain) {
        opaque(res);
        return std::nullopt;
    }
    nlohmann::json given = nlohmann::json::parse(*plain, nullptr, false);
    if (given.is_discarded() || !given.is_object()) {
        opaque(res);
        return std::nullopt;
    }
    R r = protocol::fromJson<R>(given);
    if (auto d = service::recordDifference(given, protocol::toJson(r), /*unknownAllowed=*/true)) {
        refuse(service::Status::error(service::Code::BadRequest, *d));
        return std::nullopt;
    }
    if (!sameApp(app, r.app_id)) {
        refuse(service::Status::error(service::Code::BadRequest, "app_id is not the app_id header's"));
        return std::nullopt;
    }
    return r;
}

// The caller holds a view of the token: it lives in this thread's slot until the next request.
inline service::Caller callerOf(const Api::App& app, const httplib::Request& req, std::int64_t userId) {
    thread_local std::string token;
    token = req.get_header_value(std::string(protocol::wire::kHeaderSessionToken));
    return service::Caller{app.credentials.appId, token, userId};
}

}  // namespace server::http::routes
