#pragma once
// Shared scene of the widget tests: a headless engine whose 1080 x 1920 surface equals the design
// size (one canvas unit is one pixel, canvas (0, 0) the screen centre), a screen-space canvas
// named "Canvas", every single instance reset around each test, and pointer helpers that go
// through the engine's real input path.

#include <string>

#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace widgettest {

using engine::Node;
using engine::PointerButton;
using engine::Vec2;
using engine::Vec3;

class WidgetScene : public testsupport::EngineTest {
protected:
    void SetUp() override {
        Singletons::resetAll();
        EngineTest::SetUp();
        canvas_ = &engine().createNode("Canvas");
        canvas_->setLayer(5);
        canvas_->addComponent<engine::ui::RectTransform>();
        canvas_->addComponent<engine::ui::Canvas>();
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
    }

    Node& canvas() { return *canvas_; }

    // A UI node centred at `centre` of its parent (the canvas by default).
    Node& rectNode(const std::string& name, Vec2 centre, Vec2 size, Node* parent = nullptr, bool image = true) {
        Node& n = (parent ? *parent : *canvas_).createChild(name);
        n.setLayer(5);
        auto& rt = n.addComponent<engine::ui::RectTransform>();
        rt.setSizeDelta(size);
        rt.setAnchoredPosition(centre);
        if (image) n.addComponent<engine::ui::Image>();
        return n;
    }

    // Screen pixels (y down) of the centre of a node's rect, from its real screen corners.
    static Vec2 screenCentre(const Node& n) {
        Vec2 c[4];
        n.getComponent<engine::ui::RectTransform>()->screenCorners(c);
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }

    void frame(int n = 1) { engine().stepFrames(n); }
    void down(Vec2 at, PointerButton b = PointerButton::Left) {
        engine().input().simulatePointerDown(at, b);
        frame();
    }
    void move(Vec2 at) {
        engine().input().simulatePointerMove(at);
        frame();
    }
    void up(Vec2 at, PointerButton b = PointerButton::Left) {
        engine().input().simulatePointerUp(at, b);
        frame();
    }
    void click(Vec2 at, PointerButton b = PointerButton::Left) {
        down(at, b);
        up(at, b);
    }

private:
    Node* canvas_ = nullptr;
};

}  // namespace widgettest
