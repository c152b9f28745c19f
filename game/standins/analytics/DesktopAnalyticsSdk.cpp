/*
 * Turns the game's analytics calls into JSON records appended to a file in the data directory.
 * Tracked events, automatic ones included, pass through trackLocked, which merges super
 * properties, event properties and a running timer into one record. mutex_ guards that shared
 * state; the file has its own lock, so the user records are appended without taking mutex_. The
 * two ids are settled in the constructor and not changed afterwards.
 */
#include "game/standins/analytics/DesktopAnalyticsSdk.h"

#include <fstream>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"

namespace {

// Writes each of two draws as 16 hex digits, lowest four bits first, giving 32 characters: a draw
// of 0x1F becomes "f1" followed by fourteen zeros.
std::string randomId(engine::Engine& e) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    auto& gen = e.random().generator();
    for (int part = 0; part < 2; ++part) {
        uint64_t v = gen();
        for (int i = 0; i < 16; ++i) out += digits[(v >> (4 * i)) & 0xF];
    }
    return out;
}

}  // namespace

DesktopAnalyticsSdk::DesktopAnalyticsSdk(engine::Engine& engine)
    : engine_(engine), file_(std::filesystem::path(engine.dataDir()) / kFileName) {
    auto idsPath = std::filesystem::path(engine.dataDir()) / "analytics_ids.json";
    {
        std::ifstream in(idsPath);
        // With exceptions off, a missing or malformed file yields a discarded value, which is not
        // an object, so both ids stay empty and a new pair is made below.
        auto ids = nlohmann::json::parse(in, nullptr, false);
        if (ids.is_object()) {
            distinctId_ = ids.value("distinct_id", "");
            deviceId_ = ids.value("device_id", "");
        }
    }
    // The ids are kept as a pair: if either one is missing, both are replaced.
    if (distinctId_.empty() || deviceId_.empty()) {
        distinctId_ = randomId(engine);
        deviceId_ = randomId(engine);
        std::ofstream out(idsPath, std::ios::trunc);
        out << nlohmann::json{{"distinct_id", distinctId_}, {"device_id", deviceId_}}.dump();
        if (!out) engine::Log::warn("AnalyticsSdk", "cannot keep the analytics ids; a new pair is made next run");
    }
}

void DesktopAnalyticsSdk::shutdown() {
    std::lock_guard lock(mutex_);
    if (!autoTrack_) return;
    // Clearing the flag makes a second shutdown write nothing.
    autoTrack_ = false;
    trackLocked("app_end", {{"#duration", engine_.realtimeSinceStartup() - startedAt_}});
}

// The caller holds mutex_, which is not recursive, so locking here again would deadlock. Later
// writes win: super properties {a:1, b:1} with event properties {b:2} give {a:1, b:2}, and a
// running timer replaces a "#duration" passed in.
void DesktopAnalyticsSdk::trackLocked(const std::string& event, const nlohmann::json& properties) {
    nlohmann::json props = super_.is_object() ? super_ : nlohmann::json::object();
    if (properties.is_object())
        for (auto it = properties.begin(); it != properties.end(); ++it) props[it.key()] = it.value();
    auto timer = timers_.find(event);
    if (timer != timers_.end()) {
        props["#duration"] = engine_.realtimeSinceStartup() - timer->second;
        // A timer serves one event; the next one needs its own timeEvent call.
        timers_.erase(timer);
    }
    file_.append({{"type", "track"},
                  {"event", event},
                  {"time", engine_.realtimeSinceStartup()},
                  {"distinct_id", distinctId_},
                  {"account_id", accountId_},
                  {"properties", props}});
}

void DesktopAnalyticsSdk::track(const std::string& event, const nlohmann::json& properties) {
    std::lock_guard lock(mutex_);
    trackLocked(event, properties);
}

void DesktopAnalyticsSdk::setSuperProperties(const nlohmann::json& properties) {
    std::lock_guard lock(mutex_);
    super_ = properties.is_object() ? properties : nlohmann::json::object();
}

nlohmann::json DesktopAnalyticsSdk::superProperties() const {
    std::lock_guard lock(mutex_);
    return super_;
}

void DesktopAnalyticsSdk::userSet(const nlohmann::json& properties) { file_.append({{"type", "user_set"}, {"properties", properties}}); }
void DesktopAnalyticsSdk::userSetOnce(const nlohmann::json& properties) { file_.append({{"type", "user_setOnce"}, {"properties", properties}}); }
void DesktopAnalyticsSdk::userAdd(const nlohmann::json& properties) { file_.append({{"type", "user_add"}, {"properties", properties}}); }

void DesktopAnalyticsSdk::login(const std::string& accountId) {
    {
        std::lock_guard lock(mutex_);
        accountId_ = accountId;
    }
    file_.append({{"type", "login"}, {"account_id", accountId}});
}

std::string DesktopAnalyticsSdk::accountId() const {
    std::lock_guard lock(mutex_);
    return accountId_;
}

void DesktopAnalyticsSdk::enableAutoTrack() {
    std::lock_guard lock(mutex_);
    // A repeated call must not move startedAt_, from which the "app_end" duration is measured.
    if (autoTrack_) return;
    autoTrack_ = true;
    startedAt_ = engine_.realtimeSinceStartup();
    trackLocked("app_start", nlohmann::json::object());
}

void DesktopAnalyticsSdk::timeEvent(const std::string& event) {
    std::lock_guard lock(mutex_);
    // Calling this again before the event is tracked restarts its timer.
    timers_[event] = engine_.realtimeSinceStartup();
}
