#pragma once
// A small game server for the client tests: an httplib server on an ephemeral 127.0.0.1 port
// whose answers a test sets per path. Bodies are sealed with the build's test key and IV the
// way the real server seals them (or sent as given when `seal` is false), and every request is
// recorded for the test to read.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "protocol/Envelope.h"

namespace nettest {

inline constexpr const char* kKey = "0123456789abcdef";  // 16 bytes: AES-128
inline constexpr const char* kIv = "1234567890123456";

struct Seen {
    std::string method;
    std::string path;
    std::string query;  // the raw "en" value, unescaped by the server
    std::string body;   // deciphered when it was sealed (else as sent)
    httplib::Headers headers;
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
};

struct Reply {
    int status = 200;
    std::string text;  // plain; sealed on the way out unless seal is false
    bool seal = true;
};

class LoopbackGameServer {
public:
    using Handler = std::function<Reply(const Seen&)>;

    explicit LoopbackGameServer(std::string key = kKey) : env_(*protocol::Envelope::make(key, kIv)) {
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            Seen seen;
            seen.method = req.method;
            seen.path = req.path;
            seen.headers = req.headers;
            if (req.has_param("en")) seen.query = req.get_param_value("en");
            seen.body = req.body;
            if (!req.body.empty())
                if (auto plain = env_.open(req.body)) seen.body = *plain;
            Handler h;
            {
                std::lock_guard lock(mu_);
                seen_.push_back(seen);
                auto it = routes_.find(req.path);
                if (it != routes_.end()) h = it->second;
            }
            Reply r = h ? h(seen) : Reply{404, "no route", false};
            res.status = r.status;
            res.set_content(r.seal ? *env_.seal(r.text) : r.text, "text/plain");
        };
        server_.Get(".*", handle);
        server_.Post(".*", handle);
        server_.Put(".*", handle);
        port_ = server_.bind_to_any_port("127.0.0.1");
        // The socket listens from bind on, so requests queue until the loop below accepts them.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LoopbackGameServer() {
        // A stop before the accept loop runs would be lost and the join would never end.
        while (!server_.is_running()) std::this_thread::yield();
        server_.stop();
        thread_.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void on(const std::string& path, Handler h) {
        std::lock_guard lock(mu_);
        routes_[path] = std::move(h);
    }
    // A wrapper answer {code, msg, data} for the path.
    void answer(const std::string& path, int code, nlohmann::json data, std::string msg = "") {
        nlohmann::json body = {{"code", code}, {"msg", msg}, {"data", std::move(data)}};
        on(path, [text = body.dump()](const Seen&) { return Reply{200, text}; });
    }
    std::vector<Seen> seen() const {
        std::lock_guard lock(mu_);
        return seen_;
    }
    std::optional<Seen> last(const std::string& path) const {
        std::lock_guard lock(mu_);
        for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
            if (it->path == path) return *it;
        return std::nullopt;
    }
    std::size_t count(const std::string& path) const {
        std::lock_guard lock(mu_);
        std::size_t n = 0;
        for (const auto& s : seen_) n += s.path == path;
        return n;
    }
    const protocol::Envelope& envelope() const { return env_; }

private:
    protocol::Envelope env_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mu_;
    std::map<std::string, Handler> routes_;
    std::vector<Seen> seen_;
};

}  // namespace nettest
