#pragma once
// TweenTransform: a tween between two reference nodes that animates nothing; it keeps its
// settings and the flag, and its runs only activate the node. No part of the game plays one.

#include "engine/scene/Node.h"
#include "game/framework/widgets/UITweener.h"

class TweenTransform : public engine::Cloneable<TweenTransform, UITweener> {
public:
    std::string_view typeName() const override { return "TweenTransform"; }

    engine::NodeRef from;
    engine::NodeRef to;
    bool finishedFlag = false;

    void StartValue() override {}
    void EndValue() override {}

    void remapAfterClone(const engine::Node& sourceRoot, engine::Node& cloneRoot) override;

protected:
    void RunStyle(bool /*forward*/) override {}
};
