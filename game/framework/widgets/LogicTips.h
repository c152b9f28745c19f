#pragma once
// LogicTips: floating tips, short texts on a dark bar that rise and fade out above everything
// else (LogicTips::Ins().AddTips("网络异常")).
//
// AddTips(content): a new copy of the resource "Panel/PanelTips" (asset cached) goes on the
// tips layer at (0, 350, 0), scale 1, no rotation. When the tip shown last is still there and
// has not yet risen its own bar height ("TipsSprite") above that start line, the new tip goes
// 1.2 bar heights below that tip's current position instead, so tips added in quick succession
// stack downwards and never overlap (they all rise at the same speed). The tip's move tween
// starts where the tip is placed and keeps the rise the resource gives it; then the tip's view
// shows the text (TipsView::StartTips) and the tip removes itself when its fade ends.
//
// mTipsQueue holds the texts of the tips on screen, oldest first; LastTips the tip shown last.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Node.h"
#include "game/framework/widgets/LogicBase.h"

class LogicTips : public LogicBase<LogicTips> {
public:
    static constexpr const char* ClassName = "LogicTips";
    static constexpr const char* TipsPath = "Panel/PanelTips";
    static constexpr engine::Vec3 StartPosition{0, 350, 0};
    static constexpr float StackSpacing = 1.2f;  // in bar heights
    static constexpr int TipsSortingOrder = 400;  // the Tips layer

    std::vector<std::string> mTipsQueue;
    engine::NodeRef LastTips;

    // Puts a new tip on the tips layer; it gets the tip under this node and must move it under a
    // canvas. Unset: the tip goes under the scene object "Canvas" (the tip's own canvas sorts it
    // at the Tips order, above the panels), or, without one, under a root canvas of this node's.
    std::function<void(engine::Node& tip)> placeOnLayer;

    void AddTips(const std::string& content);

    // Called by a tip's view when it goes.
    void TipEnded(engine::Node& tip, const std::string& content);

protected:
    void onDestroy() override { mTipsQueue.clear(); }

private:
    engine::Node& TipsParent();
    engine::NodeRef ownLayer_;
};
