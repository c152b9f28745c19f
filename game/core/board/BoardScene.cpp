/*
 * Builds a small node tree with two order sides and a mode component, points the game manager at
 * it and starts a level.
 */
#include "game/core/board/BoardScene.h"

#include "engine/loop/Engine.h"
#include "game/config/ShopConfig.h"
#include "game/core/board/BoardToolOrderSide.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/ModeSelection.h"

void buildBoardScene(engine::Engine& engine, engine::Node& sceneRoot) {
    (void)engine;
    engine::Node& modes = sceneRoot.createChild("ModeSelection");
    engine::Node& top = modes.createChild("TopGame");
    top.createChild("Customer").addComponent<BoardToolOrderSide>();
    engine::Node& mahjong = modes.createChild("Majiang");
    mahjong.addComponent<BoardToolOrderSide>();
    modes.addComponent<ModeSelection>();

    GameMng& gm = GameMng::Instance();
    const auto& shops = ShopConfig::Datas();
    // With no shops configured the id falls back to 1. Model and parent are set before the
    // restart.
    gm.gModel = GameModel(shops.empty() ? 1 : shops.front().id, 1);
    gm.gameParent = &sceneRoot;
    gm.ReStartGame();
}
