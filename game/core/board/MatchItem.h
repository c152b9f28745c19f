#pragma once
// MatchItem: one board tile — an ordinary goods tile or a prop — with its look (goods picture,
// glow, dot, ring, chain number), its state, and the lines drawn from it to the next tile of a
// chain. Tiles are pooled by the board and never destroyed; a hidden tile is free.
//
// Parts are found by child name at first use: "icon" (goods picture), "icon_bg" (glow),
// "Text" (chain number), "point", "quanquan" (ring) and "line" (the line template, kept
// hidden). The node "ani" (else the icon's parent) is what the scale and shake clips move.
//
// Drawing orders: goods picture 5 when shown normally, 7 with its glow when highlighted or
// chained, so they stay bright above the board's dimming overlay (6); lines 8.
//
// While the pointer is held down over the tile, the board takes input and the pointer is not
// over a UI element, the tile hands itself to MatchGame::AddSelected every frame.

#include <functional>
#include <string>
#include <vector>

#include "engine/input/MouseHandler.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/tween/TweenHandle.h"
#include "game/core/board/ItemStatus.h"
#include "game/core/board/ItemType.h"

class MatchGame;

class MatchItem : public engine::Component, public engine::MouseHandler {
public:
    static constexpr int kNormalOrder = 5;
    static constexpr int kHighlightOrder = 7;
    static constexpr int kLineOrder = 8;
    // Length of one line growth at speed 1, seconds.
    static constexpr float kLineTime = 0.3f;

    int level = 1;
    int row = 0;
    int column = 0;
    ItemStatus status = ItemStatus::hide;
    ItemType itemType = ItemType::common;
    int seleIndex = 0;

    // Line directions (row, column); entry i stands for i x 45 degrees, 0 pointing up the board.
    static constexpr int bouns[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

    engine::NodeRef ani, icon, icon_bg, point, text, quanquan, line, xiaochu;
    std::vector<engine::NodeRef> lines;
    // The glide to its cell, so a newer glide replaces it.
    engine::TweenHandle glide;

    // "row_column", the board's cell key.
    std::string Key() const;
    bool IsProp() const { return itemType != ItemType::common; }

    // An ordinary goods tile of that kind in that cell.
    void Reset(int lvl, int shopId, int r, int c);
    // The prop a chain of `count` tiles leaves (count 9 and more: three lines).
    void SetProp(int count);

    void Show(bool isAni);
    void Hide();
    // Highlighted; with an action, plays the scale clip and runs the action `timer` seconds later.
    void Optional(std::function<void()> action, float timer);
    // Chained at 1-based position `index`.
    void Selected(int index);
    void ResetLine();
    void SetLine(MatchItem& target, float speed);
    // Angle of the line from a to b in degrees; isscale is true for straight steps.
    float GetAngle(const MatchItem& a, const MatchItem& b, bool& isscale) const;
    void PlayEff();
    // Removal: "bao", burst, hidden; an ordinary tile sends its unit of goods. With `delay` the
    // tile first swells for 0.05 s. Then the action.
    void Eliminate(std::function<void()> action, bool delay);
    // Burst without goods (board clear).
    void Eliminate();

    // Board clear shake ("doudong"); stopping resets the rotation.
    void PlayShake();
    void StopShake();
    // The short pop clip ("itemScale").
    void PlayItemScale();

    void SetBoard(MatchGame* board) { board_ = board; }
    MatchGame* Board() const { return board_; }

    void onMouseOver() override;
    std::string_view typeName() const override { return "MatchItem"; }

private:
    void SetUp();
    void SetOrder(int order);
    void SetPicture(const std::string& path);
    void SendGoods();
    engine::Node& AniNode();

    // The scale tween that times Optional's action or the swell before a removal; a glide to
    // the cell runs beside it untouched.
    engine::TweenHandle timed_;
    bool setUp_ = false;
    int shopId_ = 0;
    MatchGame* board_ = nullptr;
};
