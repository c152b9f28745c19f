/*
 * Serves the invitation side of the game: enveloped POST routes for disciples, contributions and
 * binding, plus plain landing pages and an install lookup. The enveloped routes go through
 * route(), which finds the app and reads the body before the handler calls the invites service;
 * send() then builds and seals the answer. A landing visit and a later install are both passed to
 * the service with the connection's remote address, which is what links the two. Handlers hold api
 * and invites by reference, so both must outlive the server's use of the routes.
 */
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

// ordered_json keeps insertion order, so the members go out as code, message, ttl, data.
void send(const Api::App& app, httplib::Response& res, int code, std::string_view message, OrderedJson data) {
    OrderedJson j;
    j["code"] = code;
    j["message"] = message;
    j["ttl"] = 1;
    j["data"] = std::move(data);
    routes::sealed(app, res, j);
}

// data is null unless the caller gives a record; two routes do, so that their clients find the
// effect member in a refusal too.
void refuse(const Api::App& app, httplib::Response& res, const service::Status& s, OrderedJson data = nullptr) {
    send(app, res, static_cast<int>(s.code), s.message, std::move(data));
}

// Supplies this file's refusal format to the shared reader. When the result is empty the answer is
// already written, so nothing more may be sent.
template <class R>
std::optional<R> openBody(const Api::App& app, const httplib::Request& req, httplib::Response& res) {
    return routes::openBody<R>(app, req, res, [&](const service::Status& s) { refuse(app, res, s); });
}

// For routes whose service value is itself the whole data of the answer. Routes that add to or
// echo the request call send() themselves.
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

// Holds the steps that must come before any enveloped handler: without an app there is no envelope
// to seal with, so that case is answered opaquely, and handle runs only with a body already read
// as R. handle is copied into the registered lambda, so a temporary may be passed; api is kept by
// reference.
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

// Text for HTML, in element content or a quoted attribute.
std::string escapeHtml(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (char c : in) {
        switch (c) {
        // Each input character is looked at once, so the ampersand of an entity just written is
        // not escaped again. Escaping both kinds of quote is what lets the result stand inside a
        // quoted attribute.
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Only web addresses become an image source; anything else (javascript:, data:) is dropped.
bool webAddress(std::string_view url) {
    // The comparison is case-sensitive: an address starting with HTTPS in capitals fails, and the
    // page shows the initial instead of a picture.
    return url.starts_with("https://") || url.starts_with("http://");
}

std::string landingPage(const std::optional<service::Inviter>& inviter, const std::string& downloadUrl) {
    // Covers both a missing inviter and one with an empty name, so name is never empty and name[0]
    // below exists.
    const std::string name = inviter && !inviter->name.empty() ? inviter->name : "你的好友";
    // A first byte with the high bit set takes three bytes, the UTF-8 length of common Chinese
    // characters; otherwise one. The fallback name yields its first character, and Tom yields T.
    // The min keeps the cut within a shorter name.
    const std::string initial = name.substr(0, std::min<std::size_t>(name.size(), (name[0] & 0x80) ? 3 : 1));
    std::string avatar = inviter && webAddress(inviter->avatarUrl)
                             ? "<img class=\"avatar\" src=\"" + escapeHtml(inviter->avatarUrl) + "\" alt=\"\">"
                             : "<div class=\"avatar blank\">" + escapeHtml(initial) + "</div>";
    // The page is a raw literal cut open where values go in. avatar is inserted as it stands
    // because its parts were escaped when it was built; escaping it again would show its HTML as
    // text. The name and the link are escaped here.
    return R"(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>好友邀请你一起开店赚红包</title>
<style>
body{margin:0;font-family:"Noto Sans CJK SC","Noto Sans SC",sans-serif;background:linear-gradient(#ff7a48,#ffc478);
min-height:100vh;color:#6b3a1a;text-align:center}
.card{margin:32px 20px;padding:28px 20px 32px;background:#fff8ec;border-radius:24px;box-shadow:0 8px 24px rgba(160,60,20,.25)}
.avatar{width:96px;height:96px;border-radius:50%;border:4px solid #ffd27a;object-fit:cover}
.blank{display:inline-flex;align-items:center;justify-content:center;background:#ffb36b;color:#fff;font-size:44px}
h1{font-size:26px;margin:16px 0 6px} .who{color:#e0462e}
.bag{width:120px;height:150px;margin:20px auto;border-radius:16px;background:#d63027;position:relative}
.bag:after{content:"";position:absolute;left:38px;top:40px;width:44px;height:44px;border-radius:50%;background:#ffc840}
ul{list-style:none;padding:0;margin:18px 0;font-size:18px;line-height:1.9}
a.dl{display:inline-block;margin-top:10px;padding:16px 64px;border-radius:40px;background:#f6523a;color:#fff;
font-size:24px;font-weight:bold;text-decoration:none;box-shadow:0 6px 0 #c23325}
.foot{color:#fff;font-size:14px;margin-bottom:24px}
</style></head><body>
<div class="card">)" + avatar + R"(
<h1><span class="who">)" + escapeHtml(name) + R"(</span> 邀请你一起开店赚红包</h1>
<div class="bag"></div>
<ul><li>连一连，卖货开店，轻松又解压</li><li>新人登录即领现金红包</li><li>红包可提现到微信，师徒一起赚</li></ul>
<a class="dl" href=")" + escapeHtml(downloadUrl) + R"(">立即下载</a>
</div>
<div class="foot">下载后打开游戏，即与好友结为师徒</div>
</body></html>
)";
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
                                       // Set on the JSON after conversion, over the members of the
                                       // service's own record.
                                       data["receive_award_num"] = 0;
                                       send(app, res, wire::kCodeOk, "success", std::move(data));
                                   });

    route<protocol::SetContributionData>(
        server, api, wire::kSetContribution,
        [&invites](const App& app, const Req& req, Res& res, const protocol::SetContributionData& r) {
            auto out = invites.contribute(callerOf(app, req, r.user_id), {r.master_id, r.contribution_val, r.t});
            // The echo starts as a copy of the request, so the client gets its own members back
            // along with the effect; a refusal sends the same record with effect 0.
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
            // Answers with the request's own record, changing only its member res, which is not
            // the response parameter of that name.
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
                                     // Effect 0 keeps data in the same shape whether the binding
                                     // succeeded or not.
                                     if (!out.ok()) return refuse(app, res, out.status, effectOf(0));
                                     send(app, res, wire::kCodeOk, "success", effectOf(out.value));
                                 });

    // The landing pages (plain HTML, no envelope): each visit is kept for install attribution.
    for (const char* page : {"/marketoria/", "/ferrowick/"}) {
        // Both paths share one handler. It captures only invites, not page, so nothing in it
        // depends on the loop variable.
        server.Get(page, [&invites](const httplib::Request& req, httplib::Response& res) {
            // httplib gives an empty string when userId is absent, so the service must judge that
            // case. The address has to come from the same source as in the install route below, or
            // a visit and its install would not match.
            auto out = invites.landing(req.get_param_value("userId"), req.remote_addr);
            if (!out.ok()) {
                // The visitor sees the same text for either status; the service's message is not
                // passed on.
                res.status = out.status.code == service::Code::Unavailable ? 503 : 400;
                res.set_content("bad request", "text/plain");
                return;
            }
            res.status = 200;
            // The default of 'none' blocks scripts, and images may come from the two schemes
            // webAddress accepts. The inline style permission is needed because the page carries
            // its CSS in its own head; without it the page would show unstyled.
            res.set_header("Content-Security-Policy", "default-src 'none'; img-src http: https:; style-src 'unsafe-inline'");
            res.set_header("X-Content-Type-Options", "nosniff");
            // out.value may hold no inviter even on success; the page then uses the fallback name
            // and a blank avatar.
            res.set_content(landingPage(out.value, invites.options().downloadUrl), "text/html; charset=utf-8");
        });
    }

    // The install-attribution stand-in: a fresh install asks which invitation brought it, the way
    // attribution services match an install to a click (same address, recent enough).
    server.Post("/attribution/install", [&invites](const httplib::Request& req, httplib::Response& res) {
        // Only the address is used; the request body is not read.
        auto out = invites.attributeInstall(req.remote_addr);
        if (!out.ok()) {
            res.status = 503;
            res.set_content("unavailable", "text/plain");
            return;
        }
        OrderedJson a;
        // A positive value is taken as the inviter's id: 42 gives channel "invite" and an
        // InstallModel built from the text "42". Zero or less gives "organic" with empty
        // custom_data, still with status 200, since finding no invitation is not a failure.
        a["channel"] = out.value > 0 ? "invite" : "organic";
        a["custom_data"] = out.value > 0 ? protocol::toText(protocol::InstallModel{std::to_string(out.value)}) : "";
        res.status = 200;
        res.set_content(a.dump(), "application/json");
    });
}

}  // namespace server::http
