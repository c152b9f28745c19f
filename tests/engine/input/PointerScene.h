#pragma once
// Test scene for pointer tests: a screen-space canvas on the headless surface, where the design
// size equals the output (1080 x 1920), so one canvas unit is one pixel and canvas (0, 0) is the
// screen centre.

#include <string>

#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/EngineFixture.h"

namespace pointertest {

using engine::Node;
using engine::PointerButton;
using engine::Vec2;

// Screen pixels (y down) of a canvas point (y up, origin at the centre).
inline Vec2 screenAt(Vec2 canvas) { return {540 + canvas.x, 960 - canvas.y}; }

class PointerScene : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        canvas_ = &engine().createNode("Canvas");
        canvas_->setLayer(5);
        canvas_->addComponent<engine::ui::Canvas>();
    }

    engine::Input& input() { return engine().input(); }
    engine::EventSystem& events() { return engine().input().eventSystem(); }
    Node& canvas() { return *canvas_; }

    // A node with a rect centred at `centre` (parent's canvas units) and an optional image.
    Node& rectNode(const std::string& name, Vec2 centre, Vec2 size, Node* parent = nullptr, bool image = true) {
        Node& n = (parent ? *parent : *canvas_).createChild(name);
        n.setLayer(5);
        auto& rt = n.addComponent<engine::ui::RectTransform>();
        rt.setSizeDelta(size);
        rt.setAnchoredPosition(centre);
        if (image) n.addComponent<engine::ui::Image>();
        return n;
    }

    void frame(int n = 1) { engine().stepFrames(n); }
    void down(Vec2 screen, PointerButton b = PointerButton::Left) {
        input().simulatePointerDown(screen, b);
        frame();
    }
    void move(Vec2 screen) {
        input().simulatePointerMove(screen);
        frame();
    }
    void up(Vec2 screen, PointerButton b = PointerButton::Left) {
        input().simulatePointerUp(screen, b);
        frame();
    }
    void click(Vec2 screen, PointerButton b = PointerButton::Left) {
        down(screen, b);
        up(screen, b);
    }

private:
    Node* canvas_ = nullptr;
};

}  // namespace pointertest
