#pragma once
// Small scenes for the UI core tests: a headless engine that draws into a 540x960 surface (so the
// 1080x1920 design canvas is scaled by 0.5), helpers to build canvases and rects, and pixel reads.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/loop/Engine.h"
#include "engine/render/FontRenderer.h"
#include "engine/render/Image.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/EngineFixture.h"

namespace uitest {

using engine::Color;
using engine::Node;
using engine::Vec2;
using engine::Vec3;

class UiScene : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        auto c = EngineTest::makeConfig();
        c.drawFrames = draw_;
        c.surfaceWidth = 540;
        c.surfaceHeight = 960;
        return c;
    }

    Node& makeCanvas(const std::string& name = "Canvas", int order = 0) {
        Node& n = engine().createNode(name);
        auto& c = n.addComponent<engine::ui::Canvas>();
        c.setSortingOrder(order);
        return n;
    }
    static engine::ui::RectTransform& rect(Node& parent, const std::string& name, Vec2 size, Vec2 pos = {}) {
        Node& n = parent.createChild(name);
        auto& rt = n.addComponent<engine::ui::RectTransform>();
        rt.setSizeDelta(size);
        rt.setAnchoredPosition(pos);
        return rt;
    }

    // Draws one frame and returns it.
    engine::Image frame() {
        engine().stepFrames(1);
        engine::Image out;
        EXPECT_TRUE(engine().backend().readPixels(out));
        return out;
    }
    static const uint8_t* px(const engine::Image& img, int x, int y) { return img.pixel(x, y); }
    // Pixels in [x0, x1) x [y0, y1) whose channel `ch` exceeds `threshold`.
    static int countLit(const engine::Image& img, int x0, int y0, int x1, int y1, int ch = 0, int threshold = 127) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += img.pixel(x, y)[ch] > threshold ? 1 : 0;
        return n;
    }
    std::shared_ptr<engine::Texture> texture(const engine::Image& img) { return engine().backend().createTexture(img); }
    static engine::Image solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        engine::Image img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = img.pixel(x, y);
                p[0] = r, p[1] = g, p[2] = b, p[3] = a;
            }
        return img;
    }

    bool draw_ = true;
};

// The same scenes without drawing (raycast lists, layout).
class UiHeadless : public UiScene {
protected:
    UiHeadless() { draw_ = false; }
};

}  // namespace uitest
