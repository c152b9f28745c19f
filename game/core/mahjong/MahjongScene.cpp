/*
 * Builds the mahjong table as a tree of nodes under a given parent and hands back the root of that
 * tree. Small helpers make a sprite, a world-space canvas and a text label; buildSeat combines
 * them for one seat, and buildMahjongTable lays out the wall, the step board and the table with
 * its seats. Sorting orders form one stack from the wall at -20 to the check sign at 12, so a new
 * part needs its place among them. The node names must match those ControlMahjong looks for.
 */
#include "game/core/mahjong/MahjongScene.h"

#include <array>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/SkeletonData.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/board/BoardArt.h"
#include "game/core/mahjong/ControlMahjong.h"
#include "game/core/mahjong/MajiangTask.h"
#include "game/framework/util/DebugUtil.h"

namespace {
using engine::Node;
using engine::Vec2;
namespace ui = engine::ui;

// World units per canvas unit: a 120 x 60 canvas covers 1.2 x 0.6 world units under unscaled
// parents.
constexpr float kCanvasScale = 0.01f;
constexpr float kTableY = 4.4f;
// Seats around the table: two in front, two behind.
constexpr std::array<Vec2, 4> kSeats = {Vec2{-3.2f, -0.6f}, Vec2{3.2f, -0.6f}, Vec2{-2.2f, 2.1f}, Vec2{2.2f, 2.1f}};

// When BoardArt yields no sprite the renderer is still added, only empty, so the node stays in the
// tree and can be found by name.
engine::SpriteRenderer& picture(Node& n, const std::string& path, std::string_view standIn, int order) {
    auto& r = n.addComponent<engine::SpriteRenderer>();
    r.setSortingOrder(order);
    if (auto s = BoardArt::Picture(path, standIn)) r.setSprite(*s);
    return r;
}

Node& worldCanvas(Node& parent, const std::string& name, Vec2 size, int order) {
    Node& n = parent.createChild(name);
    n.setLocalScale({kCanvasScale, kCanvasScale, 1});
    n.addComponent<ui::RectTransform>().setSizeDelta(size);
    auto& c = n.addComponent<ui::Canvas>();
    c.setRenderMode(ui::RenderMode::WorldSpace);
    c.setSortingOrder(order);
    return n;
}

// Text is centred and may run past its box, so a longer number is not cut off, and raycasts pass
// it by.
ui::Text& label(Node& parent, const std::string& name, Vec2 size, Vec2 pos, int fontSize, engine::Color color,
                const std::string& text) {
    Node& n = parent.createChild(name);
    auto& rt = n.addComponent<ui::RectTransform>();
    rt.setSizeDelta(size);
    rt.setAnchoredPosition(pos);
    auto& t = n.addComponent<ui::Text>();
    t.setFontSize(fontSize);
    t.setColor(color);
    t.setAlignment(ui::TextAnchor::MiddleCenter);
    t.setHorizontalOverflow(ui::HorizontalOverflow::Overflow);
    t.setVerticalOverflow(ui::VerticalOverflow::Overflow);
    t.setFontStyle(ui::FontStyle::Bold);
    t.setRaycastTarget(false);
    t.setText(text);
    return t;
}

// index must be 0 to 3, since it reads kSeats unchecked. The seat is left inactive and stays
// hidden until something activates it.
void buildSeat(Node& table, int index) {
    Node& seat = table.createChild("Seat_" + std::to_string(index));
    seat.setLocalPosition({kSeats[std::size_t(index)].x, kSeats[std::size_t(index)].y, 0});
    seat.addComponent<MajiangTask>();
    picture(seat.createChild("Chair"), "Texture/mahjong/seat", "panel", -6);
    Node& img = seat.createChild("Taskimg");
    img.setLocalPosition({0, 1.3f, 0});
    img.setLocalScale({0.8f, 0.8f, 1});
    // No sprite yet, as the picture depends on the kind ordered. Order 11 keeps the goods in front
    // of their bubble at 10, although the bubble is the child.
    img.addComponent<engine::SpriteRenderer>().setSortingOrder(11);
    Node& need = img.createChild("NeedCommodity");
    picture(need, "Texture/mahjong/bubble", "panel", 10);
    Node& canvas = worldCanvas(seat, "Canvas", {120, 60}, 3);
    canvas.setLocalPosition({0.7f, 0.7f, 0});
    label(canvas, "CommodityNum", {120, 60}, {0, 0}, 48, engine::Color::white(), "0").setOutline(engine::Color::rgba8(60, 40, 30), {2, -2});
    Node& check = seat.createChild("CheckSign");
    // The same point as the seat's Canvas, so the sign appears where the number stands.
    check.setLocalPosition({0.7f, 0.7f, 0});
    picture(check, "Texture/mahjong/check", "check", 12);
    check.setActive(false);
    seat.setActive(false);
}
}  // namespace

engine::Node& buildMahjongTable(engine::Engine& engine, engine::Node& parent) {
    Node& root = parent.createChild("Majiang");
    Node& bg = root.createChild("BG");
    bg.setLocalPosition({0, 5.3f, 0});
    picture(bg.createChild("Wall"), "Texture/mahjong/wall", "panel", -20);

    Node& steps = bg.createChild("Steps");
    steps.setLocalPosition({-3.6f, 3.2f, 0});
    picture(steps, "Texture/mahjong/steps", "panel", -4);
    Node& stepsCanvas = worldCanvas(steps, "Canvas", {230, 140}, 1);
    const engine::Color cream = engine::Color::rgba8(255, 244, 214);
    label(stepsCanvas, "LevelLabel", {100, 50}, {-46, 28}, 30, cream, "关卡");
    label(stepsCanvas, "guan", {100, 50}, {50, 28}, 36, engine::Color::white(), "1");
    label(stepsCanvas, "StepsLabel", {100, 50}, {-46, -26}, 30, cream, "步数");
    label(stepsCanvas, "Text", {100, 56}, {50, -26}, 44, engine::Color::rgba8(255, 226, 92), "0");

    Node& table = root.createChild("mahjongTable");
    table.setLocalPosition({0, kTableY, 0});
    auto& sk = table.addComponent<engine::SkeletonAnimation>();
    if (auto data = engine::SkeletonData::load(engine.resources(), "Spine/mahjongTable")) {
        sk.setSkeleton(std::move(data), engine::SkeletonAnimation::Space::World);
        // The picture hangs on the skeleton's own node, so without the skeleton or that part no
        // table picture is made; the seats are built either way.
        if (Node* top = sk.part("table")) picture(*top, "Texture/mahjong/table", "panel", -5).node();
    } else {
        DebugUtil::LogWarn("MahjongScene", "no skeleton \"Spine/mahjongTable\"");
    }
    // Seats become children in index order, and that order counts: units go to the first fitting
    // seat in child order.
    for (int i = 0; i < 4; ++i) buildSeat(table, i);
    // Added once the whole tree stands, so a search for the named parts can find them whenever it
    // runs.
    root.addComponent<ControlMahjong>();
    return root;
}
