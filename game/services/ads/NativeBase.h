#pragma once
// Scene entry points for the native ad: a node with children "bgImag" (where the ad goes) and
// "model" (where listed nodes are moved first), looked up when it starts. No game code calls these.

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

class NativeBase : public engine::Cloneable<NativeBase> {
public:
    std::string_view typeName() const override { return "NativeBase"; }

    // Shows the native ad with its bottom edge at the vertical position of "bgImag".
    void ShowNative();
    // Moves each node to the position of "model", then shows the ad as above.
    void ShowNative(const std::vector<engine::Node*>& transforms);
    void CloseNative();

protected:
    void start() override;

private:
    engine::NodeRef bgImag_;
    engine::NodeRef model_;
};
