#include "apps/shoplink/GameStart.h"

#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "game/app/startup/StartupScene.h"
#include "game/framework/util/SettingKeys.h"
#include "game/services/analytics/AttributionObjectScript.h"
#include "game/standins/DesktopStandins.h"
#include "game/standins/ads/AdDebugKeys.h"

namespace shoplink {

void startGame(engine::Engine& engine) {
    // The desktop build's SDKs and host; a phone build installs the real ones here instead.
    InstallDesktopStandins();
    engine.resources();
    engine.input();
    installAdDebugKeys(engine);
    setting::WarnUndeclared(engine.settings());
    // Analytics: the attribution receiver lives for the whole run; Main turns on the automatic
    // events when it starts.
    engine::Node& attribution = engine.createNode("AttributionObject");
    attribution.addComponent<AttributionObjectScript>();
    attribution.markPersistent();
    // The first scene registers the dialogs and skin readers; Main in it runs the loading scene (login, consent) and then the main scene.
    engine.registerScene("Game", [&engine](engine::Node& root) { buildStartScene(engine, root); });
    engine.loadScene("Game");
}

}  // namespace shoplink
