/*
 * Drives the scene manager through real switches and compares the callback journal, the manager's
 * history and the scenes it announces. A switch hides the current scene, shows the next one and
 * adds it to the history; going back drops the newest entry and reopens the one before with its
 * recorded arguments. The cache flag of the scene being left decides whether its object is kept
 * for reuse or destroyed.
 */
#include "game/framework/view/SceneMgr.h"

#include <gtest/gtest.h>

#include "game/framework/view/LayerMgr.h"
#include "tests/game/framework_view/ViewFixture.h"

using engine::Vec2;

namespace {

class SceneMgrTest : public viewtest::ViewScene {
protected:
    SceneMgr& scenes() { return SceneMgr::Instance(); }
    // Answers None while no scene is current, so tests can compare without a null check.
    SceneName currentType() { return scenes().current ? scenes().current->type() : SceneName::None; }
    // Reduces the history to scene types, oldest first; the recorded arguments are checked through
    // the reopened scene instead.
    std::vector<SceneName> history() {
        std::vector<SceneName> out;
        for (const auto& r : scenes().switchRecoders) out.push_back(r.sceneType);
        return out;
    }
};

TEST_F(SceneMgrTest, SwitchAndBackFollowTheHistory) {
    std::vector<SceneName> announced;
    scenes().OnSwitchingSceneHandler = [&announced](SceneName s) { announced.push_back(s); };

    scenes().SwitchingScene(SceneName::Scene_Loading, {1});
    ASSERT_EQ(currentType(), SceneName::Scene_Loading);
    engine::Node& loading = scenes().current->node();
    EXPECT_EQ(loading.parent(), LayerMgr::GetInstance().Layer(LayerType::Scene));
    EXPECT_EQ(scenes().current->skin()->getComponent<engine::ui::RectTransform>()->size(), (Vec2{1080, 1920}));
    // There is no OnResetArgs on a first show; that callback turns up when a cached scene is shown
    // again.
    EXPECT_EQ(viewtest::journal(), (std::vector<std::string>{"Scene_Loading:OnInitFront", "Scene_Loading:OnShowing",
                                                             "Scene_Loading:OnShowed"}));

    viewtest::journal().clear();
    scenes().SwitchingScene(SceneName::Scene_Map, {2});
    // The old scene is hidden completely before the new one starts to initialise.
    EXPECT_EQ(viewtest::journal(), (std::vector<std::string>{"Scene_Loading:OnHiding", "Scene_Loading:OnHided",
                                                             "Scene_Map:OnInitFront", "Scene_Map:OnShowing",
                                                             "Scene_Map:OnShowed"}));
    EXPECT_EQ(history(), (std::vector<SceneName>{SceneName::Scene_Loading, SceneName::Scene_Map}));
    frame();
    EXPECT_EQ(engine().findObject("Scene_Loading"), nullptr) << "a scene without cache is destroyed";
    EXPECT_FALSE(scenes().scenes.contains(SceneName::Scene_Loading));

    scenes().SwitchingToPrevScene();
    ASSERT_EQ(currentType(), SceneName::Scene_Loading);
    // The first Scene_Loading object was destroyed above, so the 1 comes from the history record
    // and not from a surviving scene.
    EXPECT_EQ(scenes().current->sceneArgs().get<int>(0), 1) << "the earlier arguments come back";
    // Going back shortens the history from two entries to one; it does not add Scene_Loading
    // again.
    EXPECT_EQ(history(), (std::vector<SceneName>{SceneName::Scene_Loading}));

    // The single entry left is the current scene itself, so there is nothing to go back to.
    scenes().SwitchingToPrevScene();
    EXPECT_TRUE(log_.contains("Tip>>>>切换至上一个场景时，没有上一个场景记录！请检查逻辑!"));
    EXPECT_EQ(currentType(), SceneName::Scene_Loading);

    scenes().SwitchingScene(SceneName::Scene_Main);
    EXPECT_EQ(history(), (std::vector<SceneName>{SceneName::Scene_Main})) << "entering the main scene clears it";
    viewtest::journal().clear();
    scenes().SwitchingScene(SceneName::Scene_Main);
    EXPECT_TRUE(log_.contains("试图切换场景至当前场景：>>>>Scene_Main"));
    EXPECT_TRUE(viewtest::journal().empty()) << "switching to the current scene changes nothing";
    EXPECT_EQ(history(), (std::vector<SceneName>{SceneName::Scene_Main}));

    // Four announcements for six calls: the step back without a record and the switch to the
    // current scene announce nothing.
    EXPECT_EQ(announced, (std::vector<SceneName>{SceneName::Scene_Loading, SceneName::Scene_Map,
                                                 SceneName::Scene_Loading, SceneName::Scene_Main}));
}

TEST_F(SceneMgrTest, ACachedSceneIsKeptAndShownAgainWithNewArguments) {
    scenes().SwitchingScene(SceneName::Scene_Loading);
    SceneBase* loading = scenes().current;
    // Has to be set before the scene is left, since that is when the manager decides between
    // keeping and destroying it.
    loading->cache = true;
    scenes().SwitchingScene(SceneName::Scene_Map);
    frame();
    EXPECT_FALSE(loading->node().activeSelf());
    viewtest::journal().clear();
    scenes().SwitchingScene(SceneName::Scene_Loading, {5});
    EXPECT_EQ(scenes().current, loading);
    EXPECT_TRUE(loading->node().activeSelf());
    EXPECT_EQ(loading->sceneArgs().get<int>(0), 5);
    // No OnInitFront this time, as the object is reused. The new arguments arrive between
    // OnShowing and OnShowed.
    EXPECT_EQ(viewtest::journal(), (std::vector<std::string>{"Scene_Map:OnHiding", "Scene_Map:OnHided",
                                                             "Scene_Loading:OnShowing", "Scene_Loading:OnResetArgs",
                                                             "Scene_Loading:OnShowed"}));

    // Destroy empties the scene table as well, including Scene_Loading, which the cache flag had
    // kept until now.
    scenes().Destroy();
    EXPECT_TRUE(scenes().switchRecoders.empty());
    EXPECT_TRUE(scenes().scenes.empty());
    EXPECT_FALSE(scenes().OnSwitchingSceneHandler);
}

TEST_F(SceneMgrTest, ASceneWithoutAClassIsLoggedAndLeavesNoneCurrent) {
    // The registry outlives the test; SetUp registers Scene_Map again for the next one, so nothing
    // is restored here.
    ViewRegistry::UnregisterScene(SceneName::Scene_Map);
    scenes().SwitchingScene(SceneName::Scene_Map);
    EXPECT_TRUE(log_.contains("Scene_Map"));
    EXPECT_EQ(scenes().current, nullptr);
    // A failed switch must not block the manager: from no current scene the next switch works as
    // usual.
    scenes().SwitchingScene(SceneName::Scene_Loading);
    EXPECT_EQ(currentType(), SceneName::Scene_Loading);
}

}  // namespace
