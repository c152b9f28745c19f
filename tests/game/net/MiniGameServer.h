/*
 * Installs handlers on a loopback server it does not own and keeps their state in memory, so that
 * a later request sees what an earlier one stored. The handlers run on the server's threads and
 * take mu before they touch that state. They hold a pointer to this object, so it must outlive the
 * requests that reach them. A test that sets one of these paths after construction replaces the
 * handler.
 */
#pragma once
// The game server's start-up answers on the loopback test server, keeping what they store:
// device login (one user per device id, a fresh session token per login, is_register 1 on the
// first), user data, the configuration and update notice by key, and the server time. Tests
// change `config`, `update`, `balance` or a route as they need.

#include <map>
#include <mutex>
#include <string>

#include "tests/game/net/LoopbackGameServer.h"

namespace nettest {

class MiniGameServer {
public:
    explicit MiniGameServer(LoopbackGameServer& s) : s_(s) {
        s_.on("/en/user/login", [this](const Seen& r) { return login(r); });
        s_.on("/en/get/userdata", [this](const Seen& r) { return getData(r); });
        s_.on("/en/user/data", [this](const Seen& r) { return saveData(r); });
        s_.on("/en/user/config", [this](const Seen& r) { return config(r); });
        s_.on("/en/get/servertime", [](const Seen&) { return wrap(nlohmann::json{{"servertime", 1709769600}}); });
        s_.on("/en/reset/user", [](const Seen&) { return wrap(nullptr); });
        s_.on("/en/update/userinfo", [](const Seen&) { return wrap(nullptr); });
    }

    // Guards the fields below and logins_. A test that changes them while requests may be under
    // way has to hold it too.
    std::mutex mu;
    nlohmann::json configValue = nlohmann::json::object();
    nlohmann::json updateValue = nlohmann::json{{"data", {{"latest_version", "100"}, {"force_version", "100"}}}};
    // Parsed as JSON at login, so it must be the text of a number: "0.35" is sent as 0.35, and
    // other text would make the parse throw.
    std::string balance = "0";  // yuan, as the server holds it
    std::map<std::string, int> users;  // device id -> user id
    std::map<std::string, std::string> data;

    static Reply wrap(nlohmann::json payload) {
        return Reply{200, nlohmann::json{{"code", 0}, {"msg", ""}, {"data", std::move(payload)}}.dump()};
    }

private:
    Reply login(const Seen& r) {
        auto body = nlohmann::json::parse(r.body, nullptr, false);
        if (!body.is_object()) return Reply{400, "bad body", false};
        std::lock_guard lock(mu);
        const std::string device = body.value("device_id", "");
        // Has to be read before users[device] is used, because that lookup inserts the device.
        const bool fresh = !users.count(device);
        // The size is taken before the new entry is inserted, so the first device gets 1000 and
        // the second 1001.
        if (fresh) users[device] = 1000 + static_cast<int>(users.size());
        const int id = users[device];
        // The running count keeps tokens distinct: user 1000 logging in twice in a row gets
        // session-1000-1 and then session-1000-2.
        ++logins_;
        return wrap({{"ID", id},
                     {"created_at", 1709769600},
                     {"login_at", 1709769600 + logins_},
                     {"app_id", body.value("app_id", 0)},
                     {"money", nlohmann::json::parse(balance)},
                     {"rv_count", 0},
                     {"is_register", fresh ? 1 : 0},
                     {"is_black", 1},
                     {"session_token", "session-" + std::to_string(id) + "-" + std::to_string(logins_)}});
    }
    Reply getData(const Seen& r) {
        auto body = nlohmann::json::parse(r.body, nullptr, false);
        std::lock_guard lock(mu);
        nlohmann::json list = nlohmann::json::array();
        // A missing key field reads as null and gives an empty list. Keys with nothing stored are
        // left out of the answer. The store is not split by user.
        if (body.is_object() && body["key"].is_array())
            for (const auto& k : body["key"])
                if (auto it = data.find(k.get<std::string>()); it != data.end())
                    list.push_back({{"data_k", it->first}, {"data_v", it->second}});
        return wrap({{"data", list}});
    }
    Reply saveData(const Seen& r) {
        auto body = nlohmann::json::parse(r.body, nullptr, false);
        std::lock_guard lock(mu);
        if (body.is_object() && body["data"].is_array())
            for (const auto& e : body["data"]) data[e.value("data_k", "")] = e.value("data_v", "");
        return wrap({{"effect", 1}});
    }
    Reply config(const Seen& r) {
        auto q = s_.envelope().openQuery(r.query);
        if (!q) return Reply{400, "bad query", false};
        std::lock_guard lock(mu);
        const nlohmann::json& value = q->key == "update" ? updateValue : configValue;
        // The value is sent as JSON text inside a string, so the receiver has to parse it once
        // more.
        return wrap({{"value", value.dump()}});
    }

    LoopbackGameServer& s_;
    int logins_ = 0;
};

}  // namespace nettest
