/*
 * Puts a tile into a cell: the two are linked at once, then the tile glides to the cell, or jumps
 * there without an engine.
 */
#include "game/core/board/Grid.h"

#include "engine/loop/Engine.h"
#include "engine/tween/TweenManager.h"
#include "game/core/board/MatchItem.h"

void Grid::SetItem(MatchItem* tile) {
    item = tile;
    if (!tile) return;
    tile->row = row;
    tile->column = Column;
    engine::Node& t = tile->node();
    engine::Vec3 to = node().localPosition();
    engine::Vec3 at = t.localPosition();
    // A tile passing this spot on an older glide must still be redirected.
    if (at.x == to.x && at.y == to.y && !tile->glide) return;
    engine::Engine* e = t.engine();
    if (!e) {
        t.setLocalPosition({to.x, to.y, at.z});
        return;
    }
    tile->glide.kill();
    tile->glide = e->tweens().localMove(t, {to.x, to.y, at.z}, kGlideTime).setEase(engine::Ease::OutQuad);
}
