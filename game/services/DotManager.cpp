/*
 * Sends the game's events and user properties to an attribution and an analytics service, and
 * keeps a bounded record of them in memory. An attribution event that comes before that service
 * has started is written to the local store and sent later by flushPendingLocked. Analytics events
 * go out at once, after the super properties are refreshed. pendingMutex_ guards the stored list
 * together with the started check, while mutex_ guards the in-memory record. Without a running
 * engine, events and properties are still logged and recorded but go no further.
 */
#include "game/services/DotManager.h"

#include <sys/utsname.h>

#include <exception>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "game/data/CommDataManager.h"
#include "game/data/DataManager.h"
#include "game/data/DateText.h"
#include "game/data/LocalStore.h"
#include "game/data/UserNetData.h"
#include "game/framework/util/LogUtil.h"
#include "game/net/CommHttpDataManager.h"
#include "game/services/HostHooks.h"
#include "game/services/ads/AdCallbackInfo.h"
#include "game/services/ads/AdUnitId.h"
#include "game/services/ads/ChannelMa.h"
#include "game/services/analytics/AdInfo.h"
#include "game/services/analytics/AnalyticsSdk.h"
#include "game/services/analytics/AttributionObjectScript.h"
#include "game/services/analytics/AttributionSdk.h"
#include "game/services/analytics/ModifyDicValueType.h"

namespace {
constexpr std::string_view kDotManagerTag = "DotManager";

// Makes the log text of an event: the name alone for null values, otherwise the name and the JSON.
std::string describe(std::string_view name, const nlohmann::json& values) {
    std::string text(name);
    if (values.is_null()) return text;
    // The revenue record carries the ad unit id, a setting: the log gets its fingerprint.
    nlohmann::json shown = values;
    // Changes the copy only, so the services still receive the real ad unit id.
    if (auto it = shown.find("adunit_id"); shown.is_object() && it != shown.end() && it->is_string())
        *it = AdUnitId::Fingerprint(it->get<std::string>());
    // dump throws on invalid UTF-8 by default; the replace handler swaps the bad bytes, so a log
    // line cannot stop an event.
    return text + " " + shown.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

AttributionSdk::Values toValues(const nlohmann::json& eventValues) {
    AttributionSdk::Values out;
    for (auto& [k, v] : ModifyDicValueType::GetKeysObjToStr(eventValues)) out[k] = v;
    return out;
}

// Joins kernel name and release: "Linux" and "5.10.0" give "Linux 5.10.0".
std::string osDescription() {
    utsname u{};
    if (uname(&u) != 0) return "unknown";
    return std::string(u.sysname) + " " + u.release;
}

engine::Engine* running() { return engine::Engine::current(); }

}  // namespace

// ---------------------------------------------------------------- routing

void DotManager::sendEvent(std::string_view msg, DottingType type, const nlohmann::json& eventValues) {
    // None means no single target, so both services get the event, attribution first. Values
    // without a case here are dropped.
    switch (type) {
    case DottingType::Af: sendAf(msg, eventValues); break;
    case DottingType::Tga: TGAsendEvent(msg, eventValues); break;
    case DottingType::None:
        sendAf(msg, eventValues);
        TGAsendEvent(msg, eventValues);
        break;
    default: break;
    }
}

// Sends the event now, or stores it until the attribution service has started. It enters the
// record either way, at the time of this call.
void DotManager::sendAf(std::string_view eventName, const nlohmann::json& eventValues) {
    LogUtil::Log(kDotManagerTag, "af " + describe(eventName, eventValues));
    recordEvent(eventName, Service::Attribution, eventValues);
    engine::Engine* e = running();
    if (!e) return;
    AttributionSdk& sdk = e->service<AttributionSdk>();
    // The lock spans the started check and the write to the store. Otherwise startAttribution
    // could start the service and flush in between, and this event would stay behind in the list.
    std::lock_guard lock(pendingMutex_);
    if (sdk.isStarted()) {
        sdk.logEvent(std::string(eventName), toValues(eventValues));
        return;
    }
    LogUtil::Log(kDotManagerTag, "还未初始化");
    // The whole list is read, extended and written back. Adding at the end keeps the order of
    // events for the later flush.
    nlohmann::json list = pendingRecords();
    nlohmann::json pairs = nlohmann::json::array();
    // Uses the same conversion as toValues, so a delayed event carries the same values as a direct
    // one. Event "buy" with n = 2 is stored as {"key":"buy","list":[{"key":"n","value":"2"}]}.
    for (auto& [k, v] : ModifyDicValueType::GetKeysObjToStr(eventValues)) pairs.push_back({{"key", k}, {"value", v}});
    list.push_back({{"key", std::string(eventName)}, {"list", pairs}});
    LocalStore::setString(kPendingKey, list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Reads the stored list. The result is an array in every case, empty when there is no engine, no
// text or no readable list, so callers can append or loop without a check.
nlohmann::json DotManager::pendingRecords() {
    if (!running()) return nlohmann::json::array();
    std::string text = LocalStore::getString(kPendingKey, "");
    if (text.empty()) return nlohmann::json::array();
    // The false argument turns off exceptions: bad text gives a discarded value, tested next. The
    // stored text stays until the next write replaces it.
    auto list = nlohmann::json::parse(text, nullptr, false);
    if (list.is_discarded() || !list.is_array()) {
        engine::Log::error(std::string(kDotManagerTag), "pending attribution list is unreadable; starting a new one");
        return nlohmann::json::array();
    }
    return list;
}

// Sends what is waiting without starting anything; if the service has not started, the list stays
// as it is.
void DotManager::sendHisEvent() {
    if (!running()) return;
    std::lock_guard lock(pendingMutex_);
    flushPendingLocked();
}

// Start and flush happen under one lock, so events that other threads send meanwhile wait and then
// go out after the stored ones. startSdk runs with the mutex held, and sendAf and sendHisEvent
// take that same mutex. If the service is not yet started when startSdk returns, the records wait
// for sendHisEvent.
void DotManager::startAttribution(const std::function<void()>& startSdk) {
    std::lock_guard lock(pendingMutex_);
    if (startSdk) startSdk();
    if (running()) flushPendingLocked();
}

// The caller must hold pendingMutex_ and have checked that an engine is running, because the
// pointer is used here unchecked. Nothing is added to the record, since sendAf did that when the
// event was first sent.
void DotManager::flushPendingLocked() {
    AttributionSdk& sdk = running()->service<AttributionSdk>();
    // Records wait for the service; sending them elsewhere would lose them.
    if (!sdk.isStarted()) return;
    nlohmann::json list = pendingRecords();
    if (list.empty()) return;
    for (const auto& record : list) {
        // value() throws on anything but an object, so other entries are passed over; they go when
        // the list is deleted.
        if (!record.is_object()) continue;
        AttributionSdk::Values values;
        if (auto it = record.find("list"); it != record.end() && it->is_array())
            for (const auto& pair : *it)
                if (pair.is_object()) values[pair.value("key", "")] = pair.value("value", "");
        sdk.logEvent(record.value("key", ""), values);
    }
    // Deleted only after the loop, so a stop halfway repeats records instead of losing them. If
    // the delete fails, the next flush sends the same records again.
    if (!LocalStore::deleteKey(kPendingKey))
        engine::Log::error(std::string(kDotManagerTag), "sent pending attribution records could not be deleted");
}

void DotManager::TGAsendEvent(std::string_view msg, const nlohmann::json& eventValue) {
    LogUtil::Log(kDotManagerTag, "tga " + describe(msg, eventValue));
    recordEvent(msg, Service::Analytics, eventValue);
    engine::Engine* e = running();
    if (!e) return;
    // Done before each track, so the event goes out with the current level, money and login
    // values.
    setSuperProperties();
    e->service<AnalyticsSdk>().track(std::string(msg), eventValue);
}

// ---------------------------------------------------------------- super properties

nlohmann::json DotManager::superProperties() {
    // Starts as an empty object, not null, so a call without an engine still returns a valid set
    // of properties.
    nlohmann::json p = nlohmann::json::object();
    engine::Engine* e = running();
    if (!e) return p;
    AnalyticsSdk& analytics = e->service<AnalyticsSdk>();
    p["distinct_id"] = analytics.distinctId();
    p["device_id"] = analytics.deviceId();
    p["app_version"] = ChannelMa::appVersion();
    p["os_version"] = osDescription();
    p["regtime"] = DateText::Moment(DataManager::getCreateTime());
    p["latest_logintime"] = DateText::Moment(DataManager::getLoginTime());
    Decimal cash = CommDataManager::Instance().getCurrentMoney();
    p["dollar_number"] = cash.toDouble();
    p["CurrentLevel_number"] = DataManager::getLevelNum();
    p["pass_level_count"] = DataManager::PassCount();
    p["total_logindays"] = DataManager::LoginDayNum();
    p["channel"] = HostHooks::getChannel();
    // The values up to here are outside the try, so an exception from one of them reaches the
    // caller.
    p["user_type"] = ChannelMa::Instance().getTestType();
    // The rest is optional: a failure here keeps what was gathered so far.
    try {
        std::string udd = HostHooks::getUDD();
        if (!udd.empty()) p["Shumeng_DID"] = udd;
        if (AttributionObjectScript::isAfActivation()) {
            p["af_status"] = CommHttpDataManager::Instance().getOrganic();
            auto model = AttributionObjectScript::AfModel();
            // A missing attribution model and an empty media source both give the "unknown" text.
            p["media_source"] = model && !model->media_source.empty() ? model->media_source : "未知";
        }
        UserNetInfo info = UserNetData::Instance().getUserNetInfo();
        // Sent as whole ten-thousandths of the amount: 0.3 becomes 3000. The same scale is used
        // for the profit below, which is the current money.
        p["event_red_envelope_total"] = (info.totalMoney * 10000).wholePart();
        p["event_red_envelope_profit"] = (cash * 10000).wholePart();
        p["event_withdraw_count"] = info.wdIndex;
        p["event_withdraw_cash"] = info.withDrawCount.toDouble();
        CommLoginResponse login = CommHttpDataManager::Instance().getUserInfo();
        // unionId depends on openid too: without an openid neither is sent.
        if (!login.openid.empty()) {
            p["openId"] = login.openid;
            p["unionId"] = login.unionid;
        }
    } catch (const std::exception& ex) {
        engine::Log::error(std::string(kDotManagerTag), std::string("super properties incomplete: ") + ex.what());
    }
    return p;
}

void DotManager::setSuperProperties() {
    engine::Engine* e = running();
    if (!e) return;
    nlohmann::json p = superProperties();
    e->service<AnalyticsSdk>().setSuperProperties(p);
}

// ---------------------------------------------------------------- user properties and ids

void DotManager::userSet(std::string_view key, const nlohmann::json& value) {
    LogUtil::Log(kDotManagerTag, "userSet " + std::string(key) + "=" + value.dump());
    // Recorded before the engine check, so userProperties() shows the change even when no service
    // got it.
    recordProperty(PropertyOp::Set, key, value);
    if (auto* e = running()) e->service<AnalyticsSdk>().userSet({{std::string(key), value}});
}

void DotManager::UserSetOnce(std::string_view key, const nlohmann::json& value) {
    LogUtil::Log(kDotManagerTag, "UserSetOnce " + std::string(key) + "=" + value.dump());
    recordProperty(PropertyOp::SetOnce, key, value);
    if (auto* e = running()) e->service<AnalyticsSdk>().userSetOnce({{std::string(key), value}});
}

void DotManager::userAdd(std::string_view key, const nlohmann::json& value) {
    // nlohmann::json reads a list of string and value pairs as an object: key "coins" with 5
    // becomes {"coins":5}, the form the other overload needs.
    userAdd(nlohmann::json{{std::string(key), value}});
}

void DotManager::userAdd(const nlohmann::json& properties) {
    // Anything but an object has no property names to add to, so it is ignored without a log line.
    if (!properties.is_object()) return;
    LogUtil::Log(kDotManagerTag, "userAdd " + properties.dump());
    // The record gets one entry per property, while the service gets all of them in one call.
    for (auto it = properties.begin(); it != properties.end(); ++it) recordProperty(PropertyOp::Add, it.key(), it.value());
    if (auto* e = running()) e->service<AnalyticsSdk>().userAdd(properties);
}

void DotManager::addDebris(double debris) { userAdd("phone_number", debris); }

void DotManager::Login(std::string_view userId) {
    LogUtil::Log(kDotManagerTag, "Login " + std::string(userId));
    engine::Engine* e = running();
    if (!e) return;
    // Both services get the same id, which lets their data be matched per user. Without an engine
    // the id is not kept for later, and a login leaves no entry in the record.
    e->service<AttributionSdk>().setCustomerUserId(std::string(userId));
    e->service<AnalyticsSdk>().login(std::string(userId));
}

void DotManager::autoTrack() {
    if (auto* e = running()) e->service<AnalyticsSdk>().enableAutoTrack();
}

void DotManager::timeEvent(std::string_view eventName) {
    if (auto* e = running()) e->service<AnalyticsSdk>().timeEvent(std::string(eventName));
}

std::string DotManager::distinctId() const {
    engine::Engine* e = running();
    // Empty without an engine, so an empty result does not mean that the service has no id.
    return e ? e->service<AnalyticsSdk>().distinctId() : std::string();
}

void DotManager::sendCreateTime() { LogUtil::Log(kDotManagerTag, "sendCreateTime"); }

// ---------------------------------------------------------------- revenue records

void DotManager::sendILRD(const AdCallbackInfo& info) {
    // The ad unit id goes to the services whole; describe shortens it only for the log.
    nlohmann::json p = {
        {"adunit_id", info.placementId},
        {"adunit_name", ""},
        {"adunit_format", info.adFormat},
        {"currency", info.currency},
        {"publisher_revenue", info.publisherRevenue},
        {"af_revenue", info.publisherRevenue},
        {"network_name", info.networkFirmId},
        {"network_placement_id", info.networkPlacementId},
        {"adgroup_name", ""},
        {"adgroup_type", ""},
        {"adgroup_priority", info.adsourceIndex},
        {"precision", info.ecpmPrecision},
        {"adgroup_id", info.adsourceId},
        {"id", info.showId},
        {"segment_id", info.segmentId},
        {"af_currency", "CNY"},
    };
    // Goes through the pending list, so revenue earned before the attribution service starts is
    // kept until the flush.
    sendAf(kRevenueEvent, p);
    TGAsendEvent(kRevenueEvent, p);
}

void DotManager::sendSplashEvent() {
    std::string text = HostHooks::getSplashAdInfo();
    // No text, or text that AdInfo cannot parse, means there is no splash ad to report, and
    // nothing is sent or recorded.
    if (text.empty()) return;
    std::optional<AdInfo> info = AdInfo::parse(text);
    if (!info) return;
    nlohmann::json p = {
        {"adunit_id", info->mPlacementId},
        {"adunit_name", ""},
        {"adunit_format", info->mAdFormat},
        {"currency", info->mCurrency},
        {"publisher_revenue", info->mPublisherRevenue},
        {"af_revenue", info->mPublisherRevenue},
        {"network_placement_id", info->mNetworkPlacementId},
        {"adgroup_name", ""},
        {"adgroup_type", ""},
        {"precision", info->mEcpmPrecision},
        {"id", info->mShowId},
        {"segment_id", info->mSegmentId},
        {"af_currency", "CNY"},
    };
    TGAsendEvent(kRevenueEvent, p);
    // Straight to the attribution service, not through the pending list.
    recordEvent(kRevenueEvent, Service::Attribution, p);
    engine::Engine* e = running();
    // A refusal, or a missing engine, is only logged: this record is not stored for a later try.
    if (!e || !e->service<AttributionSdk>().logEvent(kRevenueEvent, toValues(p)))
        engine::Log::error(std::string(kDotManagerTag), "splash revenue record not taken by the attribution service");
}

// ---------------------------------------------------------------- record

std::vector<DotManager::SentEvent> DotManager::sentEvents() const {
    // Copied under the lock, so the caller can walk the result while other threads add events.
    std::lock_guard lock(mutex_);
    return {events_.begin(), events_.end()};
}

std::vector<DotManager::UserProperty> DotManager::userProperties() const {
    std::lock_guard lock(mutex_);
    return {properties_.begin(), properties_.end()};
}

void DotManager::clearRecord() {
    std::lock_guard lock(mutex_);
    events_.clear();
    properties_.clear();
}

// Appends and then drops the oldest entry once the limit is passed, so the newest kRecordLimit
// events remain. sendAf calls this before it takes pendingMutex_, so the two locks are not nested
// there.
void DotManager::recordEvent(std::string_view name, Service service, const nlohmann::json& properties) {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(name), service, properties});
    if (events_.size() > kRecordLimit) events_.pop_front();
}

// Properties have their own queue with the same limit, so many property changes do not push events
// out.
void DotManager::recordProperty(PropertyOp op, std::string_view key, const nlohmann::json& value) {
    std::lock_guard lock(mutex_);
    properties_.push_back({op, std::string(key), value});
    if (properties_.size() > kRecordLimit) properties_.pop_front();
}
