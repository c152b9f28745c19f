/*
 * Builds the first scene and ties the game's parts together before any of them runs.
 * buildStartScene registers views, readers and hooks first, because the Main component, added
 * last, starts the loading scene that uses them. The canvas and the start-up object are separate
 * children of the given root.
 */
#include "game/app/startup/StartupScene.h"

#include "engine/loop/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/app/Wiring.h"
#include "game/app/settings/SettingsViews.h"
#include "game/app/startup/Main.h"
#include "game/app/startup/Scene_Loading.h"
#include "game/app/startup/Scene_Main.h"
#include "game/core/home/HomeReaders.h"
#include "game/data/MainData.h"
#include "game/dialogs/daily/DailyDialogs.h"
#include "game/dialogs/lottery/LotteryManager.h"
#include "game/framework/util/SettingKeys.h"
#include "game/net/CommHttpClient.h"
#include "game/net/HttpClient.h"
#include "game/net/ShareHttp.h"
#include "game/net/WithDrawHttpClient.h"
#include "game/dialogs/result/ResultDialogs.h"
#include "game/framework/view/ViewRegistry.h"
#include "game/framework/widgets/WidgetReaders.h"

void RegisterStartupViews() {
    ViewRegistry::RegisterScene<Scene_Loading>(SceneName::Scene_Loading);
    ViewRegistry::RegisterScene<Scene_Main>(SceneName::Scene_Main);
}

// The two hooks set here are static members and are simply assigned, so a repeated call replaces
// them with equal ones.
void RegisterGameViews(engine::Engine& engine) {
    WireGame();
    RegisterStartupViews();
    RegisterResultDialogs();
    RegisterDailyDialogs();
    // The loading scene hands in done and counts its Lottery step when done is called; until then
    // only its time-out moves that step on.
    Scene_Loading::GetLotteryRequest = [](std::function<void()> done) {
        LotteryManager::Instance().GetLotteryRequest(std::move(done));
    };
    // At quit the process ends right after: the save gets a bounded wait; a pause does not block.
    Main::OnPauseOrQuit = [] {
        engine::Engine* e = engine::Engine::current();
        // quitRequested tells a quit from a pause. Without a current engine the save is started
        // and not waited for.
        if (e && e->quitRequested()) LotteryManager::Instance().SaveAndWait(e->settings().get(setting::LotteryQuitSaveWait));
        else LotteryManager::Instance().SaveLotteryRequest();
    };
    SettingsViews::Register();
    WidgetReaders::EnsureRegistered(engine.resources());
    HomeReaders::EnsureRegistered(engine.resources());
}

void buildStartScene(engine::Engine& engine, engine::Node& sceneRoot) {
    RegisterGameViews(engine);
    engine::Node& canvas = sceneRoot.createChild("Canvas");
    canvas.setLayer(5);
    canvas.addComponent<engine::ui::RectTransform>();
    canvas.addComponent<engine::ui::Canvas>();
    // The first scene's object carries the build's settings and the server clients; they wake
    // before Main starts the loading scene, so its login finds them.
    engine::Node& main = sceneRoot.createChild("Main");
    main.addComponent<MainData>();
    main.addComponent<SdkData>();
    main.addComponent<CommHttpClient>();
    main.addComponent<WithDrawHttpClient>();
    main.addComponent<HttpWithdrawal>();
    main.addComponent<ShareHttpClient>();
    main.addComponent<ShareHttp>();
    main.addComponent<Main>();
}
