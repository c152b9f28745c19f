#pragma once
// Grid: one board cell and the tile it holds (none while the board refills).

#include "engine/scene/Component.h"

class MatchItem;

class Grid : public engine::Component {
public:
    static constexpr double kGlideTime = 0.5;

    int row = 0;
    int Column = 0;
    MatchItem* item = nullptr;

    // The cell takes the tile: the tile's row and column become this cell's, and a tile that is
    // not at the cell glides there in 0.5 s.
    void SetItem(MatchItem* tile);

    std::string_view typeName() const override { return "Grid"; }
};
