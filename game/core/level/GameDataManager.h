#pragma once
// GameDataManager: the money won in the current level, kept in the local store as decimal text
// with two places under "key_current_level_money". Reset at every level start.

#include <string>

#include "protocol/Decimal.h"
#include "game/framework/util/Singleton.h"

class GameDataManager : public Singleton<GameDataManager> {
public:
    static constexpr const char* kKey = "key_current_level_money";

    // Adds to the stored amount (an unreadable one counts as 0, logged) and stores "F2" text.
    void addMoney(Decimal money);
    void resetMoney();
    // The stored text, "0.00" when none is stored.
    std::string getCurrentLevelMoney();

private:
    friend class Singleton<GameDataManager>;
    GameDataManager() = default;
};
