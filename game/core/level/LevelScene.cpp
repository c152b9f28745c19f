/*
 * Assembles the nodes a level needs and returns pointers to the two parts a caller works with. The
 * order sides share one parent with their ModeSelection, the result text gets a world-space canvas
 * of its own, and GameMng is given the root for the board.
 */
#include "game/core/level/LevelScene.h"

#include "engine/loop/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/customer/CounterScene.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/LevelResultLine.h"
#include "game/core/level/ModeSelection.h"
#include "game/core/mahjong/MahjongScene.h"

LevelSceneParts buildLevelScene(engine::Engine& engine, engine::Node& sceneRoot) {
    namespace ui = engine::ui;
    LevelSceneParts parts;
    engine::Node& modes = sceneRoot.createChild("ModeSelection");
    // Both order sides are built before ModeSelection is added, so its lookup by child name can
    // find them.
    buildCounter(engine, modes);
    buildMahjongTable(engine, modes);
    modes.addComponent<ModeSelection>();
    parts.modes = &modes;

    // The result line floats over the shop, above the board.
    engine::Node& lineRoot = sceneRoot.createChild("ResultLine");
    lineRoot.setLocalPosition({0, 2.2f, 0});
    // At this scale the 900 by 120 canvas covers 9 by 1.2 world units.
    lineRoot.setLocalScale({0.01f, 0.01f, 1});
    lineRoot.addComponent<ui::RectTransform>().setSizeDelta({900, 120});
    auto& canvas = lineRoot.addComponent<ui::Canvas>();
    canvas.setRenderMode(ui::RenderMode::WorldSpace);
    canvas.setSortingOrder(50);
    engine::Node& textNode = lineRoot.createChild("Text");
    textNode.addComponent<ui::RectTransform>().setSizeDelta({900, 120});
    auto& text = textNode.addComponent<ui::Text>();
    text.setFontSize(64);
    text.setColor(engine::Color::rgba8(255, 236, 120));
    text.setOutline(engine::Color::rgba8(70, 30, 20), {3, -3});
    text.setAlignment(ui::TextAnchor::MiddleCenter);
    text.setHorizontalOverflow(ui::HorizontalOverflow::Overflow);
    // The text must not catch pointer events meant for what lies beneath it.
    text.setRaycastTarget(false);
    auto& result = lineRoot.addComponent<LevelResultLine>();
    result.line = &text;
    parts.result = &result;

    GameMng::Instance().gameParent = &sceneRoot;
    return parts;
}
