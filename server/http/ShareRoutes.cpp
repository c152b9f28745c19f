#include "server/http/ShareRoutes.h"

#include <nlohmann/json.hpp>

#include "protocol/InviteRecords.h"
#include "protocol/LegacyRecords.h"
#include "protocol/Wire.h"
#include "server/http/RouteSupport.h"

namespace server::http {

namespace {

using OrderedJson = nlohmann::ordered_json;

using routes::callerOf;
using routes::opaque;

void send(const Api::App& app, httplib::Response& res, int code, std::string_view message, OrderedJson data) {
    OrderedJson j;
    j["code"] = code;
    j["message"] = message;
    j["ttl"] = 1;
    j["data"] = std::move(data);
    routes::sealed(app, res, j);
}

void refuse(const Api::App& app, httplib::Response& res, const service::Status& s, OrderedJson data = nullptr) {
    send(app, res, static_cast<int>(s.code), s.message, std::move(data));
}

template <class R>
std::optional<R> openBody(const Api::App& app, const httplib::Request& req, httplib::Response& res) {
    return routes::openBody<R>(app, req, res, [&](const service::Status& s) { refuse(app, res, s); });
}

template <class T>
void answer(const Api::App& app, httplib::Response& res, const service::Outcome<T>& out) {
    if (!out.ok()) return refuse(app, res, out.status);
    send(app, res, protocol::wire::kCodeOk, "success", protocol::toJson(out.value));
}

OrderedJson effectOf(int effect) {
    protocol::EffectData e;
    e.effect = effect;
    return protocol::toJson(e);
}

template <class R, class F>
void route(httplib::Server& server, const Api& api, std::string_view path, F handle) {
    server.Post("/" + std::string(path), [&api, handle](const httplib::Request& req, httplib::Response& res) {
        const Api::App* app = api.appOf(req);
        if (!app) return opaque(res);
        auto r = openBody<R>(*app, req, res);
        if (!r) return;
        handle(*app, req, res, *r);
    });
}

}  // namespace

void installShareRoutes(httplib::Server& server, const Api& api, service::Invites& invites) {
    namespace wire = protocol::wire;
    using App = Api::App;
    using Req = httplib::Request;
    using Res = httplib::Response;

    // The earlier client reads this answer as its own list record: both field sets are given.
    route<protocol::DiscipleModel>(server, api, wire::kDiscipleList,
                                   [&invites](const App& app, const Req& req, Res& res, const protocol::DiscipleModel& r) {
                                       auto out = invites.disciples(callerOf(app, req, r.user_id));
                                       if (!out.ok()) return refuse(app, res, out.status);
                                       OrderedJson data = protocol::toJson(out.value);
                                       data["receive_award_num"] = 0;
                                       send(app, res, wire::kCodeOk, "success", std::move(data));
                                   });

    route<protocol::SetContributionData>(
        server, api, wire::kSetContribution,
        [&invites](const App& app, const Req& req, Res& res, const protocol::SetContributionData& r) {
            auto out = invites.contribute(callerOf(app, req, r.user_id), {r.master_id, r.contribution_val, r.t});
            protocol::SetContributionData echo = r;
            echo.effect = out.ok() ? out.value : 0;
            if (!out.ok()) return refuse(app, res, out.status, protocol::toJson(echo));
            send(app, res, wire::kCodeOk, "success", protocol::toJson(echo));
        });

    route<protocol::UesrIsWdTypeModel>(
        server, api, wire::kIsUserWithdraw,
        [&invites](const App& app, const Req& req, Res& res, const protocol::UesrIsWdTypeModel& r) {
            auto out = invites.hasWithdrawn(callerOf(app, req, r.user_id));
            if (!out.ok()) return refuse(app, res, out.status);
            protocol::UesrIsWdTypeModel a = r;
            a.res = out.value;
            send(app, res, wire::kCodeOk, "success", protocol::toJson(a));
        });

    route<protocol::ContributionModel>(
        server, api, wire::kGetContribution,
        [&invites](const App& app, const Req& req, Res& res, const protocol::ContributionModel& r) {
            answer(app, res, invites.contributions(callerOf(app, req, r.user_id), r.page, r.page_size));
        });

    route<protocol::ContributionRankingModel>(
        server, api, wire::kContributionRanking,
        [&invites](const App& app, const Req& req, Res& res, const protocol::ContributionRankingModel& r) {
            answer(app, res, invites.ranking(callerOf(app, req, r.user_id), r.day, r.page, r.page_size));
        });

    route<protocol::BindRequest>(server, api, wire::kBindMaster,
                                 [&invites](const App& app, const Req& req, Res& res, const protocol::BindRequest& r) {
                                     auto out = invites.bind(callerOf(app, req, r.user_id), r.master_id);
                                     if (!out.ok()) return refuse(app, res, out.status, effectOf(0));
                                     send(app, res, wire::kCodeOk, "success", effectOf(out.value));
                                 });
}

}  // namespace server::http
