#pragma once
// The shop and level being played: `shopId` is a ShopConfig id, `Level` the 1-based level
// number inside that shop (the level row is levelCount[Level - 1] of the shop).

#include <string>

class GameModel {
public:
    GameModel() = default;
    GameModel(int shop, int level) : shopId(shop), Level(level) {}

    int shopId = 1;
    int Level = 1;

    // Text form used in log lines.
    std::string ToString() const;

    bool operator==(const GameModel&) const = default;
};
