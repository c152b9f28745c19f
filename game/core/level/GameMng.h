#pragma once
// GameMng: the level state every part of a level reads — the current shop and level (gModel)
// and the flags of a level's course — plus building the board and the order side.
//
// Flags: canOperate (the board takes input), taskEnd (every order served), levelEnd (the level
// was decided, won or out of moves), isWin (how), matchEnd (the board finished its clear
// sequence). Whichever of LevelEnd and the board's clear comes last opens the result dialog.
//
// Single instance (Instance()); Singletons::resetAll() drops it.

#include <functional>
#include <optional>
#include <vector>

#include "engine/scene/Node.h"
#include "game/core/level/GameModel.h"
#include "game/framework/util/Singleton.h"

class MatchGame;

class GameMng : public Singleton<GameMng> {
public:
    static constexpr const char* kGameObjPath = "Prefabs/GameObj";

    GameModel gModel;
    bool canOperate = true;
    // Goods kind ordered while the tutorial runs.
    int taskId = 1;
    bool taskEnd = false;
    bool levelEnd = false;
    bool isWin = false;
    bool matchEnd = false;

    bool TaskEnd() const { return taskEnd; }
    void TaskEnd(bool value) { taskEnd = value; }

    // The board, once LoadGame made it; null before, and after its node was destroyed.
    MatchGame* match() const;
    void SetMatch(MatchGame* board);

    // Where LoadGame puts the board object; the current scene's root when unset or gone.
    engine::NodeRef gameParent;

    // Starts a level: the given one, or with none the saved position (the first shop's first
    // level when the saved shop is not played any more). The model is validated, saved as the
    // player's position, announced ("event_shop_change") and reported, then the level is built.
    void EnterGame(std::optional<GameModel> model = std::nullopt);
    void EnterGame(int shopId, int level) { EnterGame(GameModel(shopId, level)); }
    // The next level of the current shop; past the shop's last level, the next shop's first.
    void NextLevel();

    // Shop ids in play order: the server configuration's shop_config, else the shipped
    // default's, else every shop of the table. Ids the shop table lacks are dropped (logged).
    static std::vector<int> ShopOrder();
    // The model as it may be played: a level past its shop's end moves to level 1 of the next
    // shop in `order` (the first after the last); a shop not in `order`, or no model, gives
    // level 1 of the first shop. An empty order leaves the model as it is (logged).
    static GameModel CheckModel(std::optional<GameModel> model, const std::vector<int>& order);
    // LevelConfig id of gModel (0 when the shop has no such level).
    int LevelId() const;

    // The new user's start reward from the server, asked at a level start while the game is
    // online and the record says isNewUser; unset until the server client provides it.
    std::function<void()> newUserReward;

    // Clears the per-level flags, builds the board (LoadGame) and starts the order side
    // (LoadTopGame).
    void ReStartGame();
    // First call: makes the board object ("Prefabs/GameObj", or a built-in one when the prefab
    // is missing) with its MatchGame; every call then runs MatchGame::Init.
    void LoadGame();
    // Starts the order side through ModeSelection (nothing when the scene has none).
    void LoadTopGame();
    // Called by the order side: the level is decided. Runs the board's ChangeLevel when the
    // board has already finished its clear sequence.
    void LevelEnd(bool win);
    // Play goes on after a revive; a board left without a chain is reshuffled first, and play
    // waits for its tiles to settle.
    void CarryOn();

private:
    friend class Singleton<GameMng>;
    GameMng() = default;

    engine::NodeRef matchNode_;
    MatchGame* match_ = nullptr;
};
