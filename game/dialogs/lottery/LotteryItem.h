#pragma once
// One row of the past-draws list: when, who and how much.

#include <string>

#include "engine/scene/Component.h"
#include "game/dialogs/lottery/LotteryData.h"

class LotteryItem : public engine::Cloneable<LotteryItem, engine::Component> {
public:
    std::string_view typeName() const override { return "LotteryItem"; }
    void SetData(const RewardDoc& doc);

    // "2024-05-01 09:07"
    static std::string TimeText(const RewardDoc& doc);
    // The row's rich text for that draw.
    static std::string RowText(const RewardDoc& doc);
};
