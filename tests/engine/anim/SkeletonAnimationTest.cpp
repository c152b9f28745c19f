/*
 * Checks that a skeleton loaded from JSON builds its part nodes, poses them from keyframes, and
 * moves between animations in the right order. The fixture writes the images and the hero skeleton
 * to disk; tests load it, give it to a SkeletonAnimation and start entries on track 0. Time then
 * comes from one of two places: engine steps, for skeletons in the live scene, or advance(), which
 * sets an exact time without running a frame. Poses are read back from the part nodes themselves,
 * through their transforms and image components.
 */
#include "engine/anim/SkeletonAnimation.h"

#include <cmath>

#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/res/AssetFixture.h"

namespace {

using engine::Node;
using engine::SkeletonAnimation;
using engine::SkeletonData;

// body (with arm under it) and a face whose sprite is swapped, then hidden.
constexpr const char* kHero = R"({
  "parts": [
    {"name": "body", "sprite": "Texture/hero/body"},
    {"name": "arm", "parent": "body", "sprite": "Texture/hero/arm", "position": [10, 20], "color": "#FFFFFF"},
    {"name": "face", "sprite": "Texture/hero/face0", "size": [30, 40]}
  ],
  "animations": {
    "wave": {"duration": 1, "timelines": [
      {"part": "arm", "property": "rotation", "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 90}, {"time": 1, "value": 0}]},
      {"part": "arm", "property": "position", "interpolation": "stepped",
       "keys": [{"time": 0, "value": [10, 20]}, {"time": 0.5, "value": [10, 30]}]},
      {"part": "body", "property": "scale", "keys": [{"time": 0.75, "value": [2, 3]}, {"time": 0.25, "value": 1}]},
      {"part": "body", "property": "color", "keys": [{"time": 0, "value": "#FFFFFFFF"}, {"time": 1, "value": "#00000000"}]},
      {"part": "face", "property": "sprite",
       "keys": [{"time": 0, "value": "Texture/hero/face0"}, {"time": 0.5, "value": "Texture/hero/face1"}, {"time": 0.8, "value": ""}]}
    ]},
    "jump": {"duration": 0.5, "timelines": [
      {"part": "body", "property": "position", "keys": [{"time": 0, "value": [0, 0]}, {"time": 0.5, "value": [0, 100]}]}
    ]}
  }
})";

// The expected values in the tests below are worked out from kHero and from the image sizes
// written here, so a change to either means recomputing them.
class SkeletonAnimationTest : public testsupport::AssetTest {
protected:
    // The base set-up runs first, before anything is written. The arm's 10 by 30 pixels matter,
    // because a part without a "size" takes its size from the image; the face sets its own size
    // and ignores its 8 by 8 pixels.
    void SetUp() override {
        AssetTest::SetUp();
        writePng("Texture/hero/body.png", 40, 60);
        writePng("Texture/hero/arm.png", 10, 30);
        writePng("Texture/hero/face0.png", 8, 8);
        writePng("Texture/hero/face1.png", 8, 8);
        write("Spine/hero.json", kHero);
    }
    std::shared_ptr<const SkeletonData> hero() {
        auto d = SkeletonData::load(res(), "Spine/hero");
        EXPECT_TRUE(d);
        return d;
    }
    // A UI skeleton in the live scene (it gets updates).
    SkeletonAnimation& liveUi() {
        // The RectTransform is in place before the skeleton is set, as it decides that parts are
        // built as UI images. Without one the same data yields SpriteRenderers.
        Node& n = engine().createNode("Hero");
        n.addComponent<engine::ui::RectTransform>();
        auto& sk = n.addComponent<SkeletonAnimation>();
        sk.setSkeleton(hero());
        return sk;
    }
    // Gives the turn in degrees about z, relative to the parent part. The part must exist, since
    // the pointer is used unchecked.
    static float rotation(SkeletonAnimation& sk, const char* part) { return sk.part(part)->localEulerAngles().z; }
};

// These roots are never added to a scene and no time passes, so the parts have to be built by
// setSkeleton itself.
TEST_F(SkeletonAnimationTest, PartsFollowTheSetUpPoseInUiAndWorldSpace) {
    Node uiRoot("HeroUi");
    uiRoot.addComponent<engine::ui::RectTransform>();
    auto& ui = uiRoot.addComponent<SkeletonAnimation>();
    ui.setSkeleton(hero());
    ASSERT_TRUE(ui.uiSpace());
    Node* arm = uiRoot.find("body/arm");
    ASSERT_TRUE(arm);
    EXPECT_EQ(ui.part("arm"), arm);
    EXPECT_EQ(arm->localPosition(), (engine::Vec3{10, 20, 0}));
    auto* armImage = arm->getComponent<engine::ui::Image>();
    ASSERT_TRUE(armImage);
    EXPECT_EQ(armImage->sprite().path, "Texture/hero/arm");
    // Part images must not catch pointer input meant for what lies around or behind the character.
    EXPECT_FALSE(armImage->raycastTarget());
    // The arm takes its size from the 10 by 30 image, while the face uses the 30 by 40 given in
    // the data.
    EXPECT_EQ(arm->getComponent<engine::ui::RectTransform>()->sizeDelta(), (engine::Vec2{10, 30}));
    EXPECT_EQ(uiRoot.find("face")->getComponent<engine::ui::RectTransform>()->sizeDelta(), (engine::Vec2{30, 40}));

    Node worldRoot("HeroWorld");
    auto& world = worldRoot.addComponent<SkeletonAnimation>();
    world.setSkeleton(hero());
    EXPECT_FALSE(world.uiSpace());
    auto* sr = worldRoot.find("body/arm")->getComponent<engine::SpriteRenderer>();
    ASSERT_TRUE(sr);
    EXPECT_EQ(sr->sprite().path, "Texture/hero/arm");
    EXPECT_EQ(worldRoot.find("body/arm")->getComponent<engine::ui::Image>(), nullptr);
}

TEST_F(SkeletonAnimationTest, KeyframesAreInterpolatedAtKnownTimes) {
    // Each row follows from the "wave" keys. At 0.9 the arm is four fifths of the way back from 90
    // to 0, giving 18, alpha has fallen to 0.1, and the face has passed its empty key at 0.8. The
    // scale keys are listed latest first in the JSON, so the values at 0.5, halfway between 1 and
    // (2, 3), also show that they are put in time order.
    struct Case {
        float t;
        bool loop;
        float armRotation, armY, bodyScaleX, bodyScaleY, bodyAlpha;
        const char* face;  // "" when hidden
    } cases[] = {
        {0.0f, false, 0, 20, 1, 1, 1, "Texture/hero/face0"},
        {0.25f, false, 45, 20, 1, 1, 0.75f, "Texture/hero/face0"},    // scale before its first key holds it
        {0.5f, false, 90, 30, 1.5f, 2, 0.5f, "Texture/hero/face1"},  // stepped position jumps at its key
        {0.75f, false, 45, 30, 2, 3, 0.25f, "Texture/hero/face1"},
        {0.9f, false, 18, 30, 2, 3, 0.1f, ""},
        {1.5f, false, 0, 30, 2, 3, 0, ""},                           // ended: holds the last frame
        {1.25f, true, 45, 20, 1, 1, 0.75f, "Texture/hero/face0"},     // looping: as at 0.25
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.t << (c.loop ? " looping" : ""));
        // A new root for each row keeps one pose from leaking into the next.
        Node root("Hero");
        root.addComponent<engine::ui::RectTransform>();
        auto& sk = root.addComponent<SkeletonAnimation>();
        sk.setSkeleton(hero());
        ASSERT_TRUE(sk.setAnimation(0, "wave", c.loop));
        // The root is outside any scene, so time is moved by hand, which also hits the key times
        // without frame rounding.
        sk.advance(c.t);
        EXPECT_NEAR(rotation(sk, "arm"), c.armRotation, 1e-3);
        EXPECT_NEAR(sk.part("arm")->localPosition().y, c.armY, 1e-4);
        EXPECT_NEAR(sk.part("body")->localScale().x, c.bodyScaleX, 1e-4);
        EXPECT_NEAR(sk.part("body")->localScale().y, c.bodyScaleY, 1e-4);
        EXPECT_NEAR(sk.part("body")->getComponent<engine::ui::Image>()->color().a, c.bodyAlpha, 1e-4);
        auto* face = sk.part("face")->getComponent<engine::ui::Image>();
        // An empty sprite key hides the part by disabling its image, so the path is compared only
        // while the face is shown.
        EXPECT_EQ(face->enabled(), *c.face != '\0');
        if (*c.face) {
            EXPECT_EQ(face->sprite().path, c.face);
        }
    }
}

TEST_F(SkeletonAnimationTest, CompletionFiresAtTheEndAndAtEveryLoopEnd) {
    auto& sk = liveUi();
    std::vector<std::string> completed;
    sk.onComplete.add([&](engine::SkeletonTrackEntry& e) { completed.push_back(e.animation()); });

    // The component's event reports completions of whatever plays, while the entry's own event
    // covers this one playback. Both are counted to show that each fires once.
    auto jump = sk.setAnimation(0, "jump", false);
    int entryCalls = 0;
    jump->onComplete.add([&](engine::SkeletonTrackEntry&) { ++entryCalls; });
    engine().step(0.4);
    EXPECT_TRUE(completed.empty());
    engine().step(0.2);
    EXPECT_EQ(completed, std::vector<std::string>{"jump"});
    engine().step(1.0);
    EXPECT_EQ(completed.size(), 1u);  // once, and the last frame is held
    EXPECT_EQ(entryCalls, 1);
    EXPECT_NEAR(sk.part("body")->localPosition().y, 100, 1e-3);
    EXPECT_EQ(sk.currentAnimation(), "jump");

    completed.clear();
    sk.setAnimation(0, "jump", true);
    EXPECT_TRUE(sk.loop());
    // Stopping at 1.6 rather than 1.5 keeps the third loop end clear of rounding. The completion
    // count belongs to the new entry, so it starts from zero.
    engine().step(1.6);
    EXPECT_EQ(completed.size(), 3u);  // 0.5, 1.0, 1.5
    EXPECT_EQ(sk.current()->completions(), 3);
}

TEST_F(SkeletonAnimationTest, TimeScalesMultiply) {
    auto& sk = liveUi();
    sk.setTimeScale(2);
    auto e = sk.setAnimation(0, "wave", true);
    // Track time moves by step * component scale * entry scale: 0.125 * 2 = 0.25 here, then 0.25 *
    // 2 * 0.5 = 0.25 more, then nothing once the component scale is 0. A new scale affects only
    // later steps.
    engine().step(0.125);
    EXPECT_NEAR(e->trackTime(), 0.25, 1e-4);
    EXPECT_NEAR(rotation(sk, "arm"), 45, 1e-2);
    e->setTimeScale(0.5f);
    engine().step(0.25);
    EXPECT_NEAR(e->trackTime(), 0.5, 1e-4);
    sk.setTimeScale(0);
    engine().step(1);
    EXPECT_NEAR(e->trackTime(), 0.5, 1e-4);
}

TEST_F(SkeletonAnimationTest, SetupPoseUndoesTheAnimation) {
    auto& sk = liveUi();
    sk.setAnimation(0, "wave", false);
    // At 0.9 the arm is turned and moved, the body is scaled and faded and the face is hidden, so
    // each value checked below has something to undo.
    engine().step(0.9);
    ASSERT_GT(rotation(sk, "arm"), 1);
    ASSERT_FALSE(sk.part("face")->getComponent<engine::ui::Image>()->enabled());
    // Clearing the track removes what plays, and the second call puts the parts back; the test
    // relies on both.
    sk.clearTracks();
    sk.setToSetupPose();
    EXPECT_EQ(sk.currentAnimation(), "");
    EXPECT_EQ(rotation(sk, "arm"), 0);
    EXPECT_EQ(sk.part("arm")->localPosition(), (engine::Vec3{10, 20, 0}));
    EXPECT_EQ(sk.part("body")->localScale(), (engine::Vec3{1, 1, 1}));
    EXPECT_EQ(sk.part("body")->getComponent<engine::ui::Image>()->color(), engine::Color::white());
    auto* face = sk.part("face")->getComponent<engine::ui::Image>();
    EXPECT_TRUE(face->enabled());
    EXPECT_EQ(face->sprite().path, "Texture/hero/face0");
    engine().step(0.5);  // nothing plays: the pose stays
    EXPECT_EQ(rotation(sk, "arm"), 0);
}

TEST_F(SkeletonAnimationTest, PartsTheNextAnimationDoesNotKeyGoBackToTheSetUpPose) {
    // "jump" keys only the body's position: the arm and face the wave left turned and hidden
    // return to their set-up pose when it starts, stay there while it plays, and move again
    // once an animation keys them.
    auto& sk = liveUi();
    sk.setAnimation(0, "wave", true);
    engine().step(0.9);
    ASSERT_GT(rotation(sk, "arm"), 1);
    auto* face = sk.part("face")->getComponent<engine::ui::Image>();
    ASSERT_FALSE(face->enabled());
    // The first round leaves "wave" at 0.9 with the face hidden, the second at 0.25 with the arm
    // at 45, so the reset is tried from two different poses.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        sk.setAnimation(0, "jump", true);
        // The first pass checks before any step, so the reset has to happen inside setAnimation
        // and not at the next update. The later passes show that it lasts while "jump" plays.
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(rotation(sk, "arm"), 0);
            EXPECT_EQ(sk.part("arm")->localPosition(), (engine::Vec3{10, 20, 0}));
            EXPECT_TRUE(face->enabled());
            EXPECT_EQ(face->sprite().path, "Texture/hero/face0");
            engine().step(0.1);
        }
        EXPECT_GT(sk.part("body")->localPosition().y, 0);
        sk.setAnimation(0, "wave", true);
        engine().step(0.25);
        EXPECT_NEAR(rotation(sk, "arm"), 45, 1e-3);
    }
}

TEST_F(SkeletonAnimationTest, UnknownAnimationWarnsAndChangesNothing) {
    auto& sk = liveUi();
    auto wave = sk.setAnimation(0, "wave", true);
    engine().step(0.25);
    // Both calls return null and leave the running entry alone. The log names the animation, the
    // skeleton and the node, so that the wrong name can be traced.
    EXPECT_EQ(sk.setAnimation(0, "dance", false), nullptr);
    EXPECT_EQ(sk.addAnimation(0, "dance", false), nullptr);
    EXPECT_EQ(sk.current(), wave);
    EXPECT_TRUE(log_.contains("no animation \"dance\""));
    EXPECT_TRUE(log_.contains("Spine/hero"));
    EXPECT_TRUE(log_.contains("\"Hero\""));
}

TEST_F(SkeletonAnimationTest, QueuedAnimationTakesOverAtTheEnd) {
    auto& sk = liveUi();
    sk.setAnimation(0, "jump", false);
    auto wave = sk.addAnimation(0, "wave", true);
    EXPECT_EQ(sk.currentAnimation(), "jump");
    // "jump" lasts 0.5 s, so 0.2 s is left for "wave", where the arm has covered 0.4 of the way to
    // 90, which is 36.
    sk.advance(0.7f);
    EXPECT_EQ(sk.current(), wave);
    EXPECT_NEAR(wave->trackTime(), 0.2, 1e-5);  // the time past the end carries over
    EXPECT_NEAR(rotation(sk, "arm"), 36, 1e-3);

    // Behind a looping entry: at its loop end, or `delay` seconds into it.
    auto jump = sk.addAnimation(0, "jump", false);
    // "wave" goes from 0.2 to 0.7 and has not reached its loop end. The next 0.4 s passes 1.0 by
    // 0.1, which becomes the start time of "jump".
    sk.advance(0.5f);
    EXPECT_EQ(sk.current(), wave);
    sk.advance(0.4f);
    EXPECT_EQ(sk.current(), jump);
    EXPECT_NEAR(jump->trackTime(), 0.1, 1e-5);

    sk.setAnimation(0, "wave", true);
    // With a delay the looping entry is left 0.3 s in, without waiting for its loop end, so 0.05
    // of the 0.35 s remains.
    auto late = sk.addAnimation(0, "jump", false, 0.3f);
    sk.advance(0.35f);
    EXPECT_EQ(sk.current(), late);
    EXPECT_NEAR(late->trackTime(), 0.05, 1e-5);

    // Behind an entry that already ended: at once.
    sk.advance(1);
    auto again = sk.addAnimation(0, "wave", false);
    EXPECT_EQ(sk.current(), again);
}

TEST_F(SkeletonAnimationTest, ListenersMayChangeTheAnimationWhenOneCompletes) {
    auto& sk = liveUi();
    // The listener replaces the entry while its completion is being reported. The name check keeps
    // the loop ends of "wave" from restarting it.
    sk.onComplete.add([&](engine::SkeletonTrackEntry& e) {
        if (e.animation() == "jump") sk.setAnimation(0, "wave", true);
    });
    sk.setAnimation(0, "jump", false);
    engine().step(0.6);
    EXPECT_EQ(sk.currentAnimation(), "wave");
    EXPECT_TRUE(sk.loop());
    engine().step(0.1);
    EXPECT_GT(rotation(sk, "arm"), 0);
}

TEST_F(SkeletonAnimationTest, PrefabInstancesAnimateTheirOwnParts) {
    write("Prefabs/Hero.json", R"({"components": [
        {"type": "RectTransform"},
        {"type": "SkeletonAnimation", "skeleton": "Spine/hero", "animation": "wave", "loop": true}
    ]})");
    auto prefab = res().loadPrefab("Prefabs/Hero");
    ASSERT_TRUE(prefab);
    EXPECT_EQ(prefab->warningCount(), 0);
    Node& copy = engine().scene().addChild(prefab->instantiate());
    auto* sk = copy.getComponent<SkeletonAnimation>();
    ASSERT_TRUE(sk);
    // The instance must look up parts among its own children; a pointer into the template would
    // animate the prefab for all its copies.
    EXPECT_EQ(sk->part("arm"), copy.find("body/arm"));
    EXPECT_EQ(sk->currentAnimation(), "wave");
    engine().step(0.25);
    // The arm turns 180 degrees per second here, or 3 degrees in a frame of 1/60 s, so this
    // tolerance still catches an update that is one frame off.
    EXPECT_NEAR(rotation(*sk, "arm"), 45, 0.5);
    EXPECT_EQ(prefab->root().find("body/arm")->localEulerAngles().z, 0);  // the template stays still
}

TEST_F(SkeletonAnimationTest, BadSkeletonDataIsLoggedAndSkipped) {
    write("Spine/bad.json", R"({
      "parts": [{"name": "a", "sprite": "Texture/none", "parent": "ghost"}, 7],
      "animations": {"x": {"timelines": [
        {"part": "nobody", "property": "position", "keys": []},
        {"part": "a", "property": "wobble", "keys": []},
        {"part": "a", "property": "rotation", "keys": [{"time": 0, "value": "left"}, {"time": 2, "value": 30}]}
      ]}}})");
    // Faults inside valid JSON cost only the piece they sit in. The unknown parent turns "a" into
    // a root with index -1, the 7 is dropped from the parts, two of the three timelines go, and
    // the last keeps its one readable key.
    auto data = SkeletonData::load(res(), "Spine/bad");
    ASSERT_TRUE(data);
    ASSERT_EQ(data->parts().size(), 1u);
    EXPECT_EQ(data->parts()[0].parent, -1);
    ASSERT_TRUE(data->findAnimation("x"));
    EXPECT_FLOAT_EQ(data->findAnimation("x")->duration, 2);  // from the last key
    ASSERT_EQ(data->findAnimation("x")->timelines.size(), 1u);
    EXPECT_EQ(data->findAnimation("x")->timelines[0].keys.size(), 1u);
    for (const char* fragment : {"Texture/none", "ghost", "parts[1]", "nobody", "wobble", "keys[0].value"})
        EXPECT_TRUE(log_.contains(fragment)) << fragment;
    // Messages must name the file, or a bad part could not be found among many skeletons.
    for (auto& r : log_.records()) EXPECT_NE(r.line.find("Spine/bad"), std::string::npos) << r.line;

    write("Spine/broken.json", "{ parts: ");
    // Text that does not parse at all gives no data, unlike the partly readable file above.
    EXPECT_EQ(SkeletonData::load(res(), "Spine/broken"), nullptr);
    EXPECT_TRUE(log_.contains("\"Spine/broken\" is not valid JSON"));
}

}  // namespace
