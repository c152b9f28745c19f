/*
 * Tests that LayerMgr builds its layer nodes under the canvas and sorts whatever is put into them.
 * SetLayer() moves a node under a layer and adds the layer's order to the canvases below that
 * node, so the result depends on the order each canvas had before. The last test takes the canvas
 * away first and expects a log line and an unmoved node.
 */
#include "game/framework/view/LayerMgr.h"

#include <gtest/gtest.h>

#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "tests/game/framework_view/ViewFixture.h"

using engine::Vec2;

namespace {

class LayerMgrTest : public viewtest::ViewScene {};

TEST_F(LayerMgrTest, FourSortedLayersUnderTheCanvas) {
    LayerMgr::GetInstance().LayerInit();
    // An ASSERT, because the loop below takes the children by index. It also fixes their sequence,
    // from the lowest order to the highest.
    ASSERT_EQ(canvas().childCount(), 4u);
    const std::pair<const char*, int> expected[] = {{"Scene", 50}, {"Panel", 200}, {"Tips", 400}, {"Notice", 1000}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].first);
        engine::Node* layer = canvas().child(i);
        EXPECT_EQ(layer->name(), expected[i].first);
        auto* c = layer->getComponent<engine::ui::Canvas>();
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->overrideSorting());
        EXPECT_EQ(c->sortingOrder(), expected[i].second);
        EXPECT_EQ(layer->getComponent<engine::ui::RectTransform>()->size(), (Vec2{1080, 1920}));
    }
    EXPECT_NE(engine().findObject("_LayerMgr"), nullptr);
    LayerMgr::GetInstance().LayerInit();
    EXPECT_EQ(canvas().childCount(), 4u) << "made once";
}

TEST_F(LayerMgrTest, SetLayerAddsTheLayersOrderEachTime) {
    engine::Node& tip = engine().createNode("tip");
    auto& own = tip.addComponent<engine::ui::Canvas>();
    own.setOverrideSorting(true);
    own.setSortingOrder(3);
    auto& sprite = tip.addComponent<engine::SpriteRenderer>();
    engine::Node& hidden = tip.createChild("hidden");
    hidden.setActive(false);
    auto& inner = hidden.addComponent<engine::ui::Canvas>();

    LayerMgr& layers = LayerMgr::GetInstance();
    // The canvas had 3 and Tips adds 400, so it ends at 403. The sprite was given no order of its
    // own and ends at the same 403 as the canvas beside it. The second call below starts from 403
    // and gives 803.
    layers.SetLayer(tip, LayerType::Tips);
    EXPECT_EQ(tip.parent(), layers.Layer(LayerType::Tips));
    EXPECT_EQ(own.sortingOrder(), 403);
    EXPECT_EQ(sprite.sortingOrder(), 403);
    EXPECT_EQ(inner.sortingOrder(), 400) << "inactive canvases too";
    layers.SetLayer(tip, LayerType::Tips);
    EXPECT_EQ(own.sortingOrder(), 803) << "a second call adds again";
    EXPECT_EQ(inner.sortingOrder(), 800);
}

TEST_F(LayerMgrTest, WithoutACanvasItSaysSoAndLeavesTheNodeWhereItIs) {
    canvas().destroy();
    // The frame lets the destruction take effect before SetLayer() looks for a canvas.
    frame();
    engine::Node& n = engine().createNode("loose");
    LayerMgr::GetInstance().SetLayer(n, LayerType::Panel);
    EXPECT_TRUE(log_.contains("Tip>>>>场景中不存在Canvas ,请创建！"));
    EXPECT_EQ(n.parent(), &engine().scene());
}

}  // namespace
