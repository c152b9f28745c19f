#include "apps/shoplink/GameStart.h"

#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/LevelResultLine.h"
#include "game/core/level/LevelScene.h"
#include "game/dialogs/result/ResultDialogs.h"
#include "game/framework/settings/OfflineManager.h"
#include "game/services/DotManager.h"
#include "game/services/ads/AdDebugKeys.h"
#include "game/services/analytics/AttributionObjectScript.h"

namespace shoplink {

void startGame(engine::Engine& engine) {
    engine.resources();
    engine.input();
    // No game server yet: the game runs offline, as it does when the login fails.
    OfflineManager::Instance().isOffLine(true);
    installAdDebugKeys(engine);
    // Analytics: the attribution receiver lives for the whole run, then the automatic events.
    engine::Node& attribution = engine.createNode("AttributionObject");
    attribution.addComponent<AttributionObjectScript>();
    attribution.markPersistent();
    DotManager::Instance().autoTrack();
    RegisterResultDialogs();
    engine.registerScene("Game", [&engine](engine::Node& root) {
        // The dialogs open on the screen canvas.
        engine::Node& canvas = root.createChild("Canvas");
        canvas.setLayer(5);
        canvas.addComponent<engine::ui::RectTransform>();
        canvas.addComponent<engine::ui::Canvas>();
        LevelSceneParts parts = buildLevelScene(engine, root);
        if (parts.result) parts.result->autoAdvance = true;
    });
    engine.loadScene("Game");
    GameMng::Instance().EnterGame();  // the saved shop and level, or the first level
}

}  // namespace shoplink
