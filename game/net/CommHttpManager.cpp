#include "game/net/CommHttpManager.h"

#include "game/framework/util/LogUtil.h"

void CommHttpManager::saveUserData(std::string_view key, std::string_view value) {
    LogUtil::Log("CommHttpManager", "key==>" + std::string(value));
    saved_.push_back({std::string(key), std::string(value)});
}
