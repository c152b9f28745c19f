#include "game/net/CommHttpDataManager.h"

#include "game/data/LocalStore.h"

CommConfigBean CommHttpDataManager::getCommConfig() {
    std::string text = LocalStore::getString(kConfig, "");
    if (!text.empty())
        if (auto bean = CommConfigBean::parse(text)) return *bean;
    return CommConfigBean::Shipped();
}

void CommHttpDataManager::saveCommConfig(const CommConfigBean& bean) { LocalStore::setString(kConfig, bean.toJson().dump()); }

CommLoginResponse CommHttpDataManager::getUserInfo() {
    std::string text = LocalStore::getString(kUserInfo, "");
    if (!text.empty())
        if (auto r = CommLoginResponse::parse(text)) return *r;
    return CommLoginResponse{};
}

void CommHttpDataManager::saveUserInfo(const CommLoginResponse& response) {
    LocalStore::setString(kUserInfo, response.toJson().dump());
}

std::string CommHttpDataManager::getOrganic() { return LocalStore::getString(kOrganic, "None"); }

void CommHttpDataManager::saveOrganic(std::string_view ogr) { LocalStore::setString(kOrganic, ogr); }
