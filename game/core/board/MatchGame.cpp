/*
 * Runs a match board from filling to level end. Init fills the cells from a tile pool; AddSelected
 * builds a chain during a drag, and update hands it to Eliminate on release. RemoveChain takes the
 * tiles off one by one, Refill drops the columns, and PropUse fires one prop at a time, each
 * leading back to Refill, until SettleBoard ends the level or makes sure a move exists. Callbacks
 * and delayed waits link these steps, and gm().canOperate stays false while they run.
 * promptGeneration_ tells hint callbacks whether their hint is still current.
 */
#include "game/core/board/MatchGame.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/res/Prefab.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "game/core/board/BoardArt.h"
#include "game/core/board/BoardShape.h"
#include "game/core/board/EffectBase.h"
#include "game/core/board/EffectPool.h"
#include "game/core/board/Grid.h"
#include "game/core/board/MatchItem.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/ModeSelection.h"
#include "game/data/DataManager.h"
#include "game/data/UserNetData.h"
#include "game/framework/audio/AudioController.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/ColorUtil.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/ResourceMgr.h"
#include "game/framework/view/PM.h"
#include "game/services/AndroidSend.h"
#include "game/services/DotManager.h"

namespace {

constexpr int kKeyA = 'a';  // the engine's keycode of the A key
constexpr float kEffectDepth = -3.f;
constexpr int kShuffleTries = 60;
constexpr int kRedrawRounds = 20;

void playSound(const std::string& name) { AudioController::Ins().PlayEffect(name); }

GameMng& gm() { return GameMng::Instance(); }

engine::SpriteRenderer* rendererOf(const engine::NodeRef& ref) {
    engine::Node* n = ref.get();
    return n ? n->getComponent<engine::SpriteRenderer>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- building

void MatchGame::FindParts() {
    // Each part is looked up only while its reference is empty, so parts set beforehand are kept.
    // match, box and container are created when absent because later code uses them unchecked;
    // match_bg, match_black and the camera may stay null and are tested where they are used.
    engine::Node& self = node();
    if (!match) match = self.findInChildren("match");
    if (!match) {
        BoardArt::LogMissingPart(self, "match");
        match = &self.createChild("match");
    }
    engine::Node& root = *match.get();
    if (!match_bg) match_bg = root.findInChildren("match_bg");
    if (!match_black) match_black = root.findInChildren("match_black");
    if (!box) box = root.findInChildren("box");
    if (!box) box = &root.createChild("box");
    if (!container) container = root.findInChildren("container");
    if (!container) container = &root.createChild("container");
    if (!gameCamera) {
        if (engine::Node* cam = self.findInChildren("GameCamera")) gameCamera = cam->getComponent<engine::Camera>();
        if (!gameCamera) gameCamera = self.findComponentInChildren<engine::Camera>();
    }
}

void MatchGame::FirstInit() {
    engine::Engine& e = *engine();
    FindParts();
    if (gameCamera) {
        float w = float(std::max(1, e.backend().outputWidth()));
        float h = float(std::max(1, e.backend().outputHeight()));
        // The size grows as the screen gets narrower, so that size times w / h stays at about
        // 5.34. At 1080x1920 w / h is 0.5625 and the size is 9.5; at 1080x2400 w / h is 0.45 and
        // the size is 11.875.
        gameCamera->setOrthographicSize(0.5625f / (w / h) * 9.5f);
    }
    match->setLocalPosition({0, -4, 0});
    if (e.resources().exists("Prefabs/gameItem")) itemTemplet_ = ResourceMgr::GetInstance().Load<engine::Prefab>("Prefabs/gameItem", true);
    // Without a loaded prefab this one node serves as the pattern: it is not added to the scene,
    // and NewItem clones it for each tile.
    if (!itemTemplet_) builtinItem_ = BoardArt::Instantiate("Prefabs/gameItem");
    if (auto h = BoardArt::Instantiate("Prefabs/hand")) {
        hand = &match->addChild(std::move(h));
        hand->setActive(false);
    }
    SetOverlay(false);
    // The UI canvas follows the board camera once the scene has settled.
    After(2.0, [this] {
        engine::Engine* eng = engine();
        engine::Node* canvasNode = eng ? eng->findObject("Canvas") : nullptr;
        auto* canvas = canvasNode ? canvasNode->getComponent<engine::ui::Canvas>() : nullptr;
        if (!canvas) return;
        canvas->setRenderMode(engine::ui::RenderMode::ScreenSpaceCamera);
        if (gameCamera) canvas->setCamera(&gameCamera->node());
    });
}

void MatchGame::BuildCells() {
    for (const auto& cell : BoardShape::Cells()) {
        auto made = BoardArt::Instantiate("Prefabs/grid");
        engine::Node& n = made ? box->addChild(std::move(made)) : box->createChild("grid");
        n.setName("grid_" + BoardShape::Key(cell.row, cell.column));
        n.setLocalPosition(BoardShape::CellPosition(cell.row, cell.column));
        Grid& g = n.getOrAddComponent<Grid>();
        g.row = cell.row;
        g.Column = cell.column;
        // A cell is registered three ways: by key in grids, in building order in gridList_ for
        // loops over the board, and by PathFinder index in cellAt_ for direct lookup. Prompt turns
        // path entries straight back into cells, so cellAt_ must keep PathFinder's numbering.
        grids[BoardShape::Key(cell.row, cell.column)] = &g;
        gridList_.push_back(&g);
        cellAt_[std::size_t(PathFinder::Index(cell.row, cell.column))] = &g;
    }
}

void MatchGame::ApplyColours() {
    engine::Color shop = ColorUtil::getHaxColor("#" + shopCon.color);
    if (auto* bg = rendererOf(match_bg)) bg->setColor(shop);
    for (Grid* g : gridList_) {
        engine::Color c = shop;
        // Cells whose row and column have the same parity are opaque and the others transparent,
        // which gives a checkerboard: (1,1) and (2,2) show, (1,2) does not.
        c.a = (g->row % 2) == (g->Column % 2) ? 1.f : 0.f;
        if (auto* r = g->node().getComponent<engine::SpriteRenderer>()) r->setColor(c);
    }
}

MatchItem& MatchGame::NewItem() {
    engine::Engine& e = *engine();
    std::unique_ptr<engine::Node> made;
    if (itemTemplet_) made = e.resources().instantiate(*itemTemplet_);
    else if (builtinItem_) made = builtinItem_->clone();
    if (!made) made = std::make_unique<engine::Node>("gameItem");
    engine::Node& n = container->addChild(std::move(made));
    MatchItem& item = n.getOrAddComponent<MatchItem>();
    item.SetBoard(this);
    items.push_back(&item);
    return item;
}

// The status hide is the only mark of a free tile, so the caller must give the tile another status
// before asking again, or it gets the same one twice. The pool grows by one tile when none is
// free.
MatchItem* MatchGame::FreeItem() {
    for (MatchItem* item : items)
        if (item->status == ItemStatus::hide) return item;
    return &NewItem();
}

// While the first board is filled and the guide is not complete, kinds come from guiId in order,
// one for each cell in gridList_ order. When that list runs out, and on later boards, they are
// drawn at random from the level.
int MatchGame::NextLevel() {
    // isInit first: it settles every board but the very first without a store read.
    if (isInit || randIndex >= int(guiId.size()) || DataManager::IsGuideComplete()) {
        return levelCon.RandomKind(engine()->random());
    }
    return guiId[std::size_t(randIndex++)];
}

void MatchGame::Fill(MatchItem& item, Grid& cell) {
    item.Reset(NextLevel(), shopCon.id, cell.row, cell.Column);
    cell.SetItem(&item);
}

void MatchGame::Init() {
    engine::Engine* e = engine();
    if (!e) {
        DebugUtil::LogError("MatchGame", "Init needs the board in a live scene");
        return;
    }
    const GameModel& model = gm().gModel;
    const ShopConfig* shop = ShopConfig::Get(model.shopId);
    if (!shop) {
        DebugUtil::LogError("MatchGame", "unknown shop id " + std::to_string(model.shopId) + " in " + model.ToString());
        shop = &ShopConfig::GetOrFallback(model.shopId);
    }
    shopCon = *shop;
    levelCon = shopCon.LevelAt(model.Level);

    // A wait left from the previous board, such as a pending Refill or PropUse, would otherwise
    // run on the new tiles.
    for (auto& w : waits_) w.cancel();
    waits_.clear();
    // Every pooled tile is freed; the ones the new board does not take are switched off at the
    // end, so a reused tile is not switched off and on again.
    for (MatchItem* item : items) {
        e->tweens().kill(item->node());
        item->StopShake();
        item->ResetLine();
        item->node().setLocalScale(engine::Vec3::one());
        item->status = ItemStatus::hide;
    }
    selectedItems.clear();
    allowSelectedItems.clear();
    // Emptied before ClosePrompt runs below, which would call Show on these tiles although they
    // may by then hold new places on the new board.
    guideItems.clear();
    beforeItem = nullptr;
    isOperating = false;

    // Parts and cells are built once; a later Init keeps them and only fills them again.
    if (!isInit && gridList_.empty()) {
        FirstInit();
        BuildCells();
    }

    randIndex = 0;
    for (Grid* g : gridList_) {
        g->item = nullptr;
        MatchItem* item = FreeItem();
        item->node().setLocalPosition(g->node().localPosition());
        Fill(*item, *g);
    }
    for (MatchItem* item : items)
        if (item->status == ItemStatus::hide) item->Hide();
    ApplyColours();

    ClosePrompt();
    // Set after the filling, because NextLevel reads it to recognise the first board, and before
    // Reshuffle, so that kinds redrawn there are random ones.
    isInit = true;
    elimination_number = 0;
    if (HasMove()) {
        Retime();
        gm().canOperate = true;
        return;
    }
    // This filling has no move, so input stays locked until Reshuffle calls back after
    // kShuffleTime.
    gm().canOperate = false;
    Reshuffle([this] {
        Retime();
        gm().canOperate = true;
    });
}

// ---------------------------------------------------------------- dragging

void MatchGame::SetOverlay(bool on) {
    if (engine::Node* n = match_black.get()) n->setActive(on);
}

void MatchGame::Vibrate() { AndroidSend::vibrator(kVibrateMs); }

void MatchGame::UndoHighlight() {
    for (MatchItem* item : items)
        if (item->status == ItemStatus::option || item->status == ItemStatus::Selected) item->Show(false);
    allowSelectedItems.clear();
}

// Takes the tile the drag has reached. beforeItem is the ordinary tile added last and fixes the
// kind: while it is null a new chain starts, and afterwards a tile of another level is refused
// unless it is a prop.
void MatchGame::AddSelected(MatchItem* item) {
    if (!item) return;
    // Until the guide is complete only highlighted tiles can be picked. The test has to come
    // before ClosePrompt, which takes the hint's highlights away.
    if (!DataManager::IsGuideComplete() && item->status != ItemStatus::option) return;
    isOperating = true;
    ClosePrompt();
    SetOverlay(true);
    if (!beforeItem) {
        UndoHighlight();
        for (MatchItem* other : items)
            if (other->status != ItemStatus::hide && other->level == item->level) {
                other->Optional(nullptr, 0);
                allowSelectedItems.push_back(other);
            }
        selectedItems.clear();
    } else if (!item->IsProp() && item->level != beforeItem->level) {
        return;
    }

    auto at = std::find(selectedItems.begin(), selectedItems.end(), item);
    if (at != selectedItems.end()) {
        // A tile already in the chain is not added twice; entering the one before the last takes
        // the last off. Selected is given 1, 2, 3 for a chain of three, so with these as
        // seleIndex, going back to the second tile gives 2 + 1 == 3 and drops the third. The line
        // is reset on the entered tile because SetLine drew it from there.
        if (item->seleIndex + 1 == int(selectedItems.size())) {
            MatchItem* last = selectedItems.back();
            selectedItems.pop_back();
            last->Show(false);
            item->ResetLine();
        }
        return;
    }
    MatchItem* prev = selectedItems.empty() ? nullptr : selectedItems.back();
    // The chain grows only to a neighbour of its last tile, so a fast drag that jumps over a cell
    // adds nothing.
    if (prev && !BoardShape::IsNeighbour(prev->row, prev->column, item->row, item->column)) return;
    Vibrate();
    selectedItems.push_back(item);
    item->Selected(int(selectedItems.size()));
    if (prev) prev->SetLine(*item, 3.f);
    // A prop does not become beforeItem, so a chain passing through one keeps the kind of its
    // ordinary tiles.
    if (!item->IsProp()) beforeItem = item;
}

void MatchGame::update(double dt) {
    engine::Engine* e = engine();
    if (!e) return;
    engine::Input& in = e->input();
    // The button is polled here instead of waiting for a tile to report the release, so a drag let
    // go anywhere ends the chain. isOperating is cleared first, so Eliminate runs once for a drag.
    if (isOperating && !in.getMouseButton(0)) {
        isOperating = false;
        Eliminate();
    }
    if (in.keyboardPresent() && in.getKeyDown(kKeyA)) Prompt();
    if (isTimer) {
        guidTimer -= float(dt);
        if (guidTimer <= 0) {
            isTimer = false;
            Prompt();
        }
    }
}

// ---------------------------------------------------------------- removal and refill

void MatchGame::Eliminate() {
    SetOverlay(false);
    UndoHighlight();
    beforeItem = nullptr;
    gm().canOperate = false;
    if (selectedItems.empty()) {
        Retime();
        gm().canOperate = true;
        return;
    }
    // One or two tiles make no match: they return to their normal look, no move is used and input
    // is unlocked at once.
    if (selectedItems.size() < 3) {
        for (MatchItem* item : selectedItems) item->Show(false);
        selectedItems.clear();
        gm().canOperate = true;
        Retime();
        return;
    }
    Vibrate();
    // Counts chains, not tiles; the move taken below is likewise one for the whole chain, whatever
    // its length.
    ++elimination_number;
    if (ModeSelection* mode = ModeSelection::Ins()) mode->UpdateStep(-1);
    // The removal is spread over callbacks that run after this function has returned, so they
    // share a copy that later changes to selectedItems cannot touch.
    auto chain = std::make_shared<std::vector<MatchItem*>>(selectedItems);
    RemoveChain(chain, 0, int(chain->size()));
}

Grid* MatchGame::CellOf(const MatchItem& item) const {
    if (!BoardShape::Exists(item.row, item.column)) return nullptr;
    return cellAt_[std::size_t(PathFinder::Index(item.row, item.column))];
}

// Removes the tile at index and calls itself for the next one from the callback given to
// Eliminate, so the chain goes in the order it was drawn. A chain of 3 runs with index 0, 1 and 2;
// the call with 3 finds the end and moves on to the celebration and the refill.
void MatchGame::RemoveChain(std::shared_ptr<std::vector<MatchItem*>> chain, std::size_t index, int count) {
    if (index >= chain->size()) {
        selectedItems.clear();
        ShowCelebrate(count);
        Refill(count);
        return;
    }
    MatchItem* item = (*chain)[index];
    // The cell is emptied only if it still holds this tile. Null is what SetProp and
    // SupplementColumn take as a free cell.
    if (Grid* g = CellOf(*item); g && g->item == item) g->item = nullptr;
    item->Eliminate([this, chain, index, count] { RemoveChain(chain, index + 1, count); }, true);
}

void MatchGame::RemoveByProp(std::vector<MatchItem*> set) {
    selectedItems = set;
    for (MatchItem* item : set) {
        if (Grid* g = CellOf(*item); g && g->item == item) g->item = nullptr;
        item->Eliminate(nullptr, false);
    }
    selectedItems.clear();
    // The whole set goes at once, so a single wait replaces the chain of callbacks. The count of 0
    // means that a fired prop does not create another one.
    After(kPropRefillDelay, [this] { Refill(0); });
}

void MatchGame::Refill(int count) {
    // The prop must be placed before the columns drop, while the removed tiles' cells are still
    // empty; afterwards SetProp would find no free cell. It then falls with its column like other
    // tiles.
    SetProp(count);
    for (int column = 1; column <= BoardShape::kColumns; ++column) SupplementColumn(column);
    After(kPropDelay, [this] { PropUse(); });
}

void MatchGame::SupplementColumn(int column) {
    // Cells are gathered from top to bottom and filled from the bottom up, so the remaining tiles
    // keep their order. With rows 1 to 5 and rows 3 and 4 empty, row 5 keeps its tile, row 4 takes
    // the one from row 2, row 3 the one from row 1, and rows 2 and 1 get new tiles.
    std::vector<Grid*> cells;
    for (int row = 1; row <= BoardShape::kRows; ++row)
        if (BoardShape::Exists(row, column)) cells.push_back(cellAt_[std::size_t(PathFinder::Index(row, column))]);
    if (cells.empty()) return;
    std::vector<MatchItem*> held;
    for (Grid* g : cells)
        if (g->item) held.push_back(g->item);
    if (held.size() == cells.size()) return;
    const int top = cells.front()->row;
    int fresh = 0;
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        Grid* g = *it;
        if (!held.empty()) {
            MatchItem* lowest = held.back();
            held.pop_back();
            g->SetItem(lowest);
            continue;
        }
        MatchItem* item = FreeItem();
        // New tiles start stacked above the column: with the top cell in row 1 the first starts at
        // row 0 and the second at row -1, so they glide in one behind the other.
        item->node().setLocalPosition(BoardShape::CellPosition(top - fresh - 1, column));
        ++fresh;
        g->item = nullptr;
        Fill(*item, *g);
    }
}

void MatchGame::SetProp(int count) {
    if (count < 5) return;
    std::vector<Grid*> empty;
    for (Grid* g : gridList_)
        if (!g->item) empty.push_back(g);
    if (empty.empty()) return;
    // The prop appears in a random empty cell, not necessarily where the chain ended.
    Grid* g = empty[std::size_t(engine()->random().range(0, int(empty.size())))];
    MatchItem* item = FreeItem();
    item->node().setLocalPosition(g->node().localPosition());
    item->row = g->row;
    item->column = g->Column;
    g->SetItem(item);
    item->SetProp(count);
}

void MatchGame::ShowCelebrate(int count) {
    // Chains of 3, 4 and 5 have their own sound and longer ones share comb_lots. The words start
    // at 5: 5 and 6 give great, 7 and 8 awesome, 9 and more excellent.
    playSound(count >= 6 ? std::string("comb_lots") : "comb_" + std::to_string(count));
    if (count < 5 || shopCon.shoptype == 2) return;
    std::string word = count <= 6 ? "great" : count <= 8 ? "awesome" : "excellent";
    if (word != "great") playSound(word + "_partner");
    playSound(word);
    // The word's effect is made at its first use and kept in this map, so later chains only replay
    // it.
    engine::NodeRef& fx = great[word];
    if (!fx) {
        if (auto made = BoardArt::Instantiate("Prefabs/" + word)) {
            fx = &match->addChild(std::move(made));
            fx->setLocalPosition({0, 0.6f, kEffectDepth});
        }
    }
    if (engine::Node* n = fx.get()) {
        n->setActive(true);
        EffectBase::Play(*n);
    }
}

// ---------------------------------------------------------------- props

MatchItem* MatchGame::GetProp() const {
    // Gives the first prop in pool order, which need not be board order; with several on the
    // board, each PropUse takes one.
    for (MatchItem* item : items)
        if (item->status == ItemStatus::showIng && item->IsProp()) return item;
    return nullptr;
}

// The prop ranges are all built on this: take decides by row and column, and cells without a tile
// are skipped. The result can include the firing prop itself and other props.
std::vector<MatchItem*> MatchGame::Collect(const std::function<bool(int, int)>& take) const {
    std::vector<MatchItem*> out;
    for (Grid* g : gridList_)
        if (g->item && take(g->row, g->Column)) out.push_back(g->item);
    return out;
}

std::vector<MatchItem*> MatchGame::GetAroundItem(const MatchItem& prop) const {
    return Collect([&](int r, int c) { return BoardShape::IsNeighbour(prop.row, prop.column, r, c); });
}

std::vector<MatchItem*> MatchGame::GetHorizontalItem(const MatchItem& prop) const {
    return Collect([&](int r, int) { return r == prop.row; });
}

std::vector<MatchItem*> MatchGame::GetVerticalItem(const MatchItem& prop) const {
    return Collect([&](int, int c) { return c == prop.column; });
}

std::vector<MatchItem*> MatchGame::GetCrossItem(const MatchItem& prop) const {
    return Collect([&](int r, int c) { return r == prop.row || c == prop.column; });
}

std::vector<MatchItem*> MatchGame::GetThreeLinesItem(const MatchItem& prop) const {
    return Collect([&](int r, int) { return r >= prop.row - 1 && r <= prop.row + 1; });
}

std::vector<Grid*> MatchGame::GetLineGrid(int row) const {
    std::vector<Grid*> out;
    for (Grid* g : gridList_)
        if (g->row == row) out.push_back(g);
    return out;
}

void MatchGame::FireBeams(const std::vector<engine::Vec3>& starts, const std::vector<float>& angles,
                          const std::vector<engine::Vec3>& targets) {
    engine::Engine& e = *engine();
    // The three lists run in parallel, one entry for a beam. GetEffects sets no timer, so the
    // beams must be returned by hand: the shared counter starts at their number, and the tween
    // that brings it to 0 returns them all together.
    auto beams = std::make_shared<std::vector<engine::Node*>>(EffectPool::Ins().GetEffects("jian1", int(starts.size())));
    auto left = std::make_shared<int>(int(beams->size()));
    for (std::size_t i = 0; i < beams->size(); ++i) {
        engine::Node* beam = (*beams)[i];
        beam->setPosition(starts[i]);
        beam->setLocalEulerAngles({0, 0, angles[i]});
        engine::Vec3 to = targets[i];
        // Equal heights mean a horizontal flight. The exact comparison of floats works because the
        // callers copy the same y into start and target.
        bool alongX = to.y == starts[i].y;
        engine::Tween& t = alongX ? e.tweens().moveX(*beam, to.x, kPropFlight) : e.tweens().moveY(*beam, to.y, kPropFlight);
        t.setEase(engine::Ease::Linear).onComplete([beams, left] {
            if (--*left == 0) EffectPool::Ins().RecoverEffect(*beams);
        });
    }
}

void MatchGame::FireProp(MatchItem& prop, std::vector<MatchItem*> set) {
    // The prop has to go with its targets: left on the board, it would be found again by the next
    // PropUse.
    if (std::find(set.begin(), set.end(), &prop) == set.end()) set.push_back(&prop);
    RemoveByProp(std::move(set));
}

void MatchGame::PropUse() {
    // Fires one prop and returns. RemoveByProp leads through Refill back to this method, so it
    // repeats until no prop is left and the board can settle.
    MatchItem* prop = GetProp();
    if (!prop) {
        SettleBoard();
        return;
    }
    engine::Engine& e = *engine();
    engine::Vec3 p = prop->node().position();
    p.z = kEffectDepth;
    // Adds two beams that leave the same point at the same height, one to x = -10 and one to x =
    // 10.
    auto pair = [&](engine::Vec3 at, std::vector<engine::Vec3>& starts, std::vector<float>& angles,
                    std::vector<engine::Vec3>& targets) {
        starts.push_back(at);
        angles.push_back(-90);
        targets.push_back({-10, at.y, at.z});
        starts.push_back(at);
        angles.push_back(90);
        targets.push_back({10, at.y, at.z});
    };
    std::vector<engine::Vec3> starts, targets;
    std::vector<float> angles;
    switch (prop->itemType) {
    case ItemType::bomb: {
        if (engine::Node* fx = EffectPool::Ins().GetEffect("zha", 1.f)) fx->setPosition(p);
        // The bomb's tile disappears at once, and the scale tween serves as the delay: the tiles
        // around it are collected and removed only when the tween completes, after kPropFlight.
        prop->node().setActive(false);
        e.tweens().scale(prop->node(), 1.5f, kPropFlight).onComplete([this, prop] {
            playSound("zha");
            FireProp(*prop, GetAroundItem(*prop));
        });
        return;
    }
    case ItemType::horizontal:
        playSound("oneline");
        pair(p, starts, angles, targets);
        // The beams are only for show: the row's tiles are removed right after the launch, without
        // waiting for the beams to arrive.
        FireBeams(starts, angles, targets);
        FireProp(*prop, GetHorizontalItem(*prop));
        return;
    case ItemType::vertical:
        playSound("oneline");
        starts = {p, p};
        angles = {180, 0};
        targets = {{p.x, -15, p.z}, {p.x, 15, p.z}};
        FireBeams(starts, angles, targets);
        FireProp(*prop, GetVerticalItem(*prop));
        return;
    case ItemType::cross: {
        auto set = GetCrossItem(*prop);
        playSound("Cross");
        pair(p, starts, angles, targets);
        starts.insert(starts.end(), {p, p});
        angles.insert(angles.end(), {180, 0});
        targets.insert(targets.end(), {{p.x, -15, p.z}, {p.x, 15, p.z}});
        FireBeams(starts, angles, targets);
        FireProp(*prop, std::move(set));
        return;
    }
    case ItemType::threeLines: {
        auto set = GetThreeLinesItem(*prop);
        playSound("threeline");
        pair(p, starts, angles, targets);
        // GetLineGrid is empty for a row beyond the board's edge, so a prop in row 1 fires four
        // beams, for its own row and row 2, instead of six.
        for (int row : {prop->row - 1, prop->row + 1}) {
            auto line = GetLineGrid(row);
            if (line.empty()) continue;
            pair({p.x, line.front()->node().position().y, p.z}, starts, angles, targets);
        }
        FireBeams(starts, angles, targets);
        FireProp(*prop, std::move(set));
        return;
    }
    case ItemType::common: break;
    }
    SettleBoard();
}

void MatchGame::SettleBoard() {
    // Captures only this, because Reshuffle may keep it in a wait after this function has
    // returned. Retime comes first so that CheckLevelEnd can switch the hint timer off again when
    // the level is over.
    auto finish = [this] {
        Retime();
        CheckLevelEnd();
    };
    // A decided level clears the board anyway; a reshuffle would only hold up the result.
    if (gm().taskEnd || gm().levelEnd) finish();
    else EnsureMove(finish);
}

// ---------------------------------------------------------------- stuck boards

PathFinder::Board MatchGame::Snapshot() const {
    PathFinder::Board b;
    for (Grid* g : gridList_)
        if (MatchItem* item = g->item; item && item->status != ItemStatus::hide)
            b.Set(g->row, g->Column, item->level, item->IsProp());
    return b;
}

bool MatchGame::HasMove() const { return PathFinder::HasMove(Snapshot()); }

void MatchGame::EnsureMove(std::function<void()> then) {
    // With a move on the board the follow-up runs before this method returns, otherwise only after
    // the reshuffle's wait, so work that depends on it belongs in then and not behind the call.
    if (HasMove()) {
        if (then) then();
        return;
    }
    Reshuffle(std::move(then));
}

void MatchGame::Reshuffle(std::function<void()> then) {
    engine::Engine& e = *engine();
    // Only ordinary tiles are moved; props keep their cells and are part of each trial board.
    // cells and tiles run in parallel and shuffling permutes tiles alone, so nothing moves on
    // screen until SetItem lays out the final order.
    std::vector<Grid*> cells;
    std::vector<MatchItem*> tiles;
    PathFinder::Board props;
    for (Grid* g : gridList_) {
        MatchItem* item = g->item;
        if (!item || item->status == ItemStatus::hide) continue;
        if (item->IsProp()) {
            props.Set(g->row, g->Column, item->level, true);
            continue;
        }
        cells.push_back(g);
        tiles.push_back(item);
    }
    auto arranged = [&] {
        PathFinder::Board b = props;
        for (std::size_t i = 0; i < cells.size(); ++i) b.Set(cells[i]->row, cells[i]->Column, tiles[i]->level, false);
        return PathFinder::HasMove(b);
    };
    auto shuffle = [&] {
        // A Fisher-Yates shuffle: from the last place down, each tile is swapped with one at a
        // random place up to its own.
        for (std::size_t i = tiles.size(); i > 1; --i) std::swap(tiles[i - 1], tiles[std::size_t(e.random().range(0, int(i)))]);
    };
    bool found = false;
    // Round 0 keeps the present kinds and up to 20 more rounds redraw them, with 60 shuffles in
    // each, so the search stops after 1260 tries at the latest.
    for (int round = 0; round <= kRedrawRounds && !found; ++round) {
        if (round > 0) {
            // The kinds on the board cannot make a chain however they lie: draw new ones.
            for (MatchItem* t : tiles) t->Reset(NextLevel(), shopCon.id, t->row, t->column);
        }
        for (int attempt = 0; attempt < kShuffleTries && !found; ++attempt) {
            shuffle();
            found = arranged();
        }
    }
    if (!found)
        DebugUtil::LogWarn("MatchGame", "level " + std::to_string(levelCon.id) + " cannot make a chain of three from its kinds");
    else
        DebugUtil::Log("MatchGame", "no chain of three left; reshuffled " + std::to_string(tiles.size()) + " tiles");
    // Runs even when no playable order was found: the last one tried is laid out and then is still
    // called, so the caller is not left waiting with input locked.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i]->SetItem(tiles[i]);
        tiles[i]->PlayItemScale();
    }
    After(kShuffleTime, std::move(then));
}

// ---------------------------------------------------------------- end of a cascade

void MatchGame::CheckLevelEnd() {
    GameMng& g = gm();
    // Tested before levelEnd: when both are set, the clearing plays first and ClearAll itself goes
    // on to ChangeLevel. Input is unlocked only on the path where the level continues.
    if (g.taskEnd) {
        ClosePrompt();
        ClearAll();
        return;
    }
    if (g.levelEnd) {
        ClosePrompt();
        ChangeLevel();
        return;
    }
    MsgDispatcher::SendMsg(this, msg::MoneyTipMerge, {});
    g.canOperate = true;
}

void MatchGame::ClearAll() {
    if (!all) {
        if (auto made = BoardArt::Instantiate("Prefabs/Effect/hua")) all = &match->addChild(std::move(made));
    }
    if (engine::Node* fx = all.get()) {
        fx->setLocalPosition({0, 0, kEffectDepth});
        fx->setActive(true);
        EffectBase::Play(*fx);
    }
    for (MatchItem* item : items)
        if (item->status != ItemStatus::hide) item->PlayShake();
    // Two waits follow each other: after kClearShake the tiles are removed without a refill, and
    // kClearEnd later matchEnd is set. ChangeLevel is called from here only if levelEnd is set by
    // that time.
    After(kClearShake, [this] {
        for (MatchItem* item : items)
            if (item->status != ItemStatus::hide) {
                item->StopShake();
                if (Grid* g = CellOf(*item); g && g->item == item) g->item = nullptr;
                item->Eliminate();
            }
        After(kClearEnd, [this] {
            gm().matchEnd = true;
            if (gm().levelEnd) ChangeLevel();
        });
    });
}

void MatchGame::ChangeLevel() {
    GameMng& g = gm();
    const int levelId = levelCon.id;
    DotManager& dot = DotManager::Instance();
    if (!g.isWin) {
        dot.sendEvent("revive_dialog_show", DottingType::Tga, {{"level_ID", levelId}});
        // Game_Finish_Type is 2 for a lost level here and 1 for a won one below.
        dot.sendEvent("Level_Finish", DottingType::Tga, {{"Game_Finish_Type", 2}, {"level_ID", levelId}});
        PM::Instance().appendPanel(PanelName::Panel_Fail);
        return;
    }
    // info is a local copy, so the raised passLevel counts only once saveUserInfo has stored it,
    // which happens before a panel opens.
    UserNetInfo info = UserNetData::Instance().getUserNetInfo();
    info.passLevel += 1;
    const int passLevel = info.passLevel;
    UserNetData::Instance().saveUserInfo(info);
    // The last entry of levelCount marks the shop's final level: if it is 12, level 12 opens the
    // win panel, and the others open the level-up panel with the new passLevel.
    if (!shopCon.levelCount.empty() && shopCon.levelCount.back() == levelId)
        PM::Instance().appendPanel(PanelName::Panel_Win, {levelCon.clientNum});
    else
        PM::Instance().appendPanel(PanelName::Panel_Level_Up, {passLevel});
    dot.sendEvent("level_up", DottingType::Tga, {{"level_ID", levelId}});
    dot.sendEvent("Level_Finish", DottingType::Tga, {{"Game_Finish_Type", 1}, {"level_ID", levelId}});
    dot.sendEvent("elimination_number", DottingType::Tga, {{"level_ID", levelId}, {"eliminationNum", elimination_number}});
}

// ---------------------------------------------------------------- hint

void MatchGame::Retime() {
    // A running countdown is not restarted; ClosePrompt has to clear isTimer first for a full new
    // wait.
    if (isTimer) return;
    if (engine::Node* h = hand.get()) h->setActive(false);
    isPrompt = false;
    // Until the guide is complete the wait is 0, so the hint starts at the next timer check in
    // update.
    guidTimer = DataManager::IsGuideComplete() ? guidanceInterval : 0.f;
    isTimer = true;
}

void MatchGame::ClosePrompt() {
    isTimer = false;
    isPrompt = false;
    // Callbacks of an older hint hold the number it started with and stop when it no longer
    // matches: after a change from 4 to 5, ShowGuide(4, ...) returns at once.
    ++promptGeneration_;
    if (engine::Node* h = hand.get()) h->setActive(false);
    SetOverlay(false);
    for (MatchItem* item : guideItems)
        if (item->status != ItemStatus::hide) item->Show(false);
    guideItems.clear();
}

void MatchGame::Prompt() {
    ClosePrompt();
    isPrompt = true;
    PathFinder::Board board = Snapshot();
    std::vector<int> path;
    if (DataManager::IsGuideComplete()) {
        std::vector<int> wanted;
        if (ModeSelection* mode = ModeSelection::Ins()) wanted = mode->WaitKinds();
        // Kinds still wanted come before others, in the order of WaitKinds. The first that can
        // form a chain of three is taken, even if a later one has a longer path.
        for (int kind : wanted) {
            int start = -1;
            if (PathFinder::BestPathLength(board, kind, &start) >= 3) {
                path = PathFinder::GrowPath(board, start);
                break;
            }
        }
        if (path.empty()) {
            // Starting at 2 lets only chains of three or more count, and the strict comparison
            // keeps the earlier kind on a tie: lengths 3, 5 and 5 choose the second kind. Kinds
            // repeated in levelCon.random are searched once.
            int bestLength = 2, bestStart = -1;
            std::vector<int> tried;
            for (int kind : levelCon.random) {
                if (std::find(tried.begin(), tried.end(), kind) != tried.end()) continue;
                tried.push_back(kind);
                int start = -1;
                int len = PathFinder::BestPathLength(board, kind, &start);
                if (len > bestLength) {
                    bestLength = len;
                    bestStart = start;
                }
            }
            if (bestStart >= 0) path = PathFinder::GrowPath(board, bestStart);
        }
    } else {
        int start = -1;
        // During the guide only the kind in taskId is suggested, with no fallback to other kinds.
        if (PathFinder::BestPathLength(board, gm().taskId, &start) >= 3) path = PathFinder::GrowPath(board, start);
    }
    // Without a path the timer stays off, as ClosePrompt cleared it, until Retime is called again.
    if (path.empty()) return;
    for (int cell : path) guideItems.push_back(cellAt_[std::size_t(cell)]->item);
    SetOverlay(true);
    ShowGuide(promptGeneration_, 0);
}

void MatchGame::ShowGuide(int generation, std::size_t index) {
    // Lights one tile and hands the next index on as that tile's callback, so the path appears
    // step by step. The last tile's callback ends the hint and calls Retime, so the hint comes
    // back while the player does nothing.
    if (generation != promptGeneration_ || index >= guideItems.size()) return;
    MatchItem* item = guideItems[index];
    if (index + 1 < guideItems.size()) {
        item->SetLine(*guideItems[index + 1], 1.f);
        item->Optional([this, generation, index] { ShowGuide(generation, index + 1); }, MatchItem::kLineTime);
        return;
    }
    item->Optional(
        [this, generation] {
            if (generation != promptGeneration_ || !isPrompt) return;
            SetOverlay(false);
            for (MatchItem* t : guideItems) t->Show(true);
            Retime();
        },
        2.f);
}

// ---------------------------------------------------------------- lookups

Grid* MatchGame::GridAt(int row, int column) const {
    // The shape is checked before the index is computed, so places outside the board give null.
    return BoardShape::Exists(row, column) ? cellAt_[std::size_t(PathFinder::Index(row, column))] : nullptr;
}

MatchItem* MatchGame::ItemAt(int row, int column) const {
    Grid* g = GridAt(row, column);
    return g ? g->item : nullptr;
}

engine::WaitHandle MatchGame::After(double seconds, std::function<void()> fn) {
    // Finished handles are dropped so that waits_ does not grow during long play. Delayed steps of
    // the board have to go through this method, because Init can cancel only the waits kept here.
    std::erase_if(waits_, [](const engine::WaitHandle& w) { return !w.pending(); });
    engine::WaitHandle h = engine()->after(node(), seconds, std::move(fn));
    waits_.push_back(h);
    return h;
}
