/*
 * Records attribution events and gives one delayed conversion answer. start() opens the gate for
 * logEvent and sets a due time, which beginFrame checks each frame until it answers the listener
 * given to init. mutex_ guards the state shared by these calls, but is released before the
 * listener is called or a record is written.
 */
#include "game/standins/analytics/DesktopAttributionSdk.h"

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "game/framework/util/SettingKeys.h"

namespace {
constexpr std::string_view kDesktopAttributionSdkTag = "AttributionSdk";
}

DesktopAttributionSdk::DesktopAttributionSdk(engine::Engine& engine)
    : engine_(engine), file_(std::filesystem::path(engine.dataDir()) / kFileName) {}

void DesktopAttributionSdk::setCollectIMEI(bool on) {
    std::lock_guard lock(mutex_);
    collectImei_ = on;
}
void DesktopAttributionSdk::setCollectAndroidID(bool on) {
    std::lock_guard lock(mutex_);
    collectAndroidId_ = on;
}
void DesktopAttributionSdk::setCollectOaid(bool on) {
    std::lock_guard lock(mutex_);
    collectOaid_ = on;
}
void DesktopAttributionSdk::setOutOfStore(const std::string& storeName) {
    std::lock_guard lock(mutex_);
    store_ = storeName;
}
std::string DesktopAttributionSdk::outOfStore() const {
    std::lock_guard lock(mutex_);
    return store_;
}
void DesktopAttributionSdk::setDebug(bool on) {
    std::lock_guard lock(mutex_);
    debug_ = on;
}

// Calling this again replaces the key and listener. It also works after start(), as the listener
// is looked up only when the answer falls due.
void DesktopAttributionSdk::init(const std::string& devKey, AttributionConversionListener* listener) {
    std::lock_guard lock(mutex_);
    devKey_ = devKey;
    listener_ = listener;
    initialised_ = true;
}

void DesktopAttributionSdk::forgetListener(AttributionConversionListener* listener) {
    std::lock_guard lock(mutex_);
    if (listener_ == listener) listener_ = nullptr;
}

void DesktopAttributionSdk::start() {
    std::lock_guard lock(mutex_);
    if (!initialised_) engine::Log::warn(kDesktopAttributionSdkTag, "started before init; starting without a developer key");
    // Later calls must not set conversionDue_ again, or the listener would get a second answer.
    if (started_) return;
    started_ = true;
    // The due time uses engine_.time(), the clock beginFrame compares with; event records are
    // stamped with realtimeSinceStartup() instead.
    conversionDue_ = engine_.time() + engine_.settings().get(setting::AttributionConversionDelay);
    engine::Log::info(kDesktopAttributionSdkTag, "started");
}

bool DesktopAttributionSdk::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

void DesktopAttributionSdk::setCustomerUserId(const std::string& id) {
    std::lock_guard lock(mutex_);
    customerUserId_ = id;
}

bool DesktopAttributionSdk::logEvent(const std::string& name, const Values& values) {
    nlohmann::json record;
    {
        // The started check and the customer id are read under one lock; the append follows
        // outside it, since the file does its own locking.
        std::lock_guard lock(mutex_);
        if (!started_) return false;
        record = {{"event", name}, {"values", values}, {"customer_user_id", customerUserId_},
                  {"time", engine_.realtimeSinceStartup()}};
    }
    file_.append(record);
    return true;
}

void DesktopAttributionSdk::beginFrame(double) {
    AttributionConversionListener* listener = nullptr;
    {
        std::lock_guard lock(mutex_);
        // A negative due time means no answer is pending. The small tolerance absorbs rounding:
        // started at 10 with a delay of 1, a frame at 10.5 returns here and one at 10.9999999
        // answers.
        if (conversionDue_ < 0 || engine_.time() + 1e-6 < conversionDue_) return;
        // Cleared before the answer goes out, so it is given once; with no listener set at that
        // moment it is dropped, not kept for a later init.
        conversionDue_ = -1;
        listener = listener_;
    }
    // The calls below run without mutex_, so a listener may call back into this object without
    // deadlocking.
    if (!listener) return;
    // The setting may hold the object itself (read back as its JSON text) or the text.
    auto data = engine_.settings().find(setting::AttributionConversionData);
    if (!data) {
        listener->onConversionDataFail("no conversion data for this install");
        return;
    }
    listener->onConversionDataSuccess(*data);
}
