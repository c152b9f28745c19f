#pragma once
// The analytics service of the desktop build: records what the game reports, one JSON object per
// line, in <data dir>/analytics.jsonl:
//
//   {"type":"track","event":name,"time":t,"distinct_id":..,"account_id":..,"properties":{..}}
//   {"type":"user_set"|"user_setOnce"|"user_add","properties":{..}}
//   {"type":"login","account_id":..}
//
// A tracked event carries the super properties in force (replaced as a whole by
// setSuperProperties) under its own properties; an event started with timeEvent carries
// "#duration" (seconds) when it is tracked. Automatic tracking reports "app_start" when it is
// switched on and "app_end" (with its duration) when the engine shuts down.
//
// The distinct id and the device id are made once per data directory and kept in
// analytics_ids.json beside the records. Safe to call from any thread; times are engine clock
// seconds.

#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/loop/EngineService.h"
#include "game/services/analytics/AnalyticsSdk.h"
#include "game/standins/analytics/JsonLinesFile.h"

namespace engine {
class Engine;
}

class DesktopAnalyticsSdk final : public AnalyticsSdk, public engine::EngineService {
public:
    static constexpr const char* kFileName = "analytics.jsonl";

    explicit DesktopAnalyticsSdk(engine::Engine& engine);
    void shutdown() override;

    void track(const std::string& event, const nlohmann::json& properties) override;
    void setSuperProperties(const nlohmann::json& properties) override;
    nlohmann::json superProperties() const override;
    void userSet(const nlohmann::json& properties) override;
    void userSetOnce(const nlohmann::json& properties) override;
    void userAdd(const nlohmann::json& properties) override;
    void login(const std::string& accountId) override;
    void enableAutoTrack() override;
    void timeEvent(const std::string& event) override;

    std::string distinctId() const override { return distinctId_; }
    std::string deviceId() const override { return deviceId_; }
    std::string accountId() const override;

    JsonLinesFile& file() { return file_; }

private:
    void trackLocked(const std::string& event, const nlohmann::json& properties);  // mutex_ held

    engine::Engine& engine_;
    JsonLinesFile file_;
    std::string distinctId_;
    std::string deviceId_;

    mutable std::mutex mutex_;
    std::string accountId_;
    nlohmann::json super_ = nlohmann::json::object();
    std::map<std::string, double> timers_;
    bool autoTrack_ = false;
    double startedAt_ = 0;
};
