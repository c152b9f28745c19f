#include "game/core/customer/CounterScene.h"

#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/SkeletonData.h"
#include "engine/loop/Engine.h"
#include "engine/res/ComponentRegistry.h"
#include "engine/res/LoadContext.h"
#include "engine/res/Resources.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/board/BoardArt.h"
#include "game/core/customer/ControlCustomer.h"
#include "game/core/customer/Customer.h"
#include "game/framework/util/DebugUtil.h"

namespace {
using engine::Node;
using engine::Vec2;
using engine::Vec3;
namespace ui = engine::ui;

constexpr float kCanvasScale = 0.01f;  // 100 canvas units per world unit

engine::SpriteRenderer& sprite(Node& n, engine::Resources* res, const std::string& path, int order) {
    auto& r = n.addComponent<engine::SpriteRenderer>();
    r.setSortingOrder(order);
    // A null `res` or an empty path gives a renderer without a picture and without a warning, for
    // nodes that receive their picture later.
    if (res && !path.empty()) {
        if (auto s = res->loadSprite(path)) r.setSprite(*s);
        else DebugUtil::LogWarn("CounterScene", "no picture \"" + path + "\"");
    }
    return r;
}

// A world-space canvas of `size` canvas units on a node of its own.
Node& worldCanvas(Node& parent, const std::string& name, Vec2 size, int order) {
    Node& n = parent.createChild(name);
    // Children can then be laid out in canvas units: a canvas of 230 x 140 covers 2.3 x 1.4 world
    // units.
    n.setLocalScale({kCanvasScale, kCanvasScale, 1});
    auto& rt = n.addComponent<ui::RectTransform>();
    rt.setSizeDelta(size);
    auto& c = n.addComponent<ui::Canvas>();
    c.setRenderMode(ui::RenderMode::WorldSpace);
    c.setSortingOrder(order);
    return n;
}

ui::RectTransform& rect(Node& parent, const std::string& name, Vec2 size, Vec2 pos) {
    Node& n = parent.createChild(name);
    auto& rt = n.addComponent<ui::RectTransform>();
    rt.setSizeDelta(size);
    rt.setAnchoredPosition(pos);
    return rt;
}

ui::Text& label(Node& parent, const std::string& name, Vec2 size, Vec2 pos, int fontSize, engine::Color color,
                const std::string& text) {
    auto& rt = rect(parent, name, size, pos);
    auto& t = rt.node().addComponent<ui::Text>();
    t.setFontSize(fontSize);
    t.setColor(color);
    t.setAlignment(ui::TextAnchor::MiddleCenter);
    // Overflow in both directions keeps a number that outgrows its rectangle visible instead of
    // cutting it off.
    t.setHorizontalOverflow(ui::HorizontalOverflow::Overflow);
    t.setVerticalOverflow(ui::VerticalOverflow::Overflow);
    t.setFontStyle(ui::FontStyle::Bold);
    t.setRaycastTarget(false);
    t.setText(text);
    return t;
}

engine::SkeletonAnimation& figure(Node& parent, engine::Resources& res, const std::string& name) {
    Node& n = parent.createChild(name);
    auto& sk = n.addComponent<engine::SkeletonAnimation>();
    std::string path = "Spine/" + name;
    // Without skeleton data the node and its component still exist, so ControlCustomer can find
    // the figure and switch it on and off.
    if (auto data = engine::SkeletonData::load(res, path)) {
        sk.setSkeleton(std::move(data), engine::SkeletonAnimation::Space::World);
        sk.setAnimation(0, "animation01", true);
    } else {
        DebugUtil::LogWarn("CounterScene", "no skeleton \"" + path + "\"");
    }
    // Comes after setSkeleton, so that renderers present under the node by then get the owner's
    // order too.
    for (auto* r : n.getComponentsInChildren<engine::SpriteRenderer>()) r->setSortingOrder(counter::kOwnerOrder);
    return sk;
}

engine::Component* readCustomer(Node& node, const nlohmann::json& j, engine::LoadContext& ctx) {
    auto& c = node.getOrAddComponent<Customer>();
    // The type may be written as a number or as a name. A number is checked before the cast: 2 is
    // accepted, while 5 gives a warning and keeps the type the component already has.
    if (auto it = j.find("customerType"); it != j.end() && it->is_number_integer()) {
        int v = it->get<int>();
        if (v >= 0 && v <= 3) c.customerType = CustomerType(v);
        else ctx.warn("customerType", "expected 0..3, got " + std::to_string(v));
    } else {
        c.customerType = ctx.enumeration<CustomerType>(j, "customerType",
                                                       {{"Normal", CustomerType::Normal},
                                                        {"GaiLiuzi", CustomerType::GaiLiuzi},
                                                        {"TakeOut", CustomerType::TakeOut},
                                                        {"TheRich", CustomerType::TheRich}},
                                                       c.customerType);
    }
    // The component's own value is passed as the default for a template that does not set a speed.
    c.MoveSpeed = ctx.number(j, "MoveSpeed", c.MoveSpeed);
    return &c;
}
}  // namespace

void RegisterCustomerReaders(engine::Resources& resources) {
    // The test makes repeated calls harmless to the registry. MakeCustomer calls this for each new
    // customer, after buildCounter has already done so.
    if (!resources.components().contains("Customer")) resources.components().add("Customer", readCustomer);
}

Node& buildCounter(engine::Engine& engine, Node& parent) {
    engine::Resources& res = engine.resources();
    RegisterCustomerReaders(res);
    using namespace counter;

    Node& top = parent.createChild("TopGame");
    // First, so a search of the scene for the UI canvas "Canvas" meets it before the
    // world-space canvases of the signs and bubbles, which share the name.
    top.createChild("Canvas").addComponent<ui::Canvas>().setSortingOrder(1);

    Node& bg = top.createChild("BG");
    bg.setLocalPosition({0, 5.1f, 0});
    sprite(bg, &res, std::string(ControlCustomer::kSceneryRoot) + "BG_1/home_bg_1", kSceneryOrder);

    Node& owners = bg.createChild("Shopowner");
    owners.setLocalPosition({0, -0.72f, 0});
    figure(owners, res, "syy1");
    // Hidden at first so that the two owners do not overlap; Init later picks one by shop type.
    figure(owners, res, "syy").node().setActive(false);

    Node& table = bg.createChild("Table");
    table.setLocalPosition({0, -0.55f, 0});
    sprite(table, &res, std::string(ControlCustomer::kSceneryRoot) + "BGGoods_1/hoem_zhuozi", kTableOrder);

    Node& cumputer = bg.createChild("Cumputer");
    cumputer.setLocalPosition({1.7f, 0.8f, 0});
    sprite(cumputer, nullptr, "", kTableGoodsOrder);
    // Stays hidden until UpdateScence gives it a picture and the shop level calls for it. The gift
    // below works the same way.
    cumputer.setActive(false);
    Node& gift = bg.createChild("Gift");
    gift.setLocalPosition({-1.65f, 0.74f, 0});
    sprite(gift, nullptr, "", kTableGoodsOrder);
    gift.setActive(false);

    Node& steps = bg.createChild("Steps");
    steps.setLocalPosition({-3.85f, 3.6f, 0});
    sprite(steps, &res, "Texture/counter/steps_sign", kTableGoodsOrder);
    // ControlCustomer writes to "guan" and "Text" on this canvas; the other two labels keep their
    // fixed words.
    Node& stepsCanvas = worldCanvas(steps, "Canvas", {230, 140}, 1);
    const engine::Color ink = engine::Color::rgba8(92, 52, 24);
    const engine::Color cream = engine::Color::rgba8(255, 246, 226);
    label(stepsCanvas, "LevelLabel", {100, 50}, {-46, 28}, 30, cream, "关卡");
    label(stepsCanvas, "guan", {100, 50}, {50, 28}, 36, engine::Color::white(), "1").setOutline(ink, {2, -2});
    label(stepsCanvas, "StepsLabel", {100, 50}, {-46, -26}, 30, cream, "步数");
    label(stepsCanvas, "Text", {100, 56}, {50, -26}, 44, engine::Color::rgba8(255, 226, 92), "0").setOutline(ink, {2, -2});

    Node& wait = top.createChild("WaitObj");
    // Left without children on purpose: BuildPlaces adds them at the first level, and their child
    // index serves as the place number.
    wait.setLocalPosition({kFirstPlaceX, kPlaceY, 0});
    Node& move = top.createChild("MoveObj");
    move.setLocalPosition({kOffscreenX, kPlaceY, 0});
    Node& back = top.createChild("BackObj");
    // The extra 1 matches the height that Customereffect adds to a customer before moving it here.
    back.setLocalPosition({kOffscreenX, kPlaceY + 1, 0});

    // Effects draw in world-space canvases through the main camera; this camera only keeps the
    // size the level gives it.
    Node& fxCamera = top.createChild("EffectCamera");
    fxCamera.addComponent<engine::Camera>().setEnabled(false);
    top.createChild("MahjongPass").setActive(false);

    // Must be a direct child of `top`, because FindParts starts its paths at the parent of this
    // node.
    Node& customer = top.createChild("Customer");
    auto& control = customer.addComponent<ControlCustomer>();
    // Has to be set before the first Init, since BuildPlaces uses the spacing once and does not
    // move the places again.
    control.MoveDistance = kPlaceSpacing;
    return top;
}

std::unique_ptr<Node> MakePlaceholderCustomer(const std::string& name) {
    // The tree has no parent yet. The caller owns it until MakeCustomer hands it to MoveObj.
    auto root = std::make_unique<Node>(name);
    root->addComponent<Customer>();
    // CustormerBack looks for "CheckSign" and "Canvas" under the bubble by name and swaps them
    // when an order is complete, so both must stay its descendants.
    Node& bubble = root->createChild("NeedCommodity");
    bubble.setLocalPosition({0, 3.55f, 0});
    bubble.addComponent<engine::SpriteRenderer>().setSortingOrder(10);
    // The picture is optional; if none comes back, the bubble keeps an empty renderer and its
    // children still work.
    if (auto s = BoardArt::Picture("Texture/counter/bubble", "panel")) bubble.getComponent<engine::SpriteRenderer>()->setSprite(*s);
    Node& goods = bubble.createChild("Taskimg");
    goods.setLocalPosition({0, 0.35f, 0});
    goods.addComponent<engine::SpriteRenderer>().setSortingOrder(11);
    Node& check = bubble.createChild("CheckSign");
    check.setLocalPosition({0, 0.35f, 0});
    check.addComponent<engine::SpriteRenderer>().setSortingOrder(12);
    Node& canvas = worldCanvas(bubble, "Canvas", {150, 170}, 3);
    label(canvas, "CommodityNum", {60, 50}, {45, 5}, 40, engine::Color::white(), "0");
    label(canvas, "GetAngry", {150, 50}, {0, 35}, 32, engine::Color::rgba8(224, 40, 40), "");
    auto& bar = rect(canvas, "patienceSlider", {115, 14}, {0, -30});
    bar.node().addComponent<ui::Image>().setColor(engine::Color::rgba8(70, 60, 60));
    // The fill stretches to its area and the area to the bar, so changing the bar's size carries
    // through to both.
    auto& area = rect(bar.node(), "Fill Area", {0, 0}, {0, 0});
    area.stretchToParent();
    auto& fill = rect(area.node(), "Fill", {0, 0}, {0, 0});
    fill.stretchToParent();
    fill.node().addComponent<ui::Image>().setColor(engine::Color::rgba8(96, 200, 84));
    auto& slider = bar.node().addComponent<ui::Slider>();
    // The slider only displays patience, so the player cannot drag it.
    slider.setInteractable(false);
    slider.setFillRect(&fill.node());
    Node& body = root->createChild("Spine");
    body.setLocalPosition({0, 1.2f, 0});
    auto& r = body.addComponent<engine::SpriteRenderer>();
    if (auto s = BoardArt::Picture("", "disc")) r.setSprite(*s);
    // This node carries no particle effects, so playing the effects under it does nothing.
    root->createChild("qingzhu");
    return root;
}
