#include "game/data/UserNetData.h"

#include "engine/core/Log.h"
#include "game/data/LocalStore.h"
#include "game/net/CommHttpManager.h"
#include "game/net/OfflineManager.h"

UserNetInfo UserNetData::getUserNetInfo() {
    std::string text = LocalStore::getString(kKey, "");
    if (!text.empty()) {
        if (auto stored = protocol::parse<UserNetInfo>(text)) return *stored;
        // The store only ever holds what saveUserInfo wrote; anything else is damage, and a
        // player's progress is better read as a fresh record than not at all.
        engine::Log::error("UserNetData", "stored play record is unreadable; using the in-memory record");
    }
    if (!cached_) cached_ = UserNetInfo{};
    return *cached_;
}

void UserNetData::saveUserInfo(UserNetInfo info) {
    if (info.needAsync && !OfflineManager::Instance().isOffLine())
        CommHttpManager::Instance().saveUserData(kServerKey, protocol::toText(info));
    info.needAsync = true;
    cached_ = info;
    LocalStore::setString(kKey, protocol::toText(info));
}

void UserNetData::addAdCount() {
    UserNetInfo info = getUserNetInfo();
    ++info.adCount;
    saveUserInfo(info);
}
