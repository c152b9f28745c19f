#pragma once
// The one entry point for analytics: events with a route (DottingType) and user properties, to
// the attribution service (AttributionSdk) and the analytics service (AnalyticsSdk).
//
//  - Attribution events sent before the attribution service has started wait in the local store
//    under "af_event_his" (a JSON array of {"key": event, "list": [{"key", "value"}, ...]}) and
//    are sent in order when it starts. The list is read and written under a lock: the ad SDK's
//    thread reports too, and two writers at once would lose a record.
//  - Every analytics event first recomputes the super properties (setSuperProperties), so it
//    carries the player's state of that moment.
//  - Without a running engine nothing reaches a service; the calls are still recorded.
//
// Every call is also kept in a record (the newest kRecordLimit entries) for tests and tools.
// Callable from the main thread and from the ad SDK's thread.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/framework/util/Singleton.h"

struct AdCallbackInfo;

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
    static constexpr const char* kPendingKey = "af_event_his";
    static constexpr const char* kRevenueEvent = "Vantor_ilrd";

    // Routes by type; a value outside the three routes reaches neither service.
    void sendEvent(std::string_view msg, DottingType type, const nlohmann::json& eventValues = nullptr);
    void sendAf(std::string_view eventName, const nlohmann::json& eventValues = nullptr);
    void TGAsendEvent(std::string_view msg, const nlohmann::json& eventValue = nullptr);
    // Computes the super properties and hands them to the analytics service as a whole.
    void setSuperProperties();
    nlohmann::json superProperties();

    void userSet(std::string_view key, const nlohmann::json& value);
    void UserSetOnce(std::string_view key, const nlohmann::json& value);
    void userAdd(std::string_view key, const nlohmann::json& value);
    void userAdd(const nlohmann::json& properties);
    void addDebris(double debris);  // adds to "phone_number"

    // The player's account id for both services.
    void Login(std::string_view userId);
    // Automatic app start and end events of the analytics service.
    void autoTrack();
    // Starts the duration timer of an analytics event ("Level_Finish" at each level start).
    void timeEvent(std::string_view eventName);

    // The ad-revenue record of one impression, to the attribution, then the analytics service.
    void sendILRD(const AdCallbackInfo& info);
    // The splash ad's revenue record from the host, when there is one.
    void sendSplashEvent();
    // Sends the pending attribution records in order and deletes them (only once the
    // attribution service has started).
    void sendHisEvent();
    // Runs `startSdk` and sends the pending records, under the pending list's lock.
    void startAttribution(const std::function<void()>& startSdk);
    // The pending records as stored (an empty array when none).
    nlohmann::json pendingRecords();

    // Reports the stored creation time to the services after the first login.
    void sendCreateTime();
    // The analytics service's id for this device; empty without a running engine.
    std::string distinctId() const;

    // The record, oldest first.
    std::vector<SentEvent> sentEvents() const;
    std::vector<UserProperty> userProperties() const;
    void clearRecord();

private:
    friend class Singleton<DotManager>;
    DotManager() = default;

    void recordEvent(std::string_view name, Service service, const nlohmann::json& properties);
    void recordProperty(PropertyOp op, std::string_view key, const nlohmann::json& value);
    void flushPendingLocked();  // pendingMutex_ held

    mutable std::mutex mutex_;
    std::deque<SentEvent> events_;
    std::deque<UserProperty> properties_;
    // Guards the pending list and the started-or-not decision that sends to it.
    std::mutex pendingMutex_;
};
