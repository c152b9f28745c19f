/*
 * Serves login, user info, avatar, device check and payment routes over loopback HTTP. A login
 * gets a code from /wx/authorize, exchanges it for an access token, then presents the token with
 * its open id to /sns/auth or /sns/userinfo. codes_ and tokens_ carry that state between requests
 * under mutex_, as handlers can run on several threads; wx_ is only read once the routes exist and
 * needs no lock. The constructor registers the routes, start binds and runs the accept loop on its
 * own thread, and stop ends and joins it.
 */
#include "server/standins/StandInServer.h"

#include <chrono>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "server/service/Tokens.h"
#include "server/standins/AvatarPng.h"

namespace server::standins {

namespace {

using Json = nlohmann::json;

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void sendJson(httplib::Response& res, const Json& j) { res.set_content(j.dump(), "application/json"); }

// Errors travel in the JSON body and leave the HTTP status alone; /sns/auth also uses this form
// for success, with errcode 0.
Json wxError(int code, const std::string& msg) { return Json{{"errcode", code}, {"errmsg", msg}}; }

bool validName(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

}  // namespace

StandInServer::StandInServer(WxSettings wx, PaymentStandIn& payments) : wx_(std::move(wx)), payments_(payments) {
    install();
}

// The accept thread uses server_ and this, so it has to be joined before the members are
// destroyed.
StandInServer::~StandInServer() { stop(); }

std::string StandInServer::openIdOf(const std::string& account) {
    // Computed from the name alone, with no table to keep: "o" and up to 27 characters of the
    // hash, so at most 28.
    return "o" + service::hashToken("openid:" + account).substr(0, 27);
}

int StandInServer::start(int port) {
    // A start while already running ignores the port asked for and answers the one in use.
    if (thread_.joinable()) return port_;
    if (port == 0) {
        // Binding is done here rather than in the thread, so a failure reaches the caller as an
        // exception and port_ is set before a handler can read it through baseUrl.
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("stand-in: cannot listen on 127.0.0.1");
    } else {
        if (!server_.bind_to_port("127.0.0.1", port))
            throw std::runtime_error("stand-in: cannot listen on 127.0.0.1:" + std::to_string(port));
        port_ = port;
    }
    // Reset before the thread exists; done later, it could overwrite the thread's true and leave
    // stop spinning.
    listenReturned_ = false;
    thread_ = std::thread([this] {
        server_.listen_after_bind();
        listenReturned_ = true;
    });
    return port_;
}

void StandInServer::stop() {
    // Makes a repeated stop harmless, as when the destructor follows an explicit one.
    if (!thread_.joinable()) return;
    // The library drops a stop that comes before its accept loop runs, and the join would then
    // never end: a set-up that stops at once can get here first.
    while (!server_.is_running() && !listenReturned_) std::this_thread::yield();
    server_.stop();
    thread_.join();
}

void StandInServer::install() {
    using Req = httplib::Request;
    using Res = httplib::Response;

    server_.Get("/wx/authorize", [this](const Req& req, Res& res) {
        std::string account = req.get_param_value("account");
        if (!validName(account)) return sendJson(res, wxError(40001, "account: 1 to 64 of a-z A-Z 0-9 - _"));
        std::string code = service::newSessionToken().substr(0, 32);
        std::lock_guard lock(mutex_);
        codes_[code] = account;
        sendJson(res, Json{{"code", code}});
    });

    server_.Get("/sns/oauth2/access_token", [this](const Req& req, Res& res) {
        // These checks come before the code is looked up, so a request refused by them leaves the
        // code usable.
        if (req.get_param_value("appid") != wx_.appId) return sendJson(res, wxError(40013, "invalid appid"));
        if (!wx_.appSecret.empty() && req.get_param_value("secret") != wx_.appSecret)
            return sendJson(res, wxError(40125, "invalid appsecret"));
        if (req.get_param_value("grant_type") != "authorization_code")
            return sendJson(res, wxError(40002, "invalid grant_type"));
        std::string account;
        {
            // Finding and erasing happen under one lock, so two requests with the same code cannot
            // both get a token.
            std::lock_guard lock(mutex_);
            auto it = codes_.find(req.get_param_value("code"));
            if (it == codes_.end()) return sendJson(res, wxError(40029, "invalid code"));
            account = it->second;
            codes_.erase(it);  // a code is good for one exchange
        }
        Token t{openIdOf(account), account, nowSeconds() + wx_.tokenSeconds};
        std::string access = service::newSessionToken();
        std::string refresh = service::newSessionToken();
        {
            std::lock_guard lock(mutex_);
            tokens_[access] = t;
        }
        sendJson(res, Json{{"access_token", access},
                           {"expires_in", wx_.tokenSeconds},
                           {"refresh_token", refresh},
                           {"openid", t.openid},
                           {"scope", "snsapi_userinfo"},
                           {"unionid", "u" + t.openid.substr(1)}});
    });

    // Answers 0 and fills out, or answers an errcode and leaves out untouched. With tokenSeconds
    // at 7200, a token issued at second 1000 works through second 8199 and is expired at 8200. The
    // handlers capture a copy of this lambda, because the local one is gone when install returns.
    auto lookup = [this](const Req& req, Token& out) -> int {
        std::lock_guard lock(mutex_);
        auto it = tokens_.find(req.get_param_value("access_token"));
        if (it == tokens_.end()) return 40001;
        if (it->second.expiresAt <= nowSeconds()) return 42001;
        if (it->second.openid != req.get_param_value("openid")) return 40003;
        out = it->second;
        return 0;
    };

    server_.Get("/sns/auth", [lookup](const Req& req, Res& res) {
        Token t;
        int code = lookup(req, t);
        sendJson(res, code == 0 ? wxError(0, "ok") : wxError(code, code == 42001 ? "access_token expired" : "invalid credential"));
    });

    server_.Get("/sns/userinfo", [this, lookup](const Req& req, Res& res) {
        Token t;
        if (int code = lookup(req, t); code != 0) return sendJson(res, wxError(code, "invalid credential"));
        // baseUrl is called per request because the port is not yet known when the routes are
        // installed. The unionid is built as in the token answer, so the two agree.
        sendJson(res, Json{{"openid", t.openid},
                           {"nickname", t.account},
                           {"headimgurl", baseUrl() + "/wx/avatar/" + t.openid + ".png"},
                           {"unionid", "u" + t.openid.substr(1)}});
    });

    server_.Get(R"(/wx/avatar/([A-Za-z0-9_-]{1,64})\.png)", [](const Req& req, Res& res) {
        // The picture depends only on the name in the path, so no token or earlier login is
        // needed.
        res.set_content(avatarPng(req.matches[1].str()), "image/png");
    });

    server_.Get("/wx/device/check", [this](const Req& req, Res& res) {
        std::string did = req.get_param_value("did");
        bool normal = !did.empty() && !wx_.abnormalDevices.count(did);
        sendJson(res, Json{{"normal", normal}, {"did", did}});
    });

    server_.Post("/pay/transfer", [this](const Req& req, Res& res) {
        Json body = Json::parse(req.body, nullptr, false);
        // parse is told not to throw, so malformed text comes back as discarded. is_object must be
        // tested before the [] lookups, which throw on an array; on an object a missing key reads
        // as null and fails its type test.
        if (body.is_discarded() || !body.is_object() || !body["partner_trade_no"].is_string() ||
            !body["openid"].is_string() || !body["amount"].is_number_integer()) {
            res.status = 400;
            return sendJson(res, Json{{"return_code", "FAIL"}, {"return_msg", "PARAM_ERROR"}});
        }
        service::TransferRequest r{body["partner_trade_no"].get<std::string>(), body["openid"].get<std::string>(),
                                   body["amount"].get<std::int64_t>(), body.value("desc", "")};
        auto out = payments_.transfer(r);
        // 504 leaves open whether money went out. Posting the same partner_trade_no again settles
        // it: a transfer that was made answers as paid, one that never happened is tried afresh.
        if (out.state == service::TransferState::Unknown) {
            res.status = 504;
            return res.set_content("time-out", "text/plain");
        }
        // Refusals leave here too, told apart by result_code in the body and not by the HTTP
        // status.
        res.set_content(protocol::toText(out.answer), "application/json");
    });
}

}  // namespace server::standins
