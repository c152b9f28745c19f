/*
 * Serves the game client's HTTP routes by translating between enciphered records and the service
 * layer. install wraps each route except the health check so that appOf first finds the app from
 * the headers; an Exchange then deciphers the body or query, checks its app id, and seals either
 * the service's result or a refusal. The handlers hold no rules of their own beyond choosing the
 * service call and shaping its outcome. A thread-local user id is filled along the way for the
 * request log and must be taken on the thread that ran the handler.
 */
#include "server/http/Api.h"

#include <charconv>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "protocol/AccountRecords.h"
#include "protocol/TimeRecords.h"
#include "protocol/Wire.h"
#include "protocol/Wrappers.h"
#include "server/http/RouteSupport.h"
#include "server/service/RecordCheck.h"

namespace server::http {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
using service::Code;
using service::Status;

// One per worker thread, so concurrent requests do not mix. The route wrapper zeroes it before
// each handler, since the thread may have served another user just before.
thread_local std::int64_t tlUser = 0;

std::string path(std::string_view p) { return "/" + std::string(p); }

// Sent as plain text, because it must also work when no app was found and there is no key to seal
// with.
void opaque(httplib::Response& res) {
    res.status = Api::kOpaqueStatus;
    res.set_content(std::string(Api::kOpaqueBody), "text/plain");
}

// Accepts only a positive decimal number that fills the whole text: "12x" fails because parsing
// stops early, "+5" because from_chars takes no plus sign, and "-5" or "0" by the last test.
// Eighteen digits always fit in 64 bits.
std::optional<std::int64_t> parseId(std::string_view text) {
    std::int64_t v = 0;
    if (text.empty() || text.size() > 18) return std::nullopt;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v <= 0) return std::nullopt;
    return v;
}

// The raw value of one query parameter, as sent (the library's own decoding reads "+" as a
// space, which Base64 cannot survive).
std::optional<std::string_view> rawQueryValue(std::string_view target, std::string_view name) {
    // The first matching parameter wins. For "/x?a=1&en=b+c" and the name "en" the result is
    // "b+c", still undecoded; "en=" gives an empty value, while a bare "en" counts as absent. The
    // view points into target, so it must not outlive the request.
    auto q = target.find('?');
    if (q == std::string_view::npos) return std::nullopt;
    std::string_view rest = target.substr(q + 1);
    while (!rest.empty()) {
        auto amp = rest.find('&');
        std::string_view part = rest.substr(0, amp);
        if (part.size() > name.size() && part.substr(0, name.size()) == name && part[name.size()] == '=')
            return part.substr(name.size() + 1);
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

// One request on an app's envelope: opening it and answering it.
class Exchange {
public:
    // Keeps references to all three arguments, so an Exchange must not outlive the handler call. A
    // request without the session header gets an empty token, which is passed on for the service
    // to judge.
    Exchange(const Api::App& app, const httplib::Request& req, httplib::Response& res)
        : app_(app), req_(req), res_(res), token_(req.get_header_value(std::string(protocol::wire::kHeaderSessionToken))) {}

    // The body as record R, or null when the request has been answered already (opaquely, or
    // with a refusal naming the member of the wrong kind).
    template <class R>
    std::optional<R> open() {
        // Up to the parsed object, failures share the opaque answer; only after that point may a
        // refusal say what was wrong.
        auto plain = app_.envelope.open(req_.body);
        if (!plain) {
            opaque(res_);
            return std::nullopt;
        }
        Json given = Json::parse(*plain, nullptr, /*allow_exceptions=*/false);
        if (given.is_discarded() || !given.is_object()) {
            opaque(res_);
            return std::nullopt;
        }
        R record = protocol::fromJson<R>(given);
        // The record is turned back into JSON and compared with what was sent, so a value that did
        // not survive the conversion is refused before a handler sees it. Members the record does
        // not know are let through, which allows clients to send more than is read here.
        if (auto d = service::recordDifference(given, protocol::toJson(record), /*unknownAllowed=*/true)) {
            refuse(Status::error(Code::BadRequest, *d));
            return std::nullopt;
        }
        return record;
    }

    // The "?en=" query: null when it was answered already; an absent query is a refusal.
    std::optional<protocol::Envelope::Query> query(bool required) {
        auto raw = rawQueryValue(req_.target, protocol::wire::kQueryName);
        if (!raw) {
            // An empty result has two meanings for the caller: already answered, or simply no
            // query. The flag tells them apart; without it an optional query could lead to a
            // second answer or to none.
            if (required) refuse(Status::error(Code::BadRequest, "the request needs its ?en= query"));
            else missingQuery_ = true;
            return std::nullopt;
        }
        auto q = app_.envelope.openQuery(*raw);
        if (!q) {
            opaque(res_);
            return std::nullopt;
        }
        if (!sameApp(q->appId)) {
            refuse(Status::error(Code::BadRequest, "the query's app_id is not the app_id header's"));
            return std::nullopt;
        }
        return std::move(*q);
    }
    bool missingQuery() const { return missingQuery_; }

    // Takes the app's own id or one of its aliases, so a client that sends an alias in the header
    // may also repeat it in the body or query.
    bool sameApp(std::int64_t id) const {
        if (id == app_.credentials.appId) return true;
        for (auto a : app_.credentials.headerAliases)
            if (a == id) return true;
        return false;
    }
    // Text that parseId rejects matches no app.
    bool sameApp(std::string_view text) const {
        auto id = parseId(text);
        return id && sameApp(*id);
    }
    // Refuses a body whose app_id is not this app's; true when it is.
    bool checkApp(int appId) {
        if (sameApp(std::int64_t{appId})) return true;
        refuse(Status::error(Code::BadRequest, "app_id " + std::to_string(appId) + " is not the app_id header's"));
        return false;
    }

    // Notes the user for the log before the service has judged the session, so a refused request
    // is still logged under the id it claimed. The app id passed on is the app's own, even when
    // the request used an alias.
    service::Caller caller(int userId) {
        tlUser = userId;
        return service::Caller{app_.credentials.appId, token_, userId};
    }

    template <class T>
    void ok(const T& data) {
        protocol::BaseModel<T> m;
        m.msg = "success";
        m.code = protocol::wire::kCodeOk;
        m.data = data;
        send(protocol::toJson(m));
    }

    // A refusal travels with HTTP status 200 like a success; the client tells them apart by the
    // wrapper's code.
    void refuse(const Status& s) {
        protocol::BaseModel<protocol::CommResponse> m;
        m.msg = s.message;
        m.code = static_cast<int>(s.code);
        send(protocol::toJson(m));
    }

    // toRecord runs only on success, so it may rely on out.value being filled.
    template <class T>
    void answer(const service::Outcome<T>& out, auto&& toRecord) {
        if (out.ok()) ok(toRecord(out.value));
        else refuse(out.status);
    }

private:
    void send(const OrderedJson& j) {
        // Texts from the store are valid UTF-8 unless an operator put other bytes there; those
        // are replaced rather than failing the answer.
        auto sealed = app_.envelope.seal(j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
        // A success that cannot be sealed is replaced by a short refusal, which comes back through
        // this function. That one carries a non-zero code, so if sealing fails again the plain 500
        // ends the recursion.
        if (!sealed) {
            if (j.value("code", 0) == 0) {
                refuse(Status::error(Code::TooLarge, "the answer is too large: ask for fewer entries"));
            } else {
                res_.status = 500;
                res_.set_content("internal error", "text/plain");
            }
            return;
        }
        res_.status = 200;
        res_.set_content(std::move(*sealed), "text/plain; charset=utf-8");
    }

    const Api::App& app_;
    const httplib::Request& req_;
    httplib::Response& res_;
    std::string token_;
    bool missingQuery_ = false;
};

// Puts the entries into the form the data service takes, keeping their order; repeated keys are
// passed on as they came. The overload below does the same for cache entries.
std::vector<service::EntryView> views(const std::vector<protocol::UserData>& data) {
    std::vector<service::EntryView> out;
    out.reserve(data.size());
    for (const auto& d : data) out.push_back({d.data_k, d.data_v});
    return out;
}

std::vector<service::EntryView> views(const std::vector<protocol::UserCacheBean>& data) {
    std::vector<service::EntryView> out;
    out.reserve(data.size());
    for (const auto& d : data) out.push_back({d.data_k, d.data_v});
    return out;
}

}  // namespace

// Shared by the login, report and reset routes, so their answers have the same shape. The balance
// comes from the wallet, not from the user record.
protocol::CommLoginResponse loginRecord(const service::Account& a) {
    const auto& u = a.user;
    protocol::CommLoginResponse r;
    routes::fillPlayer(r, u, a.wallet.balance);
    r.is_register = a.registered ? 1 : 0;
    r.unionid = u.unionid;
    r.session_token = a.sessionToken;
    return r;
}

// Envelopes are built once here, so an unusable key or IV stops the start instead of failing
// requests later.
Api::Api(service::Services& services, const std::vector<AppCredentials>& apps) : services_(services) {
    apps_.reserve(apps.size());
    for (const AppCredentials& c : apps) {
        std::string name = c.kind + " app " + std::to_string(c.appId);
        if (c.appId <= 0) throw std::invalid_argument(name + ": app_id must be a positive number");
        auto envelope = protocol::Envelope::make(c.key, c.iv);
        if (!envelope) throw std::invalid_argument(name + ": " + std::string(envelope.message()));
        apps_.push_back(App{c, std::move(*envelope)});
    }
    // Own ids and aliases of all apps share one table, across test and release alike, because the
    // header alone picks the app. With app 201 and app 202 aliased to 2, the table maps 201 to
    // index 0 and both 202 and 2 to index 1. A repeated id throws, even when one app lists its own
    // id as an alias.
    for (std::size_t i = 0; i < apps_.size(); ++i) {
        std::vector<std::int64_t> ids{apps_[i].credentials.appId};
        ids.insert(ids.end(), apps_[i].credentials.headerAliases.begin(), apps_[i].credentials.headerAliases.end());
        for (auto id : ids) {
            if (!byHeader_.emplace(id, i).second)
                throw std::invalid_argument("app_id " + std::to_string(id) + " is named by two apps");
        }
    }
}

// Reads and clears in one step, so a second call on the same thread gives 0.
std::int64_t Api::takeLoggedUser() { return std::exchange(tlUser, 0); }

// The pointer leads into apps_, which is filled in the constructor and left alone afterwards, so
// it holds for as long as the Api does. The IV header is optional: it is compared only when sent.
const Api::App* Api::appOf(const httplib::Request& req) const {
    auto id = parseId(req.get_header_value(std::string(protocol::wire::kHeaderAppId)));
    if (!id) return nullptr;
    auto it = byHeader_.find(*id);
    if (it == byHeader_.end()) return nullptr;
    const App& app = apps_[it->second];
    // The client sends its IV; one that is not the app's cannot decipher anything.
    if (req.has_header(std::string(protocol::wire::kHeaderIv)) &&
        req.get_header_value(std::string(protocol::wire::kHeaderIv)) != app.credentials.iv)
        return nullptr;
    return &app;
}

void Api::install(httplib::Server& server) {
    using Req = httplib::Request;
    using Res = httplib::Response;
    namespace wire = protocol::wire;

    // Every route but the health check starts here: no known app, no answer worth giving.
    auto route = [this](auto handler) {
        // The lambda keeps this, so the Api must outlive the server it was installed on. The
        // handler itself is copied in.
        return [this, handler](const Req& req, Res& res) {
            tlUser = 0;
            const App* app = appOf(req);
            if (!app) return opaque(res);
            Exchange x(*app, req, res);
            handler(x, *app);
        };
    };

    // Needs no app header and answers in plain text, so a monitor can call it without keys.
    server.Get("/healthz", [this](const Req&, Res& res) {
        bool up = services_.healthy();
        res.status = up ? 200 : 503;
        res.set_content(up ? "ok" : "unavailable", "text/plain");
    });

    server.Post(path(wire::kLogin), route([this](Exchange& x, const App& app) {
        auto r = x.open<protocol::CommLoginRequest>();
        if (!r || !x.checkApp(r->app_id)) return;
        auto toRecord = [](const service::Account& a) { return loginRecord(a); };
        // A device login has no user id to log until the service returns the account, so it is set
        // only on success.
        if (r->platform == 0) {
            auto out = services_.accounts.login(app.credentials.appId, {r->device_id, r->app_version, r->country, r->adid});
            if (out.ok()) tlUser = out.value.user.id;
            x.answer(out, toRecord);
        } else if (r->platform == 1) {
            // caller() first logs the user_id from the body; a successful bind then overwrites it
            // with the id of the account that came back, which may be a different one.
            service::Caller caller = x.caller(r->user_id);
            caller.userFromSession = true;
            auto out = services_.accounts.bind(caller, {r->token, r->openid, r->device_id, r->name, r->avatar_url});
            if (out.ok()) tlUser = out.value.user.id;
            x.answer(out, toRecord);
        } else {
            x.refuse(Status::error(Code::BadRequest, "platform must be 0 (device) or 1 (WeChat)"));
        }
    }));

    server.Get(path(wire::kConfig), route([this](Exchange& x, const App&) {
        auto q = x.query(/*required=*/true);
        if (!q) return;
        // The config text goes into the answer unparsed, as one string value.
        x.answer(services_.config.get(q->key), [](const std::string& text) {
            protocol::CommConfigInfo info;
            info.value = text;
            return info;
        });
    }));

    server.Get(path(wire::kServerTime), route([this](Exchange& x, const App&) {
        // The main client asks without a query, the withdrawal client with one.
        if (!x.query(/*required=*/false) && !x.missingQuery()) return;
        protocol::ServerTimeResponse t;
        t.servertime = services_.clock().now();
        x.ok(t);
    }));

    server.Post(path(wire::kUpdateUserInfo), route([this](Exchange& x, const App&) {
        auto r = x.open<protocol::UpdateUserRequest>();
        if (!r || !x.checkApp(r->app_id)) return;
        // money is not taken from the client: the balance is the wallet's.
        store::UserReport report{r->app_version, r->coin,        r->rv_count,   r->name,        r->did,
                                 r->device_type, r->af_status,   r->android_id, r->af_adset_id, r->af_keyevent};
        x.answer(services_.accounts.report(x.caller(r->user_id), report),
                 [](const service::Account& a) { return loginRecord(a); });
    }));

    server.Post(path(wire::kResetUser), route([this](Exchange& x, const App&) {
        auto r = x.open<protocol::ResetUser>();
        if (!r || !x.checkApp(r->app_id)) return;
        // The client names the fields to reset; the answer carries the account as the service
        // returns it.
        x.answer(services_.accounts.reset(x.caller(r->user_id), r->fields),
                 [](const service::Account& a) { return loginRecord(a); });
    }));

    server.Post(path(wire::kSaveUserData), route([this](Exchange& x, const App&) {
        auto r = x.open<protocol::UserDataSaveRequest>();
        if (!r || !x.checkApp(r->app_id)) return;
        auto entries = views(r->data);
        // effect carries the number the service returns, here and in the cache route.
        x.answer(services_.data.save(x.caller(r->user_id), entries), [](int n) {
            protocol::CommResponse c;
            c.effect = n;
            return c;
        });
    }));

    server.Post(path(wire::kGetUserData), route([this](Exchange& x, const App& app) {
        auto r = x.open<protocol::UserDataGetRequest>();
        if (!r || !x.checkApp(r->app_id)) return;
        x.answer(services_.data.load(x.caller(r->user_id), r->key), [&](const std::vector<store::Entry>& found) {
            protocol::UserDataGetResponse out;
            out.user_id = r->user_id;
            out.app_id = static_cast<int>(app.credentials.appId);
            // data stays unset when nothing was found, whereas the cache route below always sends
            // a list, possibly empty. Clients can see that difference, so keep it.
            if (!found.empty()) {
                out.data.emplace();
                for (const auto& e : found) {
                    auto& d = out.data->emplace_back();
                    d.data_k = e.key;
                    d.data_v = e.value;
                }
            }
            return out;
        });
    }));

    server.Post(path(wire::kSaveUserCache), route([this](Exchange& x, const App&) {
        auto r = x.open<protocol::UserCacheSaveRequest>();
        if (!r || !x.checkApp(r->app_id)) return;
        // The legacy client's body has no table_name: its entries are the main client's table's.
        std::string_view table = r->table_name.empty() ? wire::kCacheTable : std::string_view(r->table_name);
        auto entries = views(r->data);
        x.answer(services_.data.saveCache(x.caller(r->user_id), table, r->hour, entries), [](int n) {
            protocol::CommResponse c;
            c.effect = n;
            return c;
        });
    }));

    server.Post(path(wire::kGetUserCache), route([this](Exchange& x, const App& app) {
        auto r = x.open<protocol::UserCacheGetRequest>();
        if (!r || !x.checkApp(r->app_id)) return;
        // Must fall back to the same table as the save route, or entries saved without a table
        // name would not be found again.
        std::string_view table = r->table_name.empty() ? wire::kCacheTable : std::string_view(r->table_name);
        x.answer(services_.data.loadCache(x.caller(r->user_id), table), [&](const std::vector<store::Entry>& live) {
            protocol::UserCacheGetResponse out;
            out.user_id = r->user_id;
            out.app_id = static_cast<int>(app.credentials.appId);
            out.data.emplace();
            for (const auto& e : live) {
                auto& d = out.data->emplace_back();
                d.data_k = e.key;
                d.data_v = e.value;
            }
            return out;
        });
    }));

    // Whatever escapes a handler is answered without its text.
    server.set_exception_handler([](const Req&, Res& res, std::exception_ptr) {
        // Same status and body as the last resort in Exchange::send, so a client sees one kind of
        // internal error.
        res.status = 500;
        res.set_content("internal error", "text/plain");
    });
}

}  // namespace server::http
