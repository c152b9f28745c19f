/*
 * Keeps the visible cash balance and some counters and flags in LocalStore, with nothing cached
 * between calls. Money travels as Decimal and is written by storeMoney alone, after the public
 * setters have brought it to whole cents in their own ways. Flags are saved as the ints 1 and 0.
 */
#include "game/data/CommDataManager.h"

#include "engine/core/Log.h"
#include "protocol/JsonFields.h"
#include "game/data/LocalStore.h"
#include "game/framework/util/LogUtil.h"
#include "game/services/DotManager.h"

namespace {
// Just a stored 1 counts as true; fallback decides what a flag says before it is first written.
bool isOne(const char* key, int fallback) { return LocalStore::getInt(key, fallback) == 1; }
}  // namespace

bool CommDataManager::storeMoney(Decimal m) { return LocalStore::setString(kCurrentMoney, m.format(2)); }

bool CommDataManager::setCurrentMoney(Decimal m) { return storeMoney(m.cutToCents()); }

// The same rounded sum is stored and reported. Adding 0.005 to 1.50 gives 1.505 and is kept as
// 1.51, while setCurrentMoney would cut 1.505 to 1.50.
bool CommDataManager::addCurrentMoney(Decimal m) {
    LogUtil::Log("add_money", m.toString());
    Decimal sum = getCurrentMoney() + m;
    bool stored = storeMoney(sum.roundToCents());
    DotManager::Instance().userSet("user_dollar_number", jsonfields::number(sum.roundToCents()));
    return stored;
}

Decimal CommDataManager::getCurrentMoney() {
    std::string text = LocalStore::getString(kCurrentMoney, "0");
    if (auto d = Decimal::parse(text)) return *d;
    engine::Log::error("CommDataManager", "stored balance \"" + text + "\" is not a decimal; reading 0");
    return {};
}

void CommDataManager::addGiveUpNum() { LocalStore::setInt(kGiveUpRedBagNum, getGiveUpNum() + 1); }
int CommDataManager::getGiveUpNum() { return LocalStore::getInt(kGiveUpRedBagNum, 0); }
void CommDataManager::addHomeShow() { LocalStore::setInt(kCountShowHome, getHomeShow() + 1); }
int CommDataManager::getHomeShow() { return LocalStore::getInt(kCountShowHome, 0); }

void CommDataManager::setCgg(bool show) { LocalStore::setInt(kCgg, show ? 1 : 0); }
bool CommDataManager::isShowCgg() { return isOne(kCgg, 1); }

void CommDataManager::setRvCount(int count) {
    // A plain count replaces the local one: at 4, passing -1 stores 5, and passing 3 afterwards
    // stores 3.
    LocalStore::setInt(kRvCount, count == -1 ? getRvCount() + 1 : count);
}
int CommDataManager::getRvCount() { return LocalStore::getInt(kRvCount, 0); }

void CommDataManager::setDeviceCheckFlag(int flag) { LocalStore::setInt(kDeviceCheck, flag); }
void CommDataManager::setRiskCheckFlag(int flag) { LocalStore::setInt(kRiskCheck, flag); }
// Both flags must be 0. Absent flags read as 0 too, so a player is normal until a check stores
// something else.
bool CommDataManager::isNormalUser() {
    return LocalStore::getInt(kDeviceCheck, 0) == 0 && LocalStore::getInt(kRiskCheck, 0) == 0;
}

bool CommDataManager::isMusicMute() { return isOne(kMusicMute, 0); }
void CommDataManager::setMusicMute(bool mute) { LocalStore::setInt(kMusicMute, mute ? 1 : 0); }
bool CommDataManager::isAudioMute() { return isOne(kAudioMute, 0); }
void CommDataManager::setAudioMute(bool mute) { LocalStore::setInt(kAudioMute, mute ? 1 : 0); }
bool CommDataManager::isShock() { return isOne(kShock, 1); }
void CommDataManager::setShock(bool shock) { LocalStore::setInt(kShock, shock ? 1 : 0); }
bool CommDataManager::isAgreeXy() { return isOne(kAgreeXy, 0); }
void CommDataManager::agreeXy() { LocalStore::setInt(kAgreeXy, 1); }
