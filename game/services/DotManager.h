#pragma once
// The one entry point for analytics: events with a route (DottingType) and user properties.
//
// For now the two outside services are not attached: every call writes a log line and is kept
// in a record (the newest kRecordLimit entries) so tests and the debug overlay can see what the
// game reported. The routing rules are already the real ones.

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/framework/util/Singleton.h"

// None: both services (attribution first); Af: attribution only; Tga: analytics only.
enum class DottingType { None = 0, Af = 1, Tga = 2 };

class DotManager : public Singleton<DotManager> {
public:
    enum class Service { Attribution, Analytics };
    enum class PropertyOp { Set, SetOnce, Add };

    struct SentEvent {
        std::string name;
        Service service;
        nlohmann::json properties;  // null when the event has none
    };
    struct UserProperty {
        PropertyOp op;
        std::string key;
        nlohmann::json value;
    };

    static constexpr std::size_t kRecordLimit = 1024;

    // Routes by type; a value outside the three routes reaches neither service.
    void sendEvent(std::string_view msg, DottingType type, const nlohmann::json& eventValues = nullptr);
    void sendAf(std::string_view eventName, const nlohmann::json& eventValues = nullptr);
    void TGAsendEvent(std::string_view msg, const nlohmann::json& eventValue = nullptr);

    void userSet(std::string_view key, const nlohmann::json& value);
    void UserSetOnce(std::string_view key, const nlohmann::json& value);
    void userAdd(std::string_view key, const nlohmann::json& value);
    // Reports the stored creation time to the services after the first login.
    void sendCreateTime();
    // The analytics service's id for this device; empty while no service is attached.
    std::string distinctId() const { return {}; }

    // The record, oldest first. Safe from any thread (the ad SDK reports from its own).
    std::vector<SentEvent> sentEvents() const;
    std::vector<UserProperty> userProperties() const;
    void clearRecord();

private:
    friend class Singleton<DotManager>;
    DotManager() = default;

    void recordEvent(std::string_view name, Service service, const nlohmann::json& properties);
    void recordProperty(PropertyOp op, std::string_view key, const nlohmann::json& value);

    mutable std::mutex mutex_;
    std::deque<SentEvent> events_;
    std::deque<UserProperty> properties_;
};
