#include "game/net/CommHttpManager.h"

#include "game/framework/util/LogUtil.h"

void CommHttpManager::saveUserData(std::string_view key, std::string_view value) {
    LogUtil::Log("CommHttpManager", "key==>" + std::string(value));
    saved_.push_back({std::string(key), std::string(value)});
}

void CommHttpManager::addRvCount() {
    LogUtil::Log("CommHttpManager", "addRvCount");
    ++rvCountCalls_;
}

void CommHttpManager::updateUserInfo() {
    LogUtil::Log("CommHttpManager", "updateUserInfo");
    ++updateUserInfoCalls_;
}

void CommHttpManager::updateUserMore(UpdateUserRequest request) {
    LogUtil::Log("CommHttpManager", "updateUserMore " + request.toJson().dump());
    updateUserMore_.push_back(std::move(request));
}
