#pragma once
// One seat's order at the mahjong table.

#include "engine/scene/Component.h"

class MajiangTask : public engine::Component {
public:
    int TaskNumber = 0;       // units still owed
    int AudioTaskNumber = 0;  // order size at the start: the first unit is recognised by it
    int CommodityIndex = 0;   // goods kind wanted
    // Units shown on the seat; lags TaskNumber while units are in the air.
    int ShownNumber = 0;

    std::string_view typeName() const override { return "MajiangTask"; }
};
