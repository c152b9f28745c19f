#include "game/services/DotManager.h"

#include "game/framework/util/LogUtil.h"

namespace {
constexpr std::string_view kTag = "DotManager";

std::string describe(std::string_view name, const nlohmann::json& values) {
    std::string text(name);
    if (!values.is_null()) text += " " + values.dump();
    return text;
}
}  // namespace

void DotManager::sendEvent(std::string_view msg, DottingType type, const nlohmann::json& eventValues) {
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

void DotManager::sendAf(std::string_view eventName, const nlohmann::json& eventValues) {
    LogUtil::Log(kTag, "af " + describe(eventName, eventValues));
    recordEvent(eventName, Service::Attribution, eventValues);
}

void DotManager::TGAsendEvent(std::string_view msg, const nlohmann::json& eventValue) {
    LogUtil::Log(kTag, "tga " + describe(msg, eventValue));
    recordEvent(msg, Service::Analytics, eventValue);
}

void DotManager::userSet(std::string_view key, const nlohmann::json& value) {
    LogUtil::Log(kTag, "userSet " + std::string(key) + "=" + value.dump());
    recordProperty(PropertyOp::Set, key, value);
}

void DotManager::UserSetOnce(std::string_view key, const nlohmann::json& value) {
    LogUtil::Log(kTag, "UserSetOnce " + std::string(key) + "=" + value.dump());
    recordProperty(PropertyOp::SetOnce, key, value);
}

void DotManager::userAdd(std::string_view key, const nlohmann::json& value) {
    LogUtil::Log(kTag, "userAdd " + std::string(key) + "=" + value.dump());
    recordProperty(PropertyOp::Add, key, value);
}

void DotManager::sendCreateTime() { LogUtil::Log(kTag, "sendCreateTime"); }

std::vector<DotManager::SentEvent> DotManager::sentEvents() const {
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

void DotManager::recordEvent(std::string_view name, Service service, const nlohmann::json& properties) {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(name), service, properties});
    if (events_.size() > kRecordLimit) events_.pop_front();
}

void DotManager::recordProperty(PropertyOp op, std::string_view key, const nlohmann::json& value) {
    std::lock_guard lock(mutex_);
    properties_.push_back({op, std::string(key), value});
    if (properties_.size() > kRecordLimit) properties_.pop_front();
}
