/*
 * Keeps the level's winnings as text in the local store, with no copy in memory, so each call
 * reads or writes the store directly.
 */
#include "game/core/level/GameDataManager.h"

#include "game/data/LocalStore.h"
#include "game/framework/util/DebugUtil.h"

void GameDataManager::addMoney(Decimal money) {
    std::string text = LocalStore::getString(kKey, "0.00");
    std::optional<Decimal> now = Decimal::parse(text);
    if (!now) {
        DebugUtil::LogWarn("GameDataManager", "unreadable level money \"" + text + "\", counted as 0");
        now = Decimal{};
    }
    // A stored "1.50" plus 0.25 becomes "1.75"; after a reset, "0" plus 0.25 becomes "0.25".
    LocalStore::setString(kKey, (*now + money).format(2));
}

void GameDataManager::resetMoney() { LocalStore::setString(kKey, "0"); }

std::string GameDataManager::getCurrentLevelMoney() { return LocalStore::getString(kKey, "0.00"); }
