/*
 * Runs the game server on a thread of its own, joining routes, connection layer and request log.
 * The constructor installs the routes and hooks the log to answered requests. start() binds on the
 * caller's thread, so a bind failure reaches the caller as an exception, and only then starts the
 * thread that listens; stop() ends the loop, joins the thread and flushes the log.
 */
#include "server/http/GameServer.h"

#include <stdexcept>

namespace server::http {

GameServer::GameServer(service::Services& services, const HttpConfig& config, RequestLog* log)
    : config_(config), transport_(std::make_unique<Transport>(config.limits)), api_(services, config.apps), log_(log) {
    api_.install(*transport_);
    for (const auto& extra : config_.extraRoutes) extra(*transport_, api_);
    transport_->onAnswered([this](const httplib::Request& req, const httplib::Response& res) {
        std::int64_t user = Api::takeLoggedUser();
        if (!log_) return;
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                        Transport::requestStart())
                      .count();
        log_->write({req.method, req.path, res.status, user, us});
    });
}

GameServer::~GameServer() { stop(); }

int GameServer::start() {
    // A joinable thread means started and not yet stopped, so a second call only repeats the port.
    if (thread_.joinable()) return port_;
    if (config_.port == 0) {
        port_ = transport_->bind_to_any_port(config_.bindAddress);
        if (port_ <= 0) throw std::runtime_error("cannot listen on " + config_.bindAddress);
    } else {
        if (!transport_->bind_to_port(config_.bindAddress, config_.port))
            throw std::runtime_error("cannot listen on " + config_.bindAddress + ":" + std::to_string(config_.port));
        port_ = config_.port;
    }
    transport_->widenBacklog();
    // Reset before the thread exists: done later, it could overwrite the true of a listen that
    // returned at once, and stop() would spin.
    listenReturned_ = false;
    thread_ = std::thread([this] {
        transport_->listen_after_bind();
        listenReturned_ = true;
    });
    return port_;
}

void GameServer::stop() {
    if (!thread_.joinable()) return;
    // The library drops a stop that comes before its accept loop runs, and the join would then
    // never end: a test that stops at once can get here first.
    while (!transport_->is_running() && !listenReturned_) std::this_thread::yield();
    transport_->stop();
    thread_.join();
    if (log_) log_->flush();
}

}  // namespace server::http
