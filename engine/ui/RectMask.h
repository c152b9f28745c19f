#pragma once
// RectMask: clips the drawing (and the pointer hits) of its node's descendants to its rect.
// Nested masks intersect. Only axis-aligned clipping: rotation of the masking node is ignored.

#include "engine/scene/Component.h"

namespace engine::ui {

class RectMask final : public Cloneable<RectMask> {
public:
    std::string_view typeName() const override { return "RectMask"; }

protected:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine::ui
