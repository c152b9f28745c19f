#pragma once
// The analytics service as the game sees it: tracked events with properties, super and user
// properties, the account, automatic start and end events, timed events. The program binds an
// implementation (the desktop one records to a file); safe to call from any thread.

#include <string>

#include <nlohmann/json.hpp>

class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;

    virtual void track(const std::string& event, const nlohmann::json& properties) = 0;
    // Replaces the super properties as a whole.
    virtual void setSuperProperties(const nlohmann::json& properties) = 0;
    virtual nlohmann::json superProperties() const = 0;
    virtual void userSet(const nlohmann::json& properties) = 0;
    virtual void userSetOnce(const nlohmann::json& properties) = 0;
    virtual void userAdd(const nlohmann::json& properties) = 0;
    virtual void login(const std::string& accountId) = 0;
    virtual void enableAutoTrack() = 0;
    virtual void timeEvent(const std::string& event) = 0;

    virtual std::string distinctId() const = 0;
    virtual std::string deviceId() const = 0;
    virtual std::string accountId() const = 0;
};
