#pragma once
// MatchGame: the link board — 52 cells of goods tiles. The player drags across neighbouring
// tiles of one kind (diagonals count, stepping back onto the second-last tile takes the last
// one off); a released chain of three or more is removed tile by tile, uses one move and sends
// one unit of goods per tile to the order side; the columns fall and refill from above; a
// chain of five or more leaves a prop that fires 0.8 s after the refill. Two idle seconds show
// a hint path (key A shows it at once). When the cascade ends the board unlocks, or, when the
// level was decided meanwhile, plays its clear sequence and queues the result dialog.
//
// A board left without any chain of three (props aside) would strand the player: after every
// refill and at Init such a board reshuffles the tiles it holds, animated, with no move used.
//
// One board exists; it is made with the first level and reused (Init) for every later one.
// Scene parts are found by name under the board object: "GameCamera" (its camera), "match"
// (board root) with "match_bg" (background), "match_black" (dimming overlay), "box" (cells)
// and "container" (tiles). Missing parts are made with stand-in pictures and logged.
//
// Input is taken only while GameMng::canOperate is set: false from a release until the
// cascade ends; after a level end until the next Init or a revive.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/Scheduler.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "game/config/LevelConfig.h"
#include "game/config/ShopConfig.h"
#include "game/core/board/PathFinder.h"
#include "game/framework/msg/IMsgSender.h"

namespace engine {
class Camera;
class Prefab;
}

class Grid;
class MatchItem;

class MatchGame : public engine::Component, public IMsgSender {
public:
    // Tutorial board: the levels of the 52 cells in board order.
    static constexpr std::array<int, 52> kTutorialLayout = {
        4, 1, 1, 2, 3, 1, 1, 3, 1, 1, 1, 1, 1, 1, 3, 2, 1, 1, 1, 1, 4, 1, 3, 4, 4, 1,
        1, 2, 2, 2, 1, 2, 3, 1, 4, 3, 1, 1, 3, 3, 3, 4, 2, 1, 1, 1, 1, 1, 3, 2, 3, 1};
    static constexpr int bouns[8][2] = {{1, -1}, {1, 0}, {1, 1}, {0, -1}, {0, 1}, {-1, -1}, {-1, 0}, {-1, 1}};

    static constexpr double kStepTime = 0.05;        // one tile of a chain leaving
    static constexpr double kPropRefillDelay = 0.4;  // a prop's clear set gone -> refill
    static constexpr double kPropDelay = 0.8;        // refill -> the next prop fires
    static constexpr double kPropFlight = 0.6;       // beams, bomb swell
    static constexpr double kClearShake = 1.5;
    static constexpr double kClearEnd = 0.5;
    static constexpr double kShuffleTime = 0.6;
    static constexpr int kVibrateMs = 20;

    // ---- state ----
    std::vector<MatchItem*> items;               // every tile ever made, in creation order
    std::vector<MatchItem*> selectedItems;       // the chain, or a prop's clear set
    std::vector<MatchItem*> allowSelectedItems;  // highlighted as allowed for the chain
    std::vector<MatchItem*> guideItems;          // the hint path shown
    MatchItem* beforeItem = nullptr;             // last ordinary tile of the chain
    float guidanceInterval = 2.f;
    float guidTimer = 0.f;
    bool isTimer = false;
    bool isInit = false;
    bool isPrompt = false;
    bool isOperating = false;
    std::map<std::string, Grid*> grids;          // "row_column" -> cell
    ShopConfig shopCon;
    LevelConfig levelCon;
    int elimination_number = 0;
    std::map<std::string, engine::NodeRef> great;  // celebration effects by word
    std::array<int, 52> guiId = kTutorialLayout;
    int randIndex = 0;
    engine::NodeRef all;                         // board-clear effect

    // ---- scene parts ----
    engine::Camera* gameCamera = nullptr;
    engine::NodeRef match, match_bg, match_black, container, box, hand;

    // ---- called from outside ----
    // Builds (first call) or rebuilds the board for the level in GameMng::gModel.
    void Init();
    // A tile under the held pointer (called by the tile every frame).
    void AddSelected(MatchItem* item);
    // The cascade ended: clear sequence, result dialog or unlock.
    void CheckLevelEnd();
    // Queues the result dialog of the decided level and reports it.
    void ChangeLevel();

    // ---- hint ----
    void Prompt();
    void Retime();
    void ClosePrompt();

    // ---- board steps (public for tools and tests) ----
    // The release of a drag: removes a chain of three or more, else puts the tiles back.
    void Eliminate();
    // Celebration sounds and words for a chain of `count`.
    void ShowCelebrate(int count);
    // Places a prop for a chain of count >= 5 in a random empty cell.
    void SetProp(int count);
    // Fires the first prop on the board, else ends the cascade.
    void PropUse();
    MatchItem* GetProp() const;
    std::vector<MatchItem*> GetAroundItem(const MatchItem& prop) const;
    std::vector<MatchItem*> GetHorizontalItem(const MatchItem& prop) const;
    std::vector<MatchItem*> GetVerticalItem(const MatchItem& prop) const;
    std::vector<MatchItem*> GetCrossItem(const MatchItem& prop) const;
    std::vector<MatchItem*> GetThreeLinesItem(const MatchItem& prop) const;
    // The cells of a row, columns ascending (none outside rows 1..8).
    std::vector<Grid*> GetLineGrid(int row) const;
    // Lets the column fall and fills it from above.
    void SupplementColumn(int column);
    // Board clear at the end of a won level.
    void ClearAll();

    // ---- reading the board ----
    Grid* GridAt(int row, int column) const;
    MatchItem* ItemAt(int row, int column) const;
    // The tiles on the board as levels and props, for the path searches.
    PathFinder::Board Snapshot() const;
    // Whether the player has a chain of three to make (props aside).
    bool HasMove() const;
    // Runs `then` at once when the board has a move; otherwise reshuffles first.
    void EnsureMove(std::function<void()> then);
    // Moves the ordinary tiles into new cells (animated) so that a chain of three exists.
    void Reshuffle(std::function<void()> then);

    std::string_view typeName() const override { return "MatchGame"; }
    std::string MsgSenderText() const override { return "MatchGame"; }

protected:
    void update(double dt) override;

private:
    void FindParts();
    void FirstInit();
    void BuildCells();
    void ApplyColours();
    MatchItem* FreeItem();
    MatchItem& NewItem();
    // The fill rule: the tutorial layout on the very first board, else a random kind.
    int NextLevel();
    void Fill(MatchItem& item, Grid& cell);
    void UndoHighlight();
    void Vibrate();
    void SetOverlay(bool on);
    void RemoveChain(std::shared_ptr<std::vector<MatchItem*>> chain, std::size_t index, int count);
    void RemoveByProp(std::vector<MatchItem*> set);
    void Refill(int count);
    void FireProp(MatchItem& prop, std::vector<MatchItem*> set);
    void FireBeams(const std::vector<engine::Vec3>& starts, const std::vector<float>& angles,
                   const std::vector<engine::Vec3>& targets);
    void SettleBoard();
    void ShowGuide(int generation, std::size_t index);
    Grid* CellOf(const MatchItem& item) const;
    engine::WaitHandle After(double seconds, std::function<void()> fn);
    std::vector<MatchItem*> Collect(const std::function<bool(int row, int column)>& take) const;

    std::vector<Grid*> gridList_;                // board order
    std::array<Grid*, PathFinder::kSize> cellAt_{};
    std::shared_ptr<const engine::Prefab> itemTemplet_;
    std::unique_ptr<engine::Node> builtinItem_;  // stand-in tile when the prefab is missing
    std::vector<engine::WaitHandle> waits_;
    int promptGeneration_ = 0;
};
