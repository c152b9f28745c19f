/*
 * Turns the current orders and board into one drag at a time. Act checks Ready, asks ChooseChain
 * for a list of cells and hands it to Drag, stepping the engine so that time passes on each call.
 * ChooseChain weighs the kinds from owed() first and searches the level's own kinds when none of
 * those gives a chain. The board is fetched from GameMng in each step, so no board pointer is kept
 * between calls.
 */
#include "game/core/level/LevelBot.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Camera.h"
#include "game/core/board/Grid.h"
#include "game/core/board/MatchGame.h"
#include "game/core/board/PathFinder.h"
#include "game/core/customer/ControlCustomer.h"
#include "game/core/customer/Customer.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/ModeSelection.h"
#include "game/core/mahjong/ControlMahjong.h"
#include "game/core/mahjong/MajiangTask.h"

namespace {
// Units still owed per goods kind by the waiting orders, in the order the hint tries them.
std::vector<std::pair<int, int>> owed() {
    std::vector<std::pair<int, int>> out;
    auto add = [&](int kind, int units) {
        if (units <= 0) return;
        // A linear search keeps first-seen order, which settles score ties later. Amounts of a
        // repeated kind add up: orders of 2 and 4 become one entry of 6.
        for (auto& [k, u] : out)
            if (k == kind) {
                u += units;
                return;
            }
        out.emplace_back(kind, units);
    };
    if (ModeSelection::IsMahjongShop()) {
        if (ControlMahjong* table = ControlMahjong::Ins())
            for (MajiangTask* seat : table->ShownSeats()) add(seat->CommodityIndex, seat->TaskNumber);
    } else if (ControlCustomer* counter = ControlCustomer::Ins()) {
        for (Customer* c : counter->Waiting())
            if (!c->isBackHome) add(c->CommodityIndex, c->CommodityNumber);
    }
    // WaitKinds gives kinds without amounts, so each mention counts as 3 units, the shortest chain
    // ChooseChain accepts.
    if (out.empty())
        if (ModeSelection* mode = ModeSelection::Ins())
            for (int kind : mode->WaitKinds()) add(kind, 3);
    return out;
}
}  // namespace

bool LevelBot::Ready() const {
    GameMng& gm = GameMng::Instance();
    MatchGame* board = gm.match();
    return board && board->isInit && gm.canOperate && !gm.levelEnd && !gm.taskEnd && board->selectedItems.empty();
}

std::vector<LevelBot::Cell> LevelBot::ChooseChain() const {
    MatchGame* board = GameMng::Instance().match();
    if (!board) return {};
    // The searches and GrowPath read the same snapshot, so a start index found by one is valid for
    // the other.
    const PathFinder::Board snap = board->Snapshot();
    int bestStart = -1;
    double bestScore = 0;
    for (auto [kind, units] : owed()) {
        int start = -1;
        int len = PathFinder::BestPathLength(snap, kind, &start);
        if (len < 3) continue;
        // With 4 units owed, a path of 6 scores 4 + 0.5 * 2 = 5 and a path of 3 scores 3. The
        // strict comparison below leaves a tie with the earlier kind.
        double score = std::min(len, units) + 0.5 * std::max(0, len - units);
        if (score > bestScore) {
            bestScore = score;
            bestStart = start;
        }
    }
    if (bestStart < 0) {
        // Starting at 2 means the first path accepted has at least 3 tiles.
        int bestLength = 2;
        std::vector<int> tried;
        for (int kind : board->levelCon.random) {
            // The level's list may repeat a kind; a second search of the same snapshot would add
            // nothing.
            if (std::find(tried.begin(), tried.end(), kind) != tried.end()) continue;
            tried.push_back(kind);
            int start = -1;
            int len = PathFinder::BestPathLength(snap, kind, &start);
            if (len > bestLength) {
                bestLength = len;
                bestStart = start;
            }
        }
    }
    std::vector<Cell> chain;
    if (bestStart < 0) return chain;
    for (int index : PathFinder::GrowPath(snap, bestStart)) chain.emplace_back(PathFinder::RowOf(index), PathFinder::ColumnOf(index));
    return chain;
}

void LevelBot::Drag(const std::vector<Cell>& chain) {
    MatchGame* board = GameMng::Instance().match();
    engine::Camera* cam = engine::Camera::main(engine_);
    if (board && hand_ == Hand::ChainCalls) {
        for (const Cell& c : chain) board->AddSelected(board->ItemAt(c.first, c.second));
        board->Eliminate();
        return;
    }
    if (!board || !cam || chain.empty()) {
        // A frame passes even when nothing can be dragged, so a caller looping on engine time
        // still moves on.
        engine_.stepFrames(1);
        return;
    }
    auto screen = [&](const Cell& c) {
        Grid* g = board->GridAt(c.first, c.second);
        return g ? cam->worldToScreen(g->node().position()) : engine::Vec2{};
    };
    engine::Input& input = engine_.input();
    engine::Vec2 at = screen(chain.front());
    input.simulatePointerDown(at);
    engine_.stepFrames(1);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        at = screen(chain[i]);
        input.simulatePointerMove(at);
        engine_.stepFrames(1);
    }
    input.simulatePointerUp(at);
    engine_.stepFrames(1);
}

bool LevelBot::Act() {
    if (Ready()) {
        std::vector<Cell> chain = ChooseChain();
        if (!chain.empty()) {
            Drag(chain);
            // Chain calls step no frames in Drag, so the frame that advances the game is added
            // here.
            if (hand_ == Hand::ChainCalls) engine_.stepFrames(1);
            return true;
        }
    }
    engine_.stepFrames(1);
    return false;
}
