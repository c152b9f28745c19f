#pragma once
// The attribution service of the desktop build: records every event it is given, one JSON object
// per line, in <data dir>/attribution.jsonl:
//
//   {"event":name,"values":{key: text},"customer_user_id":..,"time":t}
//
// and, a moment after it starts, answers with the install's conversion data: the setting
// "attribution.conversion_data" (a JSON object, or its text) after "attribution.conversion_delay"
// seconds (default 1), or a failure when that setting is missing. The answer comes on the main
// thread, at the start of a frame.
//
// Events are taken only once the SDK has started (logEvent answers false before). Safe to call
// from any thread.

#include <map>
#include <mutex>
#include <string>

#include "engine/loop/EngineService.h"
#include "game/services/analytics/AttributionSdk.h"
#include "game/standins/analytics/JsonLinesFile.h"

namespace engine {
class Engine;
}

class DesktopAttributionSdk final : public AttributionSdk, public engine::EngineService {
public:
    static constexpr const char* kFileName = "attribution.jsonl";
    
    explicit DesktopAttributionSdk(engine::Engine& engine);
    void beginFrame(double dt) override;

    void setCollectIMEI(bool on) override;
    void setCollectAndroidID(bool on) override;
    void setCollectOaid(bool on) override;
    void setOutOfStore(const std::string& storeName) override;
    void setDebug(bool on) override;
    // `listener` (may be null) receives the conversion data; forget it before it goes away.
    void init(const std::string& devKey, AttributionConversionListener* listener) override;
    void forgetListener(AttributionConversionListener* listener) override;
    void start() override;
    bool isStarted() const override;

    void setCustomerUserId(const std::string& id) override;
    // False (nothing recorded) before start().
    bool logEvent(const std::string& name, const Values& values) override;

    std::string outOfStore() const override;
    JsonLinesFile& file() { return file_; }

private:
    engine::Engine& engine_;
    JsonLinesFile file_;

    mutable std::mutex mutex_;
    bool started_ = false;
    bool initialised_ = false;
    bool debug_ = false;
    bool collectImei_ = false, collectAndroidId_ = false, collectOaid_ = false;
    std::string store_;
    std::string devKey_;
    std::string customerUserId_;
    AttributionConversionListener* listener_ = nullptr;
    double conversionDue_ = -1;  // engine time of the pending answer, -1 when none
};
