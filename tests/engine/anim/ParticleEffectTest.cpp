/*
 * Runs particle effects inside a real engine and checks what they emit, when they end, where the
 * particles go and what reaches the screen. A test turns a short JSON text into effect data, hands
 * it to a ParticleEffect on a node, steps the engine and then reads the alive count, the particle
 * list or the pixels. Time passes only in those steps, so expected counts follow from the stepped
 * seconds: rate times time, plus the bursts that came due. Tests that need another seed or a
 * drawing surface build their own engine, because both are set in its config.
 */
#include "engine/anim/ParticleEffect.h"

#include "engine/loop/Engine.h"
#include "engine/render/Image.h"
#include "engine/res/LoadContext.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/res/AssetFixture.h"

namespace {

using engine::Node;
using engine::ParticleData;
using engine::ParticleEffect;

// Parses the text directly, so a test needs no asset file. Malformed JSON makes nlohmann throw,
// which fails the test.
std::shared_ptr<const ParticleData> effect(const char* json) {
    engine::LoadContext ctx(nullptr, "test effect");
    return std::make_shared<const ParticleData>(ParticleData::parse(nlohmann::json::parse(json), ctx));
}

class ParticleEffectTest : public testsupport::AssetTest {
protected:
    // Puts the effect in the fixture's running scene. Nothing is emitted until the test steps the
    // engine, so listeners added after this call still see the whole run.
    ParticleEffect& live(const char* json, const char* name = "Fx") {
        Node& n = engine().createNode(name);
        auto& fx = n.addComponent<ParticleEffect>();
        fx.setData(effect(json));
        return fx;
    }
};

TEST_F(ParticleEffectTest, SameSeedGivesTheSameParticles) {
    const char* json = R"({"rate": 40, "lifetime": [0.5, 2], "speed": [50, 150], "spread": 120,
                           "startSize": [5, 15], "emitRadius": 10, "bursts": [{"time": 0, "count": [2, 6]}]})";
    // The seed is part of the config, so each run gets a fresh engine. 45 frames are 0.75 s, past
    // the shortest lifetime of 0.5 s, so the comparison can also cover particles that have died by
    // then.
    auto run = [&](uint64_t seed) {
        engine::EngineConfig c = makeConfig();
        c.seed = seed;
        engine::Engine e(c);
        auto& fx = e.createNode("Fx").addComponent<ParticleEffect>();
        fx.setData(effect(json));
        e.stepFrames(45);
        std::vector<float> state;
        for (auto& p : fx.particles()) state.insert(state.end(), {p.position.x, p.position.y, p.lifetime, p.startSize});
        return state;
    };
    auto a = run(7), b = run(7), c = run(8);
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(ParticleEffectTest, DrawingOrNotGivesTheSameParticlesAndDraws) {
    // A run that never draws must leave the game's random stream and the particles as a drawn
    // run does: the simulator's outcomes are compared across the two.
    const char* json = R"({"rate": 30, "lifetime": [0.3, 1.5], "speed": [40, 90], "spread": 90, "gravity": [0, -200],
                           "angularVelocity": [-90, 90], "startSize": [4, 9], "emitRadius": 6, "looping": true,
                           "bursts": [{"time": 0, "count": [1, 5]}]})";
    auto run = [&](bool draw) {
        engine::EngineConfig c = makeConfig();
        c.drawFrames = draw;
        c.surfaceWidth = 64;
        c.surfaceHeight = 64;
        engine::Engine e(c);
        Node& canvas = e.createNode("Canvas");
        canvas.addComponent<engine::ui::Canvas>();
        Node& n = canvas.createChild("Fx");
        n.addComponent<engine::ui::RectTransform>();
        auto& fx = n.addComponent<ParticleEffect>();
        fx.setData(effect(json));
        e.stepFrames(50);
        std::vector<float> state;
        for (auto& p : fx.particles())
            state.insert(state.end(), {p.position.x, p.position.y, p.velocity.y, p.rotation, p.age});
        // One more draw from the game's stream shows whether both runs consumed the same amount of
        // it. Values below 2^20 fit a float exactly, and so wide a range makes a chance match
        // unlikely.
        state.push_back(float(e.random().range(0, 1 << 20)));
        return state;
    };
    auto drawn = run(true), headless = run(false);
    // Each particle adds five floats and the random draw adds one, so more than 10 means at least
    // two particles (2 * 5 + 1 = 11).
    ASSERT_GT(drawn.size(), 10u);
    EXPECT_EQ(drawn, headless);
}

TEST_F(ParticleEffectTest, OneCycleEmitsForItsDurationThenTheEffectEnds) {
    auto& fx = live(R"({"rate": 10, "duration": 1, "lifetime": 5})");
    int finished = 0;
    fx.onFinished.add([&] { ++finished; });
    EXPECT_FLOAT_EQ(fx.duration(), 1);
    engine().step(0.5);
    EXPECT_TRUE(fx.isEmitting());  // played by itself
    EXPECT_EQ(fx.aliveCount(), 5u);
    engine().step(0.5);
    EXPECT_EQ(fx.aliveCount(), 10u);
    // Emission stopped at 1 s with 10 particles. At 2 s none has reached its lifetime of 5 s, so
    // the effect still counts as playing and onFinished has to wait.
    engine().step(1.0);
    EXPECT_EQ(fx.aliveCount(), 10u);
    EXPECT_FALSE(fx.isEmitting());
    EXPECT_TRUE(fx.isPlaying());
    EXPECT_EQ(finished, 0);
    // This ends at 7 s, while the last particle, emitted at about 1 s, dies at about 6 s.
    engine().step(5.0);
    EXPECT_EQ(fx.aliveCount(), 0u);
    EXPECT_FALSE(fx.isPlaying());
    EXPECT_EQ(finished, 1);

    fx.play();  // again from the start
    engine().step(0.5);
    EXPECT_EQ(fx.aliveCount(), 5u);
}

TEST_F(ParticleEffectTest, LoopingEffectsRepeatTheirBursts) {
    auto& fx = live(R"({"duration": 0.5, "looping": true, "lifetime": 10, "bursts": [{"time": 0, "count": 2}, {"time": 0.25, "count": 1}]})");
    engine().step(1.2);  // bursts at 0, 0.25, 0.5, 0.75, 1.0
    // Three cycle starts give 2 each and two mid-cycle bursts give 1 each: 6 + 2 = 8. The next
    // burst is due at 1.25 s, and a lifetime of 10 s keeps them all alive.
    EXPECT_EQ(fx.aliveCount(), 8u);
    EXPECT_TRUE(fx.isEmitting());
}

TEST_F(ParticleEffectTest, StopEndsEmissionAndLetsParticlesFinish) {
    auto& fx = live(R"({"rate": 20, "looping": true, "lifetime": 1})");
    int finished = 0;
    fx.onFinished.add([&] { ++finished; });
    engine().step(2);
    std::size_t before = fx.aliveCount();
    // At 20 per second and a lifetime of 1 s about 20 are alive at a time; the bound leaves room
    // for rounding at the frame edges.
    ASSERT_GT(before, 15u);
    fx.stop();
    EXPECT_FALSE(fx.isEmitting());
    engine().step(0.5);
    EXPECT_LT(fx.aliveCount(), before);
    EXPECT_GT(fx.aliveCount(), 0u);
    // Now 1.1 s have passed since the stop, longer than the one-second lifetime.
    engine().step(0.6);
    EXPECT_EQ(fx.aliveCount(), 0u);
    EXPECT_EQ(finished, 1);

    fx.play();
    engine().step(0.5);
    ASSERT_GT(fx.aliveCount(), 0u);
    // Passing true removes the living particles at once instead of letting them finish. The end is
    // still reported, and the count is read after one more frame.
    fx.stop(true);
    EXPECT_EQ(fx.aliveCount(), 0u);
    EXPECT_FALSE(fx.isPlaying());
    engine().stepFrames(1);
    EXPECT_EQ(finished, 2);
}

TEST_F(ParticleEffectTest, MaxParticlesCapsWhatIsAlive) {
    auto& fx = live(R"({"lifetime": 10, "maxParticles": 6, "bursts": [{"time": 0, "count": 5}, {"time": 0.5, "count": [3, 3]}]})");
    engine().stepFrames(1);
    EXPECT_EQ(fx.aliveCount(), 5u);
    engine().step(0.6);
    // The second burst asks for 3 while 5 are alive, so only one fits under the cap of 6.
    EXPECT_EQ(fx.aliveCount(), 6u);
}

TEST_F(ParticleEffectTest, ParticlesMoveWithSpeedAndGravityAndBlendOverTheirLife) {
    auto& fx = live(R"({"lifetime": 2, "speed": 100, "direction": 0, "gravity": [0, -600],
                        "startSize": 10, "endSize": 30, "startColor": "#FF000000", "endColor": "#0000FFFF",
                        "bursts": [{"time": 0, "count": 1}]})");
    engine().stepFrames(61);  // emitted in the first frame, moved for 60 frames = 1 s
    ASSERT_EQ(fx.aliveCount(), 1u);
    const auto& p = fx.particles()[0];
    EXPECT_NEAR(p.position.x, 100, 1e-2);
    EXPECT_NEAR(p.position.y, -300, 10);  // half of g t^2, within the step's error
    // The particle is 1 s into a 2 s life, so size and colour are halfway: 10 to 30 gives 20, and
    // transparent red to opaque blue gives 0.5 in red, blue and alpha.
    EXPECT_NEAR(fx.sizeOf(p), 20, 1e-3);
    engine::Color c = fx.colorOf(p);
    EXPECT_NEAR(c.r, 0.5, 1e-3);
    EXPECT_NEAR(c.b, 0.5, 1e-3);
    EXPECT_NEAR(c.a, 0.5, 1e-3);
}

TEST_F(ParticleEffectTest, WorldSimulationLeavesParticlesWhereTheyWereEmitted) {
    Node& canvas = engine().createNode("Canvas");
    canvas.addComponent<engine::ui::Canvas>();
    const char* json = R"({"lifetime": 10, "bursts": [{"time": 0, "count": 1}], "space": "%s"})";
    // The space name fills the JSON template and also names the node, so the two effects differ in
    // nothing else. Both sit 50 units right of the canvas centre.
    auto make = [&](const char* space) -> ParticleEffect& {
        char buf[160];
        std::snprintf(buf, sizeof buf, json, space);
        Node& n = canvas.createChild(space);
        n.addComponent<engine::ui::RectTransform>().setAnchoredPosition({50, 0});
        auto& fx = n.addComponent<ParticleEffect>();
        fx.setData(effect(buf));
        return fx;
    };
    auto& local = make("local");
    auto& world = make("world");
    engine().stepFrames(1);
    ASSERT_EQ(local.aliveCount(), 1u);
    ASSERT_EQ(world.aliveCount(), 1u);
    EXPECT_NEAR(local.particles()[0].position.x, 0, 1e-4);   // node space
    EXPECT_NEAR(world.particles()[0].position.x, 50, 1e-4);  // canvas space
    // Moving the node after emission must not drag along a particle that is kept in canvas space.
    world.node().setLocalPosition({-200, 0, 0});
    engine().stepFrames(1);
    EXPECT_NEAR(world.particles()[0].position.x, 50, 1e-4);
}

TEST_F(ParticleEffectTest, EffectFilesAndPrefabMembersBothDescribeEffects) {
    write("Effects/coins.json", R"({"rate": 5, "looping": true, "duration": 2, "playOnAwake": false})");
    write("Prefabs/Fx.json", R"({"children": [
        {"name": "FromFile", "components": [{"type": "ParticleEffect", "effect": "Effects/coins"}]},
        {"name": "Inline", "components": [{"type": "ParticleEffect", "rate": 7, "duration": 3, "lifetime": "long"}]},
        {"name": "Missing", "components": [{"type": "ParticleEffect", "effect": "Effects/none"}]}
    ]})");
    auto prefab = res().loadPrefab("Prefabs/Fx");
    ASSERT_TRUE(prefab);
    auto* fromFile = prefab->root().find("FromFile")->getComponent<ParticleEffect>();
    ASSERT_TRUE(fromFile && fromFile->data());
    EXPECT_FLOAT_EQ(fromFile->duration(), 2);
    EXPECT_TRUE(fromFile->data()->looping);
    auto* inline_ = prefab->root().find("Inline")->getComponent<ParticleEffect>();
    EXPECT_FLOAT_EQ(inline_->data()->rate, 7);
    // "long" is not a number, so the lifetime falls back to a range of 1 to 1 and the member is
    // named in the log; the rest of the component still loads.
    EXPECT_EQ(inline_->data()->lifetime, (engine::Vec2{1, 1}));
    EXPECT_TRUE(log_.contains("ParticleEffect.lifetime"));
    EXPECT_TRUE(log_.contains("Effects/none"));

    // The copy goes into the live scene, because only nodes there are updated by the steps below.
    Node& copy = engine().scene().addChild(prefab->instantiate());
    auto* fx = copy.find("FromFile")->getComponent<ParticleEffect>();
    engine().step(1);
    EXPECT_FALSE(fx->isPlaying());  // playOnAwake off
    fx->play();
    engine().step(1);
    EXPECT_EQ(fx->aliveCount(), 5u);
}

TEST_F(ParticleEffectTest, ParticlesAreDrawnByTheUiRenderer) {
    // The fixture's engine is destroyed before its drawing replacement is built, so the two never
    // exist side by side.
    engine_.reset();
    engine::EngineConfig c = makeConfig();
    c.drawFrames = true;
    c.surfaceWidth = 540;
    c.surfaceHeight = 960;
    engine_ = std::make_unique<engine::Engine>(c);
    Node& canvas = engine().createNode("Canvas");
    canvas.addComponent<engine::ui::Canvas>();
    Node& n = canvas.createChild("Fx");
    n.addComponent<engine::ui::RectTransform>();
    auto& fx = n.addComponent<ParticleEffect>();
    fx.setData(effect(R"({"lifetime": 0.5, "startSize": 200, "startColor": "#FF0000", "bursts": [{"time": 0, "count": 1}]})"));
    // Draws one frame and reads it back. EXPECT is used because a failing ASSERT returns without a
    // value, which a lambda returning an image cannot do.
    auto frame = [&] {
        engine().stepFrames(1);
        engine::Image img;
        EXPECT_TRUE(engine().backend().readPixels(img));
        return img;
    };
    engine::Image shown = frame();
    ASSERT_FALSE(shown.empty());
    // The canvas is scaled by 0.5: a 200-unit square is 100 px around the centre (270, 480).
    const uint8_t* centre = shown.pixel(270, 480);
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[1], 60);
    // The square spans x from 220 to 320, so 340 lies 20 px beyond its right edge.
    const uint8_t* outside = shown.pixel(270 + 70, 480);
    EXPECT_LT(outside[0], 200);
    // Longer than the 0.5 s lifetime, so the red must be gone from the centre.
    engine().step(0.6);
    engine::Image after = frame();
    EXPECT_LT(after.pixel(270, 480)[0], 200);
}

}  // namespace
