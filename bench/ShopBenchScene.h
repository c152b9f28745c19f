/*
 * Generates the scene's pictures in code, uploads each through the engine's backend, then builds
 * the node tree under one canvas. The helper lambdas in buildShopScene share one ShopScene and
 * tally into it as they add nodes, images, texts and tweens, so its totals match what was built.
 * The same result carries the source pictures and their textures, letting another drawing loop use
 * identical input.
 */
#pragma once
// The scene the UI benchmarks draw: a shop screen of 300 UI nodes (a counter with 8 customers
// and a top bar above a 52-cell goods board), 52 images, 20 texts and 60 looping move tweens.

#include <cmath>
#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/render/Image.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace bench {

// A filled disc of colour (r, g, b) with a soft white ring on a transparent square.
inline engine::Image discPicture(int size, uint8_t r, uint8_t g, uint8_t b) {
    // Pixels beyond the radius are never written, so the area around the disc keeps whatever a new
    // Image holds.
    engine::Image img(size, size);
    float c = (size - 1) * 0.5f, rad = size * 0.45f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d = std::hypot(x - c, y - c);
            uint8_t* p = img.pixel(x, y);
            if (d > rad) continue;
            bool ring = d > rad * 0.85f;
            p[0] = ring ? 255 : r, p[1] = ring ? 255 : g, p[2] = ring ? 255 : b;
            // Alpha falls from 255 to 0 across the outermost pixel, smoothing the edge. For size
            // 120 the radius is 54: a distance of 53.5 gives 127, and 53 or less is opaque.
            p[3] = uint8_t(std::clamp((rad - d) * 255.f, 0.f, 255.f));
        }
    return img;
}

// Opaque vertical gradient: row 0 has 60% of the colour and the last row all of it, so a channel
// of 200 runs from 120 to 200. The divisor is at least 1, so a picture one row high doesn't divide
// by zero.
inline engine::Image gradientPicture(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    engine::Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.pixel(x, y);
            float t = float(y) / float(std::max(1, h - 1));
            p[0] = uint8_t(r * (0.6f + 0.4f * t)), p[1] = uint8_t(g * (0.6f + 0.4f * t)), p[2] = uint8_t(b * (0.6f + 0.4f * t));
            p[3] = 255;
        }
    return img;
}

struct ShopScene {
    int nodes = 0;
    int images = 0;
    int texts = 0;
    int tweens = 0;
    // The pictures in the order they were made, for a bare loop that draws the same things.
    std::vector<engine::Image> pictures;
    // Same index as pictures: 0 to 5 goods, 6 avatar, 7 coin, 8 counter, 9 board. These pointers
    // own nothing and are valid only while a shared_ptr elsewhere keeps the texture alive.
    std::vector<const engine::Texture*> textures;  // the engine's texture of each picture
};

// With withTweens false the tree is the same but nothing is animated and the tweens count stays 0.
inline ShopScene buildShopScene(engine::Engine& e, bool withTweens) {
    using engine::Vec2;
    namespace ui = engine::ui;
    ShopScene s;
    auto& backend = e.backend();
    auto texOf = [&](engine::Image pic) {
        // Upload comes before the move below, which hands the pixels over to s.pictures.
        auto t = backend.createTexture(pic);
        s.pictures.push_back(std::move(pic));
        s.textures.push_back(t.get());
        return t;
    };
    std::vector<std::shared_ptr<engine::Texture>> goods;
    const uint8_t palette[6][3] = {{230, 80, 60}, {250, 190, 40}, {80, 180, 90}, {60, 140, 230}, {170, 90, 220}, {240, 120, 180}};
    for (auto& c : palette) goods.push_back(texOf(discPicture(120, c[0], c[1], c[2])));
    auto avatar = texOf(discPicture(160, 240, 200, 160));
    auto coin = texOf(discPicture(64, 250, 200, 40));
    auto counter = texOf(gradientPicture(540, 200, 200, 150, 100));
    auto boardBg = texOf(gradientPicture(500, 550, 90, 60, 40));

    engine::Node& root = e.createNode("Canvas");
    root.addComponent<ui::Canvas>();
    // The canvas is the one node not made by rectNode, so it is counted here.
    ++s.nodes;
    auto rectNode = [&](engine::Node& parent, const char* name, Vec2 size, Vec2 pos) -> engine::Node& {
        engine::Node& n = parent.createChild(name);
        auto& rt = n.addComponent<ui::RectTransform>();
        rt.setSizeDelta(size);
        rt.setAnchoredPosition(pos);
        ++s.nodes;
        return n;
    };
    // The texture is taken by value, so one handle can serve many nodes, as avatar does for all
    // eight customers.
    auto image = [&](engine::Node& n, std::shared_ptr<engine::Texture> t) {
        n.addComponent<ui::Image>().setTexture(std::move(t));
        ++s.images;
    };
    auto text = [&](engine::Node& n, const char* str, int size) {
        auto& t = n.addComponent<ui::Text>();
        t.setText(str);
        t.setFontSize(size);
        t.setAlignment(ui::TextAnchor::MiddleCenter);
        t.setColor(engine::Color::rgba8(255, 245, 220));
        ++s.texts;
    };
    auto tween = [&](engine::Node& n, float dy) {
        if (!withTweens) return;
        // The target is relative to the current position, so a node must be placed before it is
        // tweened.
        engine::Vec3 p = n.localPosition();
        e.tweens().localMove(n, {p.x, p.y + dy, p.z}, 0.8).setLoops(-1, engine::LoopType::Yoyo);
        ++s.tweens;
    };

    // Counter with customers.
    engine::Node& top = rectNode(root, "Top", {1080, 700}, {0, 610});
    engine::Node& counterBg = rectNode(top, "Counter", {1080, 400}, {0, -100});
    image(counterBg, counter);
    static const char* bubbles[8] = {"我要苹果", "来两个", "快一点", "谢谢老板", "有橙子吗", "好便宜", "再来一份", "真新鲜"};
    for (int i = 0; i < 8; ++i) {
        // Centres run from -455 to 455 in steps of 130, the customer's width, so the row is
        // centred and has no gaps.
        engine::Node& c = rectNode(top, "Customer", {130, 220}, {-455.f + 130.f * i, 60});
        engine::Node& av = rectNode(c, "Avatar", {120, 120}, {0, -30});
        image(av, avatar);
        tween(av, 10);
        engine::Node& bubble = rectNode(c, "Bubble", {130, 60}, {0, 70});
        engine::Node& bt = rectNode(bubble, "Text", {130, 60}, {});
        text(bt, bubbles[i], 26);
    }
    engine::Node& bar = rectNode(top, "TopBar", {1080, 100}, {0, 300});
    image(rectNode(bar, "CoinIcon", {64, 64}, {-480, 0}), coin);
    text(rectNode(bar, "Coins", {240, 80}, {-320, 0}), "金币 12,345", 36);
    text(rectNode(bar, "Level", {200, 80}, {0, 0}), "第 17 关", 36);
    text(rectNode(bar, "Cash", {240, 80}, {320, 0}), "¥ 8.88", 36);

    // Board: 7 x 8 minus the last 4 = 52 cells; 41 hold a tile.
    engine::Node& board = rectNode(root, "Board", {1000, 1100}, {0, -330});
    image(board, boardBg);
    int tiles = 0;
    for (int i = 0; i < 52; ++i) {
        int col = i % 7, row = i / 7;
        engine::Node& cell = rectNode(board, "Cell", {130, 130}, {-390.f + 130.f * col, 455.f - 130.f * row});
        rectNode(cell, "Slot", {130, 130}, {});
        engine::Node& marker = rectNode(cell, "Marker", {20, 20}, {50, 50});
        rectNode(cell, "Fx", {130, 130}, {});
        // Ten of the 52 indices satisfy i % 5 == 4, leaving 42; the limit of 41 also turns away
        // the last cell, i = 51. Each cell gets exactly one tween, on its marker or its tile: 52,
        // plus 8 avatars, makes 60.
        if (i % 5 == 4 || tiles == 41) {
            tween(marker, 4);
            continue;
        }
        engine::Node& tile = rectNode(cell, "Tile", {120, 120}, {});
        // The picture follows the cell index, not the tile count, so skipped cells also use up a
        // turn in the cycle of six.
        image(tile, goods[std::size_t(i % 6)]);
        tween(tile, 6);
        ++tiles;
    }
    // Bottom labels.
    engine::Node& bottom = rectNode(root, "Bottom", {1080, 80}, {0, -920});
    static const char* labels[9] = {"连击 x3", "目标 40", "步数 12", "道具", "提示", "重排", "加时", "商店", "设置"};
    for (int i = 0; i < 9; ++i) text(rectNode(bottom, "Label", {110, 70}, {-480.f + 120.f * i, 0}), labels[i], 28);
    // Top up to the scene's node count with empty holders (layout groups, anchors).
    while (s.nodes < 300) rectNode(root, "Holder", {10, 10}, {});
    return s;
}

}  // namespace bench
