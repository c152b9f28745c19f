#pragma once
// A board scene on the headless engine, driven through the real pointer: presses, moves and
// releases at the screen point of a cell, seen through the board camera.

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "engine/backend/AudioDevice.h"
#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SpriteRenderer.h"
#include "game/core/board/BoardToolOrderSide.h"
#include "game/core/board/BoardScene.h"
#include "game/core/board/BoardShape.h"
#include "game/core/board/Grid.h"
#include "game/core/board/MatchGame.h"
#include "game/core/board/MatchItem.h"
#include "game/core/level/GameMng.h"
#include "game/data/DataManager.h"
#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace boardtest {

using Cell = std::pair<int, int>;  // (row, column)
using CellSet = std::set<Cell>;

// Goods kinds laid in 2 x 2 blocks: no tile has a neighbour of its own kind, so the only
// chains on such a board are the ones a test paints on it. Kind 1 is left for painting.
inline int quietKind(int row, int column) { return 2 + (row % 2) * 2 + (column % 2); }

class BoardTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Singletons::resetAll();
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
    }

    // Builds the board scene; with tutorialDone the first board is random (not the tutorial).
    void StartBoard(bool tutorialDone = true) {
        if (tutorialDone) DataManager::IsGuideComplete(true);
        buildBoardScene(engine(), engine().scene());
        engine().stepFrames(1);
    }

    MatchGame& board() { return *GameMng::Instance().match(); }
    MatchItem& item(int row, int column) {
        MatchItem* it = board().ItemAt(row, column);
        EXPECT_NE(it, nullptr) << "no tile at " << row << "," << column;
        return *it;
    }
    BoardToolOrderSide& mode() { return *engine().scene().findComponentInChildren<BoardToolOrderSide>(); }

    // Every cell gets the quiet kind, the painted cells kind `paint`.
    void Lay(const std::vector<Cell>& painted = {}, int paint = 1) {
        MatchGame& b = board();
        for (const auto& c : BoardShape::Cells()) {
            bool p = std::find(painted.begin(), painted.end(), Cell{c.row, c.column}) != painted.end();
            b.ItemAt(c.row, c.column)->Reset(p ? paint : quietKind(c.row, c.column), b.shopCon.id, c.row, c.column);
        }
    }

    engine::Vec2 ScreenOf(int row, int column) {
        engine::Camera* cam = engine::Camera::main(engine());
        return cam->worldToScreen(board().GridAt(row, column)->node().position());
    }
    void Press(Cell c) {
        last_ = ScreenOf(c.first, c.second);
        engine().input().simulatePointerDown(last_);
        engine().stepFrames(1);
    }
    void MoveTo(Cell c) {
        last_ = ScreenOf(c.first, c.second);
        engine().input().simulatePointerMove(last_);
        engine().stepFrames(1);
    }
    void Release() {
        engine().input().simulatePointerUp(last_);
        engine().stepFrames(1);
    }
    // Press on the first cell, move over the others, keep holding.
    void Drag(const std::vector<Cell>& path) {
        ASSERT_FALSE(path.empty());
        Press(path.front());
        for (std::size_t i = 1; i < path.size(); ++i) MoveTo(path[i]);
    }

    std::vector<Cell> Chain() {
        std::vector<Cell> out;
        for (MatchItem* it : board().selectedItems) out.emplace_back(it->row, it->column);
        return out;
    }
    static CellSet CellsOf(const std::vector<MatchItem*>& tiles) {
        CellSet out;
        for (MatchItem* t : tiles) out.emplace(t->row, t->column);
        return out;
    }
    // Every cell holds a tile that is shown, at rest at its cell.
    void ExpectBoardFull() {
        for (const auto& c : BoardShape::Cells()) {
            MatchItem* it = board().ItemAt(c.row, c.column);
            ASSERT_NE(it, nullptr) << c.row << "," << c.column;
            EXPECT_NE(it->status, ItemStatus::hide) << c.row << "," << c.column;
            EXPECT_EQ(it->row, c.row);
            EXPECT_EQ(it->column, c.column);
            auto at = it->node().localPosition();
            auto want = BoardShape::CellPosition(c.row, c.column);
            EXPECT_NEAR(at.x, want.x, 1e-4);
            EXPECT_NEAR(at.y, want.y, 1e-4) << c.row << "," << c.column << " " << it->node().name() << " gliding "
                                            << bool(it->glide) << " active " << it->node().activeSelf();
        }
    }
    int Played(const std::string& sound) {
        int n = 0;
        for (const auto& r : engine().backend().audioDevice().records())
            if (r.kind == engine::AudioRecord::Kind::Play && r.clip == "Sources/eff_music/" + sound) ++n;
        return n;
    }

    engine::Vec2 last_;
};

// A snake through rows 3 and 4: (3,1) .. (3,8), (4,8) .. (4,1), then row 5.
inline std::vector<Cell> snake(int length) {
    std::vector<Cell> out;
    for (int c = 1; c <= 8 && int(out.size()) < length; ++c) out.emplace_back(3, c);
    for (int c = 8; c >= 1 && int(out.size()) < length; --c) out.emplace_back(4, c);
    for (int c = 1; c <= 8 && int(out.size()) < length; ++c) out.emplace_back(5, c);
    return out;
}

}  // namespace boardtest
