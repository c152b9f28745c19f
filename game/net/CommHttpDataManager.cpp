/*
 * Reads and writes server records as text in the local store, falling back to a default when the
 * text is missing or cannot be parsed.
 */
#include "game/net/CommHttpDataManager.h"

#include "engine/core/Log.h"
#include "game/data/DataManager.h"
#include "game/data/LocalStore.h"
#include "game/net/HttpSupport.h"

// The shipped configuration, whichever form the configuration record has.
CommConfigBean shippedCommConfig();
namespace {
// A template although B has one use: only in a template does if constexpr drop the branch that
// would not compile, here B::Shipped() when the record has no such function.
template <class B = CommConfigBean>
B shippedConfig() {
    if constexpr (requires { B::Shipped(); }) return B::Shipped();
    else return shippedCommConfig();
}
}  // namespace

CommConfigBean CommHttpDataManager::getCommConfig() {
    std::string text = LocalStore::getString(kConfig, "");
    if (!text.empty())
        if (auto bean = netsupport::parseRecord<CommConfigBean>(text)) return *bean;
    return shippedConfig();
}

void CommHttpDataManager::saveCommConfig(const CommConfigBean& bean) { LocalStore::setString(kConfig, netsupport::recordText(bean)); }

CommLoginResponse CommHttpDataManager::getUserInfo() {
    std::string text = LocalStore::getString(kUserInfo, "");
    if (!text.empty())
        if (auto r = netsupport::parseRecord<CommLoginResponse>(text)) return *r;
    return CommLoginResponse{};
}

void CommHttpDataManager::saveUserInfo(const CommLoginResponse& response) {
    // A failed write is only logged; the first-login bookkeeping below still runs.
    if (!LocalStore::setString(kUserInfo, netsupport::recordText(response)))
        engine::Log::error("CommHttpDataManager", "user record not stored");
    DataManager::setCreateTime(response);
}

std::string CommHttpDataManager::getOrganic() { return LocalStore::getString(kOrganic, "None"); }

void CommHttpDataManager::saveOrganic(std::string_view ogr) { LocalStore::setString(kOrganic, ogr); }
