// The start-up path through the real loading and main scene skins, with the login failing at
// once on a refused loopback port.
#include "tests/game/app_startup/StartupFixture.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/core/level/GameMng.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/view/ViewRegistry.h"
#include "game/net/OfflineManager.h"

namespace {

using namespace startuptest;

TEST(LoadingTargets, FollowTheCompletedSteps) {
    // Past both ends the target is held: 9 steps give the same 100 as 6, and -1 gives the same 10
    // as 0.
    const std::pair<int, int> cases[] = {{0, 10}, {1, 30}, {2, 60}, {3, 80}, {4, 90}, {5, 95}, {6, 100}, {9, 100}, {-1, 10}};
    for (auto [steps, target] : cases) EXPECT_EQ(Scene_Loading::TargetFor(steps), target) << steps;
}

TEST_F(Startup, FreshInstallFailedLoginOfflineConsentThenMainScene) {
    start();
    ASSERT_NE(loading(), nullptr);
    // 0.3 s at 0.03 s a point is 10 points; the window of 9 to 12 leaves room for rounding and for
    // the two frames start() has already run.
    engine().step(0.3);
    // One percent per 0.03 s, whatever the target.
    EXPECT_GE(loading()->progress, 9);
    EXPECT_LE(loading()->progress, 12);
    EXPECT_TRUE(engine().screenshot("startup_loading.png"));

    runBarToFailure();
    ASSERT_NE(loading(), nullptr);
    EXPECT_EQ(loading()->progress, 95) << "the failure message waits for the bar";
    EXPECT_TRUE(loading()->loginFail->activeInHierarchy());
    EXPECT_EQ(loading()->sliderExplain->text(), "95%");
    EXPECT_FALSE(OfflineManager::Instance().isOffLine()) << "offline only once the player chooses it";
    EXPECT_TRUE(engine().screenshot("startup_login_failed.png"));
    // The bar does not go on by itself.
    engine().step(2.0);
    // Two seconds would be worth some 66 points, so an unchanged 95 shows that the bar is held and
    // not merely slow.
    EXPECT_EQ(loading()->progress, 95);

    click("Btn_Offline");
    EXPECT_TRUE(OfflineManager::Instance().isOffLine());
    // 0.6 s is far more than the 0.15 s needed from 95 to 100, so the loading scene is still there
    // because it waits for consent, not for the bar.
    for (int i = 0; i < 20; ++i) engine().step(0.03);
    ASSERT_NE(loading(), nullptr);
    EXPECT_EQ(loading()->progress, 100);
    ASSERT_NE(loading()->Vc, nullptr);
    EXPECT_TRUE(loading()->Vc->activeInHierarchy()) << "a fresh install asks for consent";
    EXPECT_EQ(engine().prefs().getInt(Scene_Loading::KEY_AGREE_VIEW), 0);
    EXPECT_TRUE(engine().screenshot("startup_consent.png"));

    // Nothing is stepped between this click and the checks below, so storing the consent, sending
    // both events and changing the scene must all fit in the click's three frames.
    click("Btn_Go");
    EXPECT_EQ(engine().prefs().getInt(Scene_Loading::KEY_AGREE_VIEW), 1);
    EXPECT_TRUE(sent("ysxy_agree"));
    EXPECT_TRUE(sent("home_show"));
    ASSERT_NE(mainScene(), nullptr);
    EXPECT_EQ(Scene_Main::instacne, mainScene());
    ASSERT_NE(mainScene()->mHomeMoney, nullptr);
    EXPECT_EQ(mainScene()->mHomeMoney->text(), "0.00元");
    EXPECT_NE(GameMng::Instance().match(), nullptr) << "the stored level is entered";
    engine().step(1.0);
    EXPECT_TRUE(engine().screenshot("startup_main.png"));

    click("Btn_WithDraw");  // offline: only the data-error tip
    EXPECT_FALSE(sent("home_withdraw_click"));
}

TEST_F(Startup, RetryLogsInAgainAndStaysAtTheMessageWhileItFails) {
    start();
    runBarToFailure();
    ASSERT_NE(loading(), nullptr);
    click("Btn_Retry");
    // The loopback refusal is immediate, so the message is back at once and nothing moved on.
    engine().step(0.03);
    EXPECT_TRUE(loading()->loginFailed());
    EXPECT_TRUE(loading()->loginFail->activeInHierarchy());
    // Five completed steps are what TargetFor maps to 95, so the failed retry has neither advanced
    // the sequence nor started it over.
    EXPECT_EQ(loading()->index, 5);
    EXPECT_FALSE(OfflineManager::Instance().isOffLine());
    // The whole log is counted, so the first login's failure is one of the two.
    int logins = 0;
    for (const auto& r : log_.records()) logins += r.line.find("login failed") != std::string::npos ? 1 : 0;
    EXPECT_EQ(logins, 2) << "the retry is a second login";
}

TEST_F(Startup, StoredConsentSkipsTheConsentView) {
    // Written before start(), so runBarToEnd can reach the main scene without a click on Btn_Go.
    ASSERT_TRUE(engine().prefs().setInt(Scene_Loading::KEY_AGREE_VIEW, 1));
    start();
    runBarToFailure();
    click("Btn_Offline");
    runBarToEnd();
    ASSERT_NE(mainScene(), nullptr);
    EXPECT_FALSE(sent("ysxy_agree"));
    ASSERT_NE(Main::Current(), nullptr);
    EXPECT_TRUE(Main::Current()->enteredGame()) << "the host's answer to the permission request";
    EXPECT_FALSE(logged("goMain arrived with no receiver"));
}

TEST_F(Startup, DebugBarFollowsTheSetting) {
    // Both values run in one test, so the second round also shows that the bar's state is taken
    // from the setting again and not kept from the first.
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        // The previous round ended in the main scene with offline chosen; clearing the singletons
        // lets this round go through loading and the failed login again.
        Singletons::resetAll();
        engine().settings().set("debug", debug);
        ASSERT_TRUE(engine().prefs().setInt(Scene_Loading::KEY_AGREE_VIEW, 1));
        start();
        runBarToFailure();
        click("Btn_Offline");
        runBarToEnd();
        ASSERT_NE(mainScene(), nullptr);
        ASSERT_NE(mainScene()->debugBar, nullptr);
        EXPECT_EQ(mainScene()->debugBar->activeInHierarchy(), debug);
    }
}

TEST_F(Startup, MainSceneButtonsAndBalanceRefresh) {
    toMain();
    Scene_Main* scene = mainScene();
    click("Btn_WithDraw");
    EXPECT_TRUE(logged("检测到数据存在异常,请退出后重新打开应用")) << "offline blocks the withdrawal";
    EXPECT_FALSE(sent("home_withdraw_click"));

    // The balance has not changed, so without this marker the check below would pass even if the
    // message did nothing.
    scene->mHomeMoney->setText("stale");
    struct Sender : IMsgSender {} sender;
    // The text is checked without a frame in between, so the refresh has to happen inside SendMsg.
    MsgDispatcher::SendMsg(&sender, Scene_Main::EVENT_REFRESH_MONEY, {});
    EXPECT_EQ(scene->mHomeMoney->text(), "0.00元");

    // Typed shop and level numbers; anything but two positive numbers is refused.
    struct Case {
        const char* shop;
        const char* level;
        int wantShop, wantLevel;
    };
    // The order matters: the three refused pairs must leave shop 1 and level 1 as they were, and
    // the accepted pair comes last because it moves the level to 3.
    const Case cases[] = {{"", "", 1, 1}, {"abc", "2", 1, 1}, {"1", "0", 1, 1}, {"1", "3", 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shop) + "/" + c.level);
        for (auto [field, value] : {std::pair{"Input_shop", c.shop}, std::pair{"Input_level", c.level}}) {
            Node* n = findIn(&scene->node(), field);
            ASSERT_NE(n, nullptr);
            n->getComponent<engine::ui::InputField>()->setText(value);
        }
        // Calls the handler directly, so the case depends on the two fields and not on the button
        // being active or on where it lies on the screen.
        scene->OnClick(*findIn(&scene->node(), "Btn_EnterLevel"));
        EXPECT_EQ(GameMng::Instance().gModel.shopId, c.wantShop);
        EXPECT_EQ(GameMng::Instance().gModel.Level, c.wantLevel);
    }
}

// A skin that lacks the scene's nodes: logged, and the scene still shows and takes its calls.
class BareMain : public Scene_Main {
public:
    // BareMain is still a Scene_Main, so mainScene() finds it although its skin is that of another
    // view.
    void OnInitSkinFront() override { mainSkinPath = "Panel/PanelTips"; }
};

TEST_F(Startup, MainSceneOnASkinWithoutItsNodes) {
    // The regular views are registered first, so that BareMain then takes the place of Scene_Main
    // under the same name.
    RegisterStartupViews();
    ViewRegistry::RegisterScene<BareMain>(SceneName::Scene_Main);
    struct Restore {
        // Being a destructor, this also runs when an ASSERT leaves the test early, so BareMain
        // does not stay registered for the tests that follow.
        ~Restore() { ViewRegistry::RegisterScene<Scene_Main>(SceneName::Scene_Main); }
    } restore;
    // The scene holds a canvas and nothing of the start-up sequence, so SwitchingScene below goes
    // to the main scene with no loading or login before it.
    engine().registerScene("Bare", [this](Node& root) {
        Node& canvas = root.createChild("Canvas");
        canvas.setLayer(5);
        canvas.addComponent<engine::ui::RectTransform>();
        canvas.addComponent<engine::ui::Canvas>();
    });
    engine().loadScene("Bare");
    engine().stepFrames(1);
    SceneMgr::Instance().SwitchingScene(SceneName::Scene_Main);
    engine().stepFrames(2);
    ASSERT_NE(mainScene(), nullptr);
    EXPECT_EQ(mainScene()->mHomeMoney, nullptr);
    EXPECT_TRUE(logged("the skin has no HomeMoney text"));
    EXPECT_TRUE(logged("the skin has no MoneyFly"));
    // mHomeMoney is null here. No check follows these calls: the test passes by getting through
    // the refresh, the fly message and two seconds of frames without a crash.
    mainScene()->RefreshMoney();
    struct Sender : IMsgSender {} sender;
    MsgDispatcher::SendMsg(&sender, Scene_Main::EVENT_FLY_MONEY, {});
    engine().step(2.0);
}

}  // namespace
