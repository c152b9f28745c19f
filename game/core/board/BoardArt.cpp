#include "game/core/board/BoardArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "engine/anim/ParticleEffect.h"
#include "engine/input/BoxCollider2D.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/board/FlashEffect.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/ResourceMgr.h"

namespace {

using engine::Color;
using engine::Image;
using engine::Vec2;

constexpr float kPi = 3.14159265358979f;

// ---------------------------------------------------------------- drawing

using Sdf = std::function<float(float x, float y)>;  // signed distance in pixels, < 0 inside

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// Straight-alpha "over" of one colour with coverage.
void blend(Image& img, int x, int y, Color c, float coverage) {
    float a = c.a * coverage;
    if (a <= 0) return;
    uint8_t* p = img.pixel(x, y);
    float da = p[3] / 255.f;
    // Resulting alpha: 0.5 over 0.5 gives 0.75. The colour is divided by it because pixels store
    // straight alpha, so white over half-opaque black becomes about 0.67, not 0.5.
    float oa = a + da * (1 - a);
    if (oa <= 0) return;
    auto mix = [&](int i, float s) {
        float d = p[i] / 255.f;
        float o = (s * a + d * da * (1 - a)) / oa;
        p[i] = uint8_t(std::lround(clamp01(o) * 255));
    };
    mix(0, c.r);
    mix(1, c.g);
    mix(2, c.b);
    p[3] = uint8_t(std::lround(clamp01(oa) * 255));
}

// Fills the shape; `shade` may vary the colour over the picture (0..1 from the top).
void fill(Image& img, const Sdf& sdf, Color c, const std::function<Color(Color, float)>& shade = nullptr) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Samples pixel centres: in a picture 124 wide, x runs from -61.5 to 61.5.
            float px = x + 0.5f - img.width * 0.5f;
            float py = img.height * 0.5f - (y + 0.5f);  // y up, origin at the centre
            // Gives a soft edge one pixel wide: distance -0.5 is full coverage, 0 is half and 0.5
            // is none.
            float cov = clamp01(0.5f - sdf(px, py));
            if (cov <= 0) continue;
            blend(img, x, y, shade ? shade(c, float(y) / float(img.height)) : c, cov);
        }
}

// hx and hy are half sizes including the rounded corners. The point is folded into one quadrant
// and measured against a box shrunk by r, then r is taken off again. For (10, 0) with half sizes 8
// and r 2: qx is 4, qy is -6, and the result is 4 - 2 = 2 pixels outside.
float sdBox(float x, float y, float hx, float hy, float r) {
    float qx = std::fabs(x) - hx + r, qy = std::fabs(y) - hy + r;
    float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}
float sdCircle(float x, float y, float r) { return std::sqrt(x * x + y * y) - r; }
// Regular polygon with n corners, circumradius r, one corner up.
float sdPolygon(float x, float y, int n, float r, float turn = 0) {
    float a = std::atan2(x, y) + turn;
    float sector = 2 * kPi / float(n);
    // Folds the angle into one sector centred on zero, so a single edge stands for all of them.
    // 100 pi is 50 * n whole sectors; adding it keeps the fmod argument positive without changing
    // the result.
    float local = std::fmod(a + sector * 0.5f + 100 * kPi, sector) - sector * 0.5f;
    float len = std::sqrt(x * x + y * y);
    // Distance from the centre to the middle of an edge: about 7.07 for n = 4 and r = 10.
    float apothem = r * std::cos(kPi / float(n));
    return len * std::cos(local) - apothem;
}
// The radius swings between inner and outer with the angle. Squaring t narrows the points: with 44
// and 19, t = 0.5 gives 25.25. The result is measured along the ray from the centre, not to the
// nearest edge, so edge softness is approximate.
float sdStar(float x, float y, float outer, float inner) {
    float a = std::atan2(x, y);
    float sector = 2 * kPi / 5;
    float t = std::fabs(std::fmod(a + 100 * kPi, sector) / sector * 2 - 1);  // 1 at a point, 0 between
    float r = inner + (outer - inner) * t * t;
    return std::sqrt(x * x + y * y) - r;
}
float sdHeart(float x, float y, float s) {
    float lobe = std::min(sdCircle(x - s * 0.5f, y - s * 0.25f, s * 0.55f), sdCircle(x + s * 0.5f, y - s * 0.25f, s * 0.55f));
    float point = sdPolygon(x, -(y + s * 0.15f), 3, s * 1.05f);
    // The minimum of two distances is the union of the shapes; the arrows and the plus sign are
    // joined the same way.
    return std::min(lobe, point);
}
float sdArrow(float x, float y, float half, float thick) {
    float shaft = sdBox(x, y, half - thick * 1.2f, thick * 0.5f, thick * 0.25f);
    float headR = sdPolygon(-(y), x - (half - thick * 1.1f), 3, thick * 1.5f);
    float headL = sdPolygon(y, -x - (half - thick * 1.1f), 3, thick * 1.5f);
    return std::min(shaft, std::min(headR, headL));
}

// Moves the colour the fraction t of the way to white and keeps its alpha; darker does the same
// towards black.
Color lighter(Color c, float t) { return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a}; }
Color darker(Color c, float t) { return {c.r * (1 - t), c.g * (1 - t), c.b * (1 - t), c.a}; }

// A rounded tile with a light top, a darker rim and a soft inner highlight.
void drawTile(Image& img, Color base, float radius) {
    float h = img.width * 0.5f - 2;
    // Drawn first and two pixels lower, so the body painted next leaves it showing as a rim along
    // the bottom.
    fill(img, [&](float x, float y) { return sdBox(x, y + 2, h, h, radius); }, darker(base, 0.35f));
    // The tint fades from 28% lighter at the top to none halfway down, then to 12% darker at the
    // bottom.
    fill(img, [&](float x, float y) { return sdBox(x, y, h, h - 1, radius); }, base,
         [](Color c, float t) { return t < 0.5f ? lighter(c, 0.28f * (0.5f - t) * 2) : darker(c, 0.12f * (t - 0.5f) * 2); });
    Color gloss{1, 1, 1, 0.22f};
    fill(img, [&](float x, float y) { return sdBox(x, y - h * 0.55f, h * 0.78f, h * 0.28f, radius * 0.8f); }, gloss);
}

// createTexture may give null; the sprite is still returned, without a texture. At 100 pixels per
// unit a 124-pixel tile is 1.24 world units wide.
std::shared_ptr<engine::Sprite> upload(engine::Engine& e, const Image& img, const std::string& name) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->texture = e.backend().createTexture(img);
    if (sprite->texture) sprite->texture->setName(name);
    sprite->pixelsPerUnit = 100;
    sprite->path = name;
    return sprite;
}

void drawGlyph(Image& img, int kind) {
    float s = img.width * 0.26f;
    Sdf shape;
    // Kinds below 1 count as 1 and the shapes repeat after eight, so kind 9 shares the circle of
    // kind 1. With twelve colours in KindColor, shape and colour together repeat after 24 kinds.
    switch ((std::max(kind, 1) - 1) % 8) {
    case 0: shape = [s](float x, float y) { return sdCircle(x, y, s); }; break;
    case 1: shape = [s](float x, float y) { return sdBox(x, y, s * 0.85f, s * 0.85f, s * 0.2f); }; break;
    case 2: shape = [s](float x, float y) { return sdPolygon(x, y + s * 0.2f, 3, s * 1.25f); }; break;
    case 3: shape = [s](float x, float y) { return sdPolygon(x, y, 4, s * 1.15f); }; break;
    case 4: shape = [s](float x, float y) { return sdStar(x, y, s * 1.2f, s * 0.5f); }; break;
    case 5: shape = [s](float x, float y) { return sdHeart(x, y, s * 0.8f); }; break;
    case 6:
        shape = [s](float x, float y) {
            return std::min(sdBox(x, y, s * 1.0f, s * 0.34f, s * 0.12f), sdBox(x, y, s * 0.34f, s * 1.0f, s * 0.12f));
        };
        break;
    default: shape = [s](float x, float y) { return sdPolygon(x, y, 6, s * 1.05f); }; break;
    }
    // The shadow is the same shape three pixels lower and has to be painted before the white
    // glyph.
    fill(img, [&](float x, float y) { return shape(x, y + 3); }, Color{0, 0, 0, 0.25f});
    fill(img, shape, Color::white());
}

// Picks the drawing by name. An unknown name gets a loud placeholder instead of an empty picture,
// so a misspelt name shows on screen.
Image drawStandIn(std::string_view name) {
    if (name == "disc") {  // soft glow
        Image img(160, 160);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                float dx = x + 0.5f - 80, dy = y + 0.5f - 80;
                // Falls from 1 at the centre to 0 at 80 pixels and is squared for the alpha:
                // halfway out, 255 * 0.25 rounds to 64. Pixels are written directly because fill
                // only makes edges one pixel soft.
                float t = clamp01(1 - std::sqrt(dx * dx + dy * dy) / 80);
                uint8_t* p = img.pixel(x, y);
                p[0] = p[1] = p[2] = 255;
                p[3] = uint8_t(std::lround(255 * t * t));
            }
        return img;
    }
    if (name == "glow") {  // the highlight behind a chained tile: a warm rounded halo
        Image img(160, 160);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                float px = x + 0.5f - 80, py = y + 0.5f - 80;
                float d = sdBox(px, py, 58, 58, 30);
                // Solid inside the rounded box, then fading over 20 pixels: 10 pixels out, t is
                // 0.5 and the alpha 59.
                float t = d < 0 ? 1.f : clamp01(1 - d / 20);
                uint8_t* p = img.pixel(x, y);
                p[0] = 255;
                p[1] = 236;
                p[2] = 140;
                p[3] = uint8_t(std::lround(235 * t * t));
            }
        return img;
    }
    Image img;
    if (name == "ring") {
        img = Image(150, 150);
        // Taking the absolute distance less 5 turns the disc into a stroke 10 pixels wide, from
        // radius 59 to 69, which fits the half width of 75.
        fill(img, [](float x, float y) { return std::fabs(sdCircle(x, y, 64)) - 5; }, Color::white());
    } else if (name == "dot") {
        img = Image(36, 36);
        fill(img, [](float x, float y) { return sdCircle(x, y, 15); }, Color::white());
    } else if (name == "bar") {  // the line between chained tiles, drawn upward from its origin
        int len = int(BoardArt::kLineLength * 100);
        // Twice as tall as the bar, which fills the upper half, so the bar's lower end lies at the
        // picture's centre. The factor 100 matches the pixels per unit set in upload.
        img = Image(30, len * 2);
        float half = float(len) * 0.5f;
        fill(img, [&](float x, float y) { return sdBox(x, y - half, 9, half, 9); }, Color{1, 1, 1, 0.45f});
        fill(img, [&](float x, float y) { return sdBox(x, y - half, 5.5f, half - 3, 5.5f); }, Color::white());
    } else if (name == "pixel") {
        img = Image(8, 8);
        // A constant distance far below zero gives full coverage everywhere: a plain white square.
        fill(img, [](float, float) { return -10.f; }, Color::white());
    } else if (name == "panel") {  // board background: darker than the cells it frames
        img = Image(256, 256);
        fill(img, [](float x, float y) { return sdBox(x, y, 126, 126, 44); }, Color{0.62f, 0.62f, 0.62f, 1});
        // Smaller by 6 pixels on each side than the fill before it, which leaves the darker colour
        // as a frame.
        fill(img, [](float x, float y) { return sdBox(x, y, 120, 120, 40); }, Color{0.78f, 0.78f, 0.78f, 1});
    } else if (name == "cell") {
        img = Image(128, 128);
        fill(img, [](float x, float y) { return sdBox(x, y, 62, 62, 18); }, Color{1, 1, 1, 0.9f});
    } else if (name == "spark") {
        img = Image(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                float dx = x + 0.5f - 16, dy = y + 0.5f - 16;
                float t = clamp01(1 - std::sqrt(dx * dx + dy * dy) / 16);
                uint8_t* p = img.pixel(x, y);
                p[0] = p[1] = p[2] = 255;
                // The exponent 1.5 makes the falloff gentler than the squared one of disc.
                p[3] = uint8_t(std::lround(255 * std::pow(t, 1.5f)));
            }
    } else if (name == "star") {
        img = Image(96, 96);
        fill(img, [](float x, float y) { return sdStar(x, y, 44, 19); }, Color{1, 0.85f, 0.25f, 1});
        fill(img, [](float x, float y) { return sdStar(x, y, 30, 13); }, Color{1, 0.97f, 0.7f, 1});
    } else if (name == "beam") {
        img = Image(120, 640);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                float dx = (x + 0.5f - 60) / 60, dy = (y + 0.5f - 320) / 320;
                float t = clamp01(1 - std::sqrt(dx * dx * 1.0f + dy * dy));
                // A narrow bright streak inside the oval halo: it reaches zero at 1/3.5 of the
                // half width, about 17 pixels from the middle. Adding it to red and green turns
                // the streak white while the halo stays bluish.
                float core = clamp01(1 - std::fabs(dx) * 3.5f) * clamp01(1 - std::fabs(dy) * 1.1f);
                uint8_t* p = img.pixel(x, y);
                p[0] = uint8_t(std::lround(255 * clamp01(0.75f + core)));
                p[1] = uint8_t(std::lround(255 * clamp01(0.9f + core)));
                p[2] = 255;
                p[3] = uint8_t(std::lround(255 * clamp01(t * t * 0.9f + core)));
            }
    } else if (name == "hand") {
        img = Image(96, 128);
        // An upright finger; the next fill adds the palm below it in the same colour.
        fill(img, [](float x, float y) { return sdBox(x, y - 28, 12, 36, 12); }, Color{1, 0.88f, 0.74f, 1});
        fill(img, [](float x, float y) { return sdBox(x + 2, y + 22, 34, 30, 18); }, Color{1, 0.88f, 0.74f, 1});
    } else {  // a missing picture: a checker anyone notices
        // The shade splits the height into six bands of 20 pixels and darkens every second one.
        img = Image(120, 120);
        fill(img, [](float x, float y) { return sdBox(x, y, 58, 58, 20); }, Color{0.9f, 0.1f, 0.8f, 1},
             [](Color c, float t) { return int(t * 6) % 2 ? darker(c, 0.4f) : c; });
    }
    return img;
}

// Draws the symbol over a dark tile. Types other than 5 to 8 share the default, three stacked
// arrows.
Image drawProp(int type) {
    Image img(124, 124);
    drawTile(img, Color::rgba8(58, 52, 96), 26);
    Color gold = Color::rgba8(255, 214, 92);
    Color hot = Color::rgba8(255, 120, 60);
    float t = 9;  // stroke half-thickness
    switch (type) {
    case 5:  // bomb: a black ball with a lit fuse
        fill(img, [](float x, float y) { return sdCircle(x, y + 8, 34); }, Color::rgba8(30, 30, 40));
        fill(img, [](float x, float y) { return sdCircle(x + 12, y - 4, 9); }, Color{1, 1, 1, 0.35f});
        fill(img, [](float x, float y) { return sdBox(x - 18, y - 30, 6, 10, 3); }, Color::rgba8(120, 110, 100));
        fill(img, [](float x, float y) { return sdStar(x - 24, y - 44, 14, 6); }, hot);
        fill(img, [](float x, float y) { return sdStar(x - 24, y - 44, 8, 4); }, gold);
        break;
    case 6:
        fill(img, [&](float x, float y) { return sdArrow(x, y, 46, t * 2); }, gold);
        break;
    case 7:
        // Swapped arguments turn the horizontal arrow of type 6 upright.
        fill(img, [&](float x, float y) { return sdArrow(y, x, 46, t * 2); }, gold);
        break;
    case 8:
        // Both directions joined into a cross, with thinner strokes than the single arrows.
        fill(img, [&](float x, float y) { return std::min(sdArrow(x, y, 46, t * 1.6f), sdArrow(y, x, 46, t * 1.6f)); }, gold);
        break;
    default:
        // Rows at -28, 0 and 28 pixels, the middle one in the hotter colour.
        for (int i = -1; i <= 1; ++i)
            fill(img, [&](float x, float y) { return sdArrow(x, y - float(i) * 28, 44, t * 1.2f); }, i == 0 ? hot : gold);
        break;
    }
    return img;
}

// ---------------------------------------------------------------- per-engine cache

class StandInCache final : public engine::EngineService {
public:
    explicit StandInCache(engine::Engine& e) : engine_(e) {}
    engine::Engine& engine() { return engine_; }
    std::map<std::string, std::shared_ptr<engine::Sprite>, std::less<>> sprites;
    // Prefab paths Instantiate has already logged, so repeated spawning of one missing prefab does
    // not flood the log.
    std::set<std::string, std::less<>> reported;
    // Drops the cache's hold on the sprites and their textures when the engine shuts down.
    void shutdown() override { sprites.clear(); }

private:
    engine::Engine& engine_;
};

StandInCache* cache() {
    engine::Engine* e = engine::Engine::current();
    return e ? &e->service<StandInCache>() : nullptr;
}

// Calls draw only on a miss, so a picture is drawn and uploaded once per engine and shared by its
// users. Changing a returned sprite would change it for the others holding it.
std::shared_ptr<engine::Sprite> made(const std::string& key, const std::function<Image()>& draw) {
    StandInCache* c = cache();
    if (!c) return nullptr;
    if (auto it = c->sprites.find(key); it != c->sprites.end()) return it->second;
    auto sprite = upload(c->engine(), draw(), "standin/" + key);
    c->sprites.emplace(key, sprite);
    return sprite;
}

// The engine is checked first, so ResourceMgr is not asked for anything when none is running.
std::shared_ptr<engine::Sprite> load(const std::string& path) {
    if (!engine::Engine::current()) return nullptr;
    return ResourceMgr::GetInstance().Load<engine::Sprite>(path, true);
}

// ---------------------------------------------------------------- templates

engine::SpriteRenderer& sprite(engine::Node& n, std::shared_ptr<engine::Sprite> s, int order, Color c = Color::white()) {
    auto& r = n.addComponent<engine::SpriteRenderer>();
    // A null picture is allowed: the renderer is added anyway and can be given its sprite later,
    // as makeTile does for the icon and MakeGameObj for the background.
    if (s) r.setSprite(*s);
    r.setSortingOrder(order);
    r.setColor(c);
    return r;
}

// A world-space canvas whose units are 1/100 of a world unit, as UI pixels would be.
engine::Node& worldCanvas(engine::Node& parent, const std::string& name, Vec2 size, int order) {
    engine::Node& n = parent.createChild(name);
    auto& canvas = n.addComponent<engine::ui::Canvas>();
    canvas.setRenderMode(engine::ui::RenderMode::WorldSpace);
    canvas.setSortingOrder(order);
    // getOrAdd reuses a RectTransform the node may already have from its canvas.
    n.getOrAddComponent<engine::ui::RectTransform>().setSizeDelta(size);
    // Scales the children down by 100: the 900 by 200 word canvas covers 9 by 2 world units.
    n.setLocalScale({0.01f, 0.01f, 1});
    return n;
}

engine::ui::Text& label(engine::Node& canvasNode, const std::string& textValue, int size, Color color, Color outline) {
    engine::Node& t = canvasNode.createChild("label");
    auto& rt = t.addComponent<engine::ui::RectTransform>();
    // Anchors at opposite corners with a zero size delta stretch the label over its whole canvas.
    rt.setAnchors({0, 0}, {1, 1});
    rt.setSizeDelta({0, 0});
    auto& text = t.addComponent<engine::ui::Text>();
    text.setText(textValue);
    text.setFontSize(size);
    text.setColor(color);
    text.setFontStyle(engine::ui::FontStyle::Bold);
    text.setAlignment(engine::ui::TextAnchor::MiddleCenter);
    // Overflow both ways, so text larger than the canvas is not cut: the tile number has size 34
    // on a 60 by 60 canvas.
    text.setHorizontalOverflow(engine::ui::HorizontalOverflow::Overflow);
    text.setVerticalOverflow(engine::ui::VerticalOverflow::Overflow);
    // The label takes no part in UI raycasts, so it does not catch touches meant for what lies
    // beneath.
    text.setRaycastTarget(false);
    text.setOutline(outline, {3, 3});
    return text;
}

std::shared_ptr<engine::ParticleData> sparks(Color from, Color to, int count, Vec2 speed, Vec2 size, float life) {
    auto d = std::make_shared<engine::ParticleData>();
    d->sprite = BoardArt::StandIn("spark");
    d->duration = 0.1f;
    d->bursts.push_back({0, count, count});
    // Equal to the burst's count, so the limit leaves room for the full burst.
    d->maxParticles = count;
    // Lifetimes spread between 60% and 100% of life: 0.3 to 0.5 for a life of 0.5, so the sparks
    // do not vanish together.
    d->lifetime = {life * 0.6f, life};
    d->speed = speed;
    d->direction = 90;
    d->spread = 360;
    d->gravity = {0, -400};
    d->startSize = size;
    d->hasEndSize = true;
    d->endSize = {size.x * 0.2f, size.y * 0.2f};
    d->startColor = from;
    d->hasEndColor = true;
    d->endColor = to;
    // Off, so building the node does not set the burst off.
    d->playOnAwake = false;
    return d;
}

// Puts the particles under a canvas of their own, since their sizes are given in its hundredth
// units: 16 to 26 comes out as 0.16 to 0.26 world units.
void addSparks(engine::Node& parent, Color from, Color to, int count, Vec2 speed, Vec2 size, float life) {
    engine::Node& canvas = worldCanvas(parent, "sparks", {10, 10}, 20);
    engine::Node& fxNode = canvas.createChild("particles");
    fxNode.addComponent<engine::ui::RectTransform>().setSizeDelta({10, 10});
    auto& fx = fxNode.addComponent<engine::ParticleEffect>();
    fx.setData(sparks(from, to, count, speed, size, life));
    fx.setRaycastTarget(false);
}

FlashEffect& flash(engine::Node& n, float from, float to, float duration, float hold = 0, float spin = 0) {
    auto& f = n.addComponent<FlashEffect>();
    f.startScale = from;
    f.endScale = to;
    f.duration = duration;
    f.holdAlpha = hold;
    f.spin = spin;
    return f;
}

// Builds the tree that stands in for Prefabs/gameItem, so its node names and nesting belong to the
// contract. Everything but the icon starts inactive.
std::unique_ptr<engine::Node> makeTile() {
    auto root = std::make_unique<engine::Node>("gameItem");
    root->addComponent<engine::BoxCollider2D>().setSize({1.f, 1.f});
    engine::Node& ani = root->createChild("ani");
    engine::Node& glow = ani.createChild("icon_bg");
    // Glow and icon share order 5, just below the board's dimming at 6, while the connecting bar,
    // ring and dot at 7 and 8 lie above it.
    sprite(glow, BoardArt::StandIn("glow"), 5);
    glow.setLocalScale({1.05f, 1.05f, 1});
    glow.setActive(false);
    engine::Node& icon = ani.createChild("icon");
    // The icon has no picture yet, because the kind of goods is not known here.
    sprite(icon, nullptr, 5);
    engine::Node& ring = ani.createChild("quanquan");
    sprite(ring, BoardArt::StandIn("ring"), 8, Color{1, 0.93f, 0.55f, 0.9f});
    flash(ring, 0.7f, 1.05f, 0.35f, 0.5f);
    ring.setActive(false);
    engine::Node& dot = ani.createChild("point");
    sprite(dot, BoardArt::StandIn("dot"), 8, Color::rgba8(255, 96, 64));
    dot.setLocalPosition({0.42f, 0.42f, 0});
    dot.setActive(false);
    engine::Node& number = worldCanvas(ani, "Text", {60, 60}, 30);
    number.setLocalPosition({0.36f, 0.36f, 0});
    engine::Node& bubble = number.createChild("bubble");
    sprite(bubble, BoardArt::StandIn("dot"), 9, Color::rgba8(255, 84, 72));
    (void)bubble;
    label(number, "1", 34, Color::white(), Color::rgba8(150, 30, 30));
    number.setActive(false);
    // Hangs from the root and not from ani, so scaling or moving ani leaves the connecting line
    // alone.
    engine::Node& line = root->createChild("line");
    engine::Node& bar = line.createChild("bar");
    sprite(bar, BoardArt::StandIn("bar"), 7, Color::rgba8(255, 246, 196));
    line.setActive(false);
    return root;
}

std::unique_ptr<engine::Node> makeEffect(const std::string& path) {
    // The effect is chosen by the last path segment. Without a slash, npos + 1 wraps to 0 and the
    // whole path is used.
    std::string name = path.substr(path.find_last_of('/') + 1);
    auto root = std::make_unique<engine::Node>(name);
    engine::Node& look = root->createChild("look");
    if (name == "xiaochu") {
        sprite(look, BoardArt::StandIn("ring"), 12, Color{1, 0.95f, 0.7f, 1});
        flash(look, 0.5f, 1.5f, 0.35f);
        addSparks(*root, Color{1, 0.95f, 0.6f, 1}, Color{1, 0.6f, 0.2f, 0}, 14, {180, 360}, {16, 26}, 0.5f);
    } else if (name == "movexing") {
        sprite(look, BoardArt::StandIn("star"), 14);
        flash(look, 0.45f, 0.6f, 2.0f, 0.9f, 360);
    } else if (name == "zha") {
        sprite(look, BoardArt::StandIn("disc"), 12, Color{1, 0.65f, 0.25f, 1});
        flash(look, 0.8f, 4.2f, 0.7f);
        addSparks(*root, Color{1, 0.9f, 0.4f, 1}, Color{1, 0.3f, 0.1f, 0}, 30, {300, 700}, {22, 36}, 0.8f);
    } else if (name == "jian1") {
        sprite(look, BoardArt::StandIn("beam"), 12, Color{0.8f, 0.95f, 1, 1});
        flash(look, 1.0f, 1.0f, 0.6f, 0.7f);
    } else if (name == "hua") {
        sprite(look, BoardArt::StandIn("disc"), 12, Color{1, 0.95f, 0.6f, 1});
        flash(look, 1.0f, 9.0f, 1.6f, 0.3f);
        addSparks(*root, Color{1, 0.85f, 0.3f, 1}, Color{1, 0.4f, 0.8f, 0}, 60, {400, 900}, {24, 40}, 1.6f);
    } else if (name == "great" || name == "awesome" || name == "excellent") {
        // Both maps must hold the three names tested in this branch, because at() throws for a
        // missing one.
        static const std::map<std::string, std::string> words = {{"great", "棒极了!"}, {"awesome", "太厉害了!"},
                                                                 {"excellent", "完美!"}};
        static const std::map<std::string, Color> colours = {{"great", Color::rgba8(255, 214, 64)},
                                                             {"awesome", Color::rgba8(255, 140, 60)},
                                                             {"excellent", Color::rgba8(255, 92, 150)}};
        engine::Node& canvas = worldCanvas(look, "word", {900, 200}, 40);
        label(canvas, words.at(name), 120, colours.at(name), Color::rgba8(120, 40, 20));
        flash(look, 0.3f, 1.0f, 1.2f, 0.75f);
        addSparks(*root, colours.at(name), Color{1, 1, 1, 0}, 40, {300, 800}, {20, 34}, 1.0f);
    } else {
        // An unknown name discards the root built so far; Instantiate then logs an error instead
        // of a warning.
        return nullptr;
    }
    return root;
}

std::unique_ptr<engine::Node> makeBuiltin(const std::string& path) {
    if (path == "Prefabs/gameItem") return makeTile();
    if (path == "Prefabs/grid") {
        auto n = std::make_unique<engine::Node>("grid");
        sprite(*n, BoardArt::StandIn("cell"), -9);
        return n;
    }
    if (path == "Prefabs/hand") {
        auto n = std::make_unique<engine::Node>("hand");
        sprite(*n, BoardArt::StandIn("hand"), 20);
        return n;
    }
    // rfind with position 0 tests for a prefix. The exact paths above must come first, since they
    // share it and makeEffect would return null for them.
    if (path.rfind("Prefabs/", 0) == 0) return makeEffect(path);
    return nullptr;
}

}  // namespace

engine::Color BoardArt::KindColor(int kind) {
    static const Color palette[] = {
        Color::rgba8(236, 84, 84),   Color::rgba8(250, 170, 50),  Color::rgba8(92, 186, 92),   Color::rgba8(70, 140, 230),
        Color::rgba8(160, 96, 220),  Color::rgba8(240, 110, 170), Color::rgba8(40, 180, 180),  Color::rgba8(170, 120, 80),
        Color::rgba8(120, 130, 150), Color::rgba8(200, 200, 60),  Color::rgba8(230, 120, 90),  Color::rgba8(90, 110, 200)};
    // Kinds below 1 take the first colour and kind 13 starts over with it. The 12 has to match the
    // palette's length.
    int i = (std::max(kind, 1) - 1) % 12;
    return palette[i];
}

std::shared_ptr<engine::Sprite> BoardArt::StandIn(std::string_view name) {
    // Copied into a string because it serves as the cache key and is captured by the drawing
    // function.
    std::string key(name);
    return made(key, [key] { return drawStandIn(key); });
}

std::shared_ptr<engine::Sprite> BoardArt::GoodsStandIn(int kind) {
    // Keyed by the kind itself, not by its colour: kinds 1 and 13 share a colour but differ in
    // glyph.
    return made("goods/" + std::to_string(kind), [kind] {
        Image img(124, 124);
        drawTile(img, KindColor(kind), 26);
        drawGlyph(img, kind);
        return img;
    });
}

std::shared_ptr<engine::Sprite> BoardArt::PropStandIn(int type) {
    return made("prop/" + std::to_string(type), [type] { return drawProp(type); });
}

// Null only when no engine is running; otherwise a failed load ends in the drawn tile.
std::shared_ptr<engine::Sprite> BoardArt::TilePicture(const std::string& path, int kind) {
    if (auto s = load(path)) return s;
    return GoodsStandIn(kind);
}

std::shared_ptr<engine::Sprite> BoardArt::GlowPicture(const std::string& path) {
    if (auto s = load(path)) return s;
    return StandIn("glow");
}

std::shared_ptr<engine::Sprite> BoardArt::PropPicture(const std::string& path, int type) {
    if (auto s = load(path)) return s;
    return PropStandIn(type);
}

std::shared_ptr<engine::Sprite> BoardArt::Picture(const std::string& path, std::string_view standIn) {
    if (auto s = load(path)) return s;
    // A name drawStandIn does not know still gives a sprite, the magenta placeholder.
    return StandIn(standIn);
}

std::unique_ptr<engine::Node> BoardArt::Instantiate(const std::string& path) {
    engine::Engine* e = engine::Engine::current();
    if (!e) return nullptr;
    if (e->resources().exists(path)) {
        if (auto prefab = ResourceMgr::GetInstance().Load<engine::Prefab>(path, true)) return e->resources().instantiate(*prefab);
    }
    StandInCache* c = cache();
    // insert reports true only the first time a path is added, which limits the log to one message
    // per path and engine. The node itself is built on each call.
    bool first = c && c->reported.insert(path).second;
    auto built = makeBuiltin(path);
    if (first) {
        if (built) DebugUtil::LogWarn("BoardArt", "no prefab at " + path + "; using the built-in stand-in");
        else DebugUtil::LogError("BoardArt", "no prefab at " + path + " and no stand-in for it");
    }
    if (built) built->setName(built->name() + "(Clone)");
    return built;
}

// The tree is GameObj with GameCamera and match; under match lie match_bg, box, container and
// match_black. box and container are left empty here.
std::unique_ptr<engine::Node> BoardArt::MakeGameObj(engine::Engine& engine) {
    (void)engine;
    auto root = std::make_unique<engine::Node>("GameObj");
    engine::Node& cam = root->createChild("GameCamera");
    cam.setTag("MainCamera");
    cam.setLocalPosition({0, 0, -10});
    auto& camera = cam.addComponent<engine::Camera>();
    camera.setBackgroundColor(Color::rgba8(255, 243, 222));
    engine::Node& board = root->createChild("match");
    engine::Node& bg = board.createChild("match_bg");
    auto& bgRenderer = sprite(bg, nullptr, -10);
    if (auto s = load("Texture/board/bg")) {
        bgRenderer.setSprite(*s);
    } else if (auto standIn = BoardArt::StandIn("panel")) {
        // The stand-in is framed a little wider than the 8 x 8 cells.
        bgRenderer.setSprite(*standIn);
        // The panel is 256 pixels at 100 per unit, or 2.56 units, so the scale becomes 10.72 /
        // 2.56 = 4.1875. A loaded background keeps its own size.
        float w = standIn->width() / standIn->pixelsPerUnit, h = standIn->height() / standIn->pixelsPerUnit;
        bg.setLocalScale({10.72f / w, 10.72f / h, 1});
    }
    board.createChild("box");
    board.createChild("container");
    engine::Node& black = board.createChild("match_black");
    // The dimming takes the board's own outline, so only the board darkens around a chain.
    auto& dim = sprite(black, nullptr, 6, Color{0.02f, 0.02f, 0.06f, 0.5f});
    // Copied after the background has its final sprite and scale; taken earlier, the dimming would
    // not match the board's outline.
    dim.setSprite(bgRenderer.sprite());
    black.setLocalScale(bg.localScale());
    // Hidden at first, so the board starts undimmed.
    black.setActive(false);
    return root;
}

// Logs on each call, without the once-per-path limit Instantiate applies.
void BoardArt::LogMissingPart(const engine::Node& where, std::string_view part) {
    DebugUtil::LogWarn("BoardArt", "\"" + where.path() + "\" has no part \"" + std::string(part) + "\"");
}
