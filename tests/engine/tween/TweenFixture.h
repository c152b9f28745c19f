#pragma once
// Fixture for tween tests: a headless engine whose frames may be of any length (no stall cap),
// so one frame can span several tween steps, plus small recording helpers.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/scene/Component.h"
#include "engine/tween/TweenManager.h"
#include "tests/support/EngineFixture.h"

namespace tweentest {

class TweenFixture : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        auto c = EngineTest::makeConfig();
        c.maxDeltaTime = 100;
        return c;
    }
    engine::TweenManager& tweens() { return engine().tweens(); }
    // One engine frame of exactly `seconds`.
    void frame(double seconds) {
        engine().manualClock()->advance(seconds);
        engine().runFrame();
    }
    void frames(std::initializer_list<double> lengths) {
        for (double s : lengths) frame(s);
    }
    engine::Node& makeNode(const std::string& name = "N", engine::Vec3 at = {}) {
        auto& n = engine().createNode(name);
        n.setLocalPosition(at);
        return n;
    }
    // Appends `text` to the event log; tests compare the whole log.
    std::function<void()> note(std::string text) {
        return [this, text] { events.push_back(text); };
    }
    std::vector<std::string> events;
};

// Stand-ins with the accessors a canvas group and a graphic have.
class AlphaBox final : public engine::Component {
public:
    float alpha() const { return alpha_; }
    void setAlpha(float a) { alpha_ = a; }

private:
    float alpha_ = 1;
};

class ColorBox final : public engine::Component {
public:
    engine::Color color() const { return color_; }
    void setColor(engine::Color c) { color_ = c; }

private:
    engine::Color color_ = engine::Color::white();
};

}  // namespace tweentest
