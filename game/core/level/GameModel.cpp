/*
 * Builds the text that names a shop and level in logs.
 */
#include "game/core/level/GameModel.h"

std::string GameModel::ToString() const {
    return "model_shopID:" + std::to_string(shopId) + "    Level:" + std::to_string(Level);
}
