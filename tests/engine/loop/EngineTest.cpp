/*
 * Pins down the frame loop: when components wake, start, update and go, how time is cut into fixed
 * steps, and what survives a scene switch or an exception. Recording components write their hooks
 * into a journal that the fixture points at its own list, and the tests run frames and compare
 * that list with the expected order. Creating, toggling or destroying outside a frame takes effect
 * at once, while destruction asked for during a frame waits for its end. Many tests therefore
 * clear the list after their preparation, so that only the calls under test remain.
 */
#include "engine/loop/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/store/Prefs.h"
#include "tests/support/EngineFixture.h"

using engine::Node;
using engine::NodeRef;

namespace {

// Shared by the recording components, which have no access to the fixture. It is null outside a
// running test, and a note written then is dropped.
std::vector<std::string>* journal = nullptr;

// Writes every life-cycle call into the journal as "<name>.<hook>".
struct Recorder : engine::Component {
    explicit Recorder(std::string n) : name(std::move(n)) {}
    std::string name;
    int updates = 0, fixedUpdates = 0;
    double lastDt = 0;
    void note(const char* what) {
        if (journal) journal->push_back(name + "." + what);
    }
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void update(double dt) override {
        ++updates;
        lastDt = dt;
        note("update");
    }
    // Counted but not journalled, so the expected lists do not depend on how many fixed steps fall
    // into a frame.
    void fixedUpdate(double) override { ++fixedUpdates; }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    void onApplicationPause(bool p) override { note(p ? "pause" : "resume"); }
    void onApplicationQuit() override { note("quit"); }
};

struct Thrower : engine::Component {
    void update(double) override { throw std::runtime_error("boom"); }
};

class EngineLoop : public testsupport::EngineTest {
protected:
    // Some tests call this again after resetting the engine, to get a new engine within the same
    // test. The list keeps its entries then, so such a test clears it if they matter.
    void SetUp() override {
        EngineTest::SetUp();
        journal = &calls;
    }
    void TearDown() override {
        // The base goes first, so hooks that fire during it still have a list to write to. The
        // pointer must be null afterwards: the list is destroyed before the base class's members,
        // and a later hook would write into freed memory.
        EngineTest::TearDown();
        journal = nullptr;
    }
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(EngineLoop, LifeCycleOrder) {
    Node& n = engine().createNode("N");
    auto& r = n.addComponent<Recorder>("r");
    // Awake and enable run inside addComponent, while start waits for the next frame and comes
    // just before the first update.
    EXPECT_EQ(calls, (std::vector<std::string>{"r.awake", "r.enable"}));
    engine().stepFrames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"r.awake", "r.enable", "r.start", "r.update"}));
    calls.clear();
    n.setActive(false);
    n.setActive(true);
    r.setEnabled(false);
    // Node activity and the component's own switch both lead to the same pair of hooks, and
    // neither repeats awake or start.
    EXPECT_EQ(calls, (std::vector<std::string>{"r.disable", "r.enable", "r.disable"}));
    calls.clear();
    // Enabled again first, so that the destruction has a disable to deliver before the destroy.
    r.setEnabled(true);
    n.destroy();  // outside a frame: applied at once
    EXPECT_EQ(calls, (std::vector<std::string>{"r.enable", "r.disable", "r.destroy"}));
}

TEST_F(EngineLoop, ComponentsOutsideTheSceneGetNoCalls) {
    Node free("Free");
    free.addComponent<Recorder>("f");
    engine().stepFrames(2);
    EXPECT_TRUE(calls.empty());
    // Joining the scene wakes it.
    Node& parent = engine().createNode("P");
    auto owned = std::make_unique<Node>("Joined");
    owned->addComponent<Recorder>("j");
    // The parent takes ownership of the node, and the hooks run within this call, without a frame.
    parent.addChild(std::move(owned));
    EXPECT_EQ(calls, (std::vector<std::string>{"j.awake", "j.enable"}));
}

TEST_F(EngineLoop, InactiveNodesWakeWhenActivated) {
    Node& n = engine().createNode("N");
    n.setActive(false);
    n.addComponent<Recorder>("r");
    engine().stepFrames(1);
    // A component added to an inactive node is not even woken; activation later gives it the full
    // sequence, with start and update in the same frame.
    EXPECT_TRUE(calls.empty());
    n.setActive(true);
    engine().stepFrames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"r.awake", "r.enable", "r.start", "r.update"}));
}

TEST_F(EngineLoop, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Spawner : engine::Component {
        bool done = false;
        void update(double) override {
            // Without this guard each update would add another child, and the second frame would
            // journal more than one.
            if (done) return;
            done = true;
            node().createChild("Child").addComponent<Recorder>("c");
        }
    };
    engine().createNode("S").addComponent<Spawner>();
    engine().stepFrames(1);
    // The child wakes at once, inside the running update, but gets neither start nor update in
    // that frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"c.awake", "c.enable"}));
    engine().stepFrames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"c.awake", "c.enable", "c.start", "c.update"}));
}

TEST_F(EngineLoop, DestructionWaitsForTheEndOfTheFrame) {
    struct Killer : engine::Component {
        NodeRef victim;
        bool sawVictimAfterDestroy = false;
        void update(double) override {
            if (Node* v = victim.get()) {
                v->destroy();
                // Within the frame the reference must still resolve and the node must only be
                // marked, so other components can go on using it until the frame ends.
                sawVictimAfterDestroy = victim.get() != nullptr && v->destroyRequested();
            }
        }
    };
    Node& victim = engine().createNode("Victim");
    victim.createChild("Kid").addComponent<Recorder>("kid");
    // Taken before the frame, because the child cannot be looked up once its parent is gone. The
    // reference turns false when the node it refers to is destroyed.
    NodeRef kid(victim.find("Kid"));
    auto& k = engine().createNode("K").addComponent<Killer>();
    k.victim = NodeRef(&victim);
    engine().stepFrames(1);
    EXPECT_TRUE(k.sawVictimAfterDestroy);
    EXPECT_FALSE(kid);
    EXPECT_EQ(engine().findObject("Victim"), nullptr);
    // Destroying the parent takes the child's components along, and their destroy hook is the last
    // call.
    EXPECT_EQ(calls.back(), "kid.destroy");
}

TEST_F(EngineLoop, FixedStepsAsTimeRequires) {
    struct Case {
        double seconds;
        int frames;
        int fixedSteps;
    } cases[] = {
        {0.1, 6, 5},     // 1/60 frames: 6 frames, five 0.02 steps
        {0.02, 2, 1},
        {0.5, 30, 25},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Each case needs a new engine, since time and the unused part of a fixed step would
        // otherwise carry over from the case before.
        engine_.reset();
        SetUp();
        auto& r = engine().createNode("N").addComponent<Recorder>("r");
        calls.clear();
        engine().step(c.seconds);
        EXPECT_EQ(r.updates, c.frames);
        EXPECT_EQ(r.fixedUpdates, c.fixedSteps);
        EXPECT_NEAR(engine().time(), c.seconds, 1e-9);
    }
}

TEST_F(EngineLoop, LongStallCountsAsAtMostTheMaximumFrame) {
    auto& r = engine().createNode("N").addComponent<Recorder>("r");
    engine().manualClock()->advance(5.0);
    engine().runFrame();
    EXPECT_NEAR(r.lastDt, engine().config().maxDeltaTime, 1e-9);
    // 0.333 / 0.02 is 16.65, and only whole steps run. Without the limit, 5 s would ask for 250
    // steps in one frame.
    EXPECT_EQ(r.fixedUpdates, 16);  // 0.333 s / 0.02
}

TEST_F(EngineLoop, ThrowingComponentIsLoggedAndOthersRun) {
    engine().createNode("T").addComponent<Thrower>();
    auto& r = engine().createNode("N").addComponent<Recorder>("r");
    engine().stepFrames(3);
    EXPECT_EQ(r.updates, 3);
    // One entry per frame: a component that throws is not switched off, and it is called again in
    // the next frame.
    EXPECT_EQ(log_.count("threw: boom"), 3);
}

TEST_F(EngineLoop, PersistentNodesSurviveSceneSwitch) {
    bool built = false;
    engine().registerScene("Next", [&](Node& root) {
        built = true;
        root.createChild("Fresh");
    });
    Node& keep = engine().createNode("Keep");
    keep.addComponent<Recorder>("keep");
    // The mark is what keeps this node; the one created below lacks it and goes with the old
    // scene.
    keep.markPersistent();
    engine().createNode("Drop").addComponent<Recorder>("drop");
    calls.clear();
    engine().loadScene("Next");
    EXPECT_TRUE(built);
    EXPECT_EQ(engine().sceneName(), "Next");
    EXPECT_NE(engine().findObject("Keep"), nullptr);
    EXPECT_EQ(engine().findObject("Drop"), nullptr);
    EXPECT_NE(engine().findObject("Fresh"), nullptr);
    // The kept component is absent from the list, so the switch neither disables nor wakes it
    // again.
    EXPECT_EQ(calls, (std::vector<std::string>{"drop.disable", "drop.destroy"}));
}

TEST_F(EngineLoop, UnknownSceneIsLogged) {
    engine().loadScene("Nowhere");
    EXPECT_TRUE(log_.contains("Nowhere"));
}

TEST_F(EngineLoop, PauseAndQuitReachLiveComponents) {
    engine().createNode("N").addComponent<Recorder>("r");
    calls.clear();
    engine().setPaused(true);
    engine().setPaused(true);  // no repeat
    engine().setPaused(false);
    engine().quit();
    EXPECT_EQ(calls, (std::vector<std::string>{"r.pause", "r.resume", "r.quit"}));
    EXPECT_TRUE(engine().quitRequested());
    EXPECT_EQ(engine().run(), 0);  // returns at once after quit
}

TEST_F(EngineLoop, ComponentDestroyKeepsTheNode) {
    Node& n = engine().createNode("N");
    auto& r = n.addComponent<Recorder>("r");
    engine().stepFrames(1);
    calls.clear();
    // The component is gone after this call, so the reference r must not be used any more.
    r.destroy();
    EXPECT_EQ(n.getComponent<Recorder>(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"r.disable", "r.destroy"}));
    // A frame after the removal shows that the loop copes with the missing component and that the
    // node stays.
    engine().stepFrames(1);
    EXPECT_NE(engine().findObject("N"), nullptr);
}

TEST_F(EngineLoop, PreferencesLiveInTheDataDirectory) {
    ASSERT_TRUE(engine().prefs().setString("k", "v"));
    // The first engine must be gone before the second opens the same directory; the value can then
    // only come from what was stored there.
    engine_.reset();
    SetUp();
    EXPECT_EQ(engine().prefs().getString("k"), "v");
    EXPECT_TRUE(std::filesystem::exists(dataDir_.path() / "prefs.db"));
}

namespace {
// Frame hooks of assorted shapes, each writing "<name>.<hook>" into the journal.
struct Noted : engine::Component {
    // Overrides no frame hook itself, so each type derived from it differs only in the hooks it
    // adds.
    explicit Noted(std::string n) : name(std::move(n)) {}
    std::string name;
    void note(const char* what) {
        if (journal) journal->push_back(name + "." + what);
    }
};
struct LateOnly : Noted {
    using Noted::Noted;
    void lateUpdate(double) override { note("late"); }
};
struct FixedOnly : Noted {
    using Noted::Noted;
    void fixedUpdate(double) override { note("fixed"); }
};
struct Updater : Noted {
    using Noted::Noted;
    void update(double) override { note("update"); }
};
// Inherits its update from the class above.
struct InheritsUpdate : Updater {
    using Updater::Updater;
};
// Overrides update and also calls the engine's empty one, as panels do through their bases.
struct CallsBaseUpdate : Noted {
    using Noted::Noted;
    void update(double dt) override {
        // This call is the point of the type: reaching the engine's empty version must not make
        // the engine treat the component as having no update.
        engine::Component::update(dt);
        note("update");
    }
};
// Has no frame hook, so its name must not turn up in the journal.
struct Silent : Noted {
    using Noted::Noted;
};
}  // namespace

TEST_F(EngineLoop, EachComponentGetsTheFrameHooksItsTypeOverrides) {
    Node& n = engine().createNode("N");
    n.addComponent<LateOnly>("late");
    n.addComponent<FixedOnly>("fixed");
    n.addComponent<InheritsUpdate>("inherits");
    n.addComponent<CallsBaseUpdate>("base");
    n.addComponent<Silent>("silent");
    engine().stepFrames(1);  // starts
    calls.clear();
    // The first frame left 1/60 s unused, too little for a step. With 0.02 s more the sum is about
    // 0.0367, which holds one step and not two.
    engine().manualClock()->advance(0.02);  // a frame of exactly one fixed step
    engine().runFrame();
    // The phases come before the order of adding: the late component was added first but is called
    // last. Within the update phase, the order of adding holds.
    EXPECT_EQ(calls, (std::vector<std::string>{"fixed.fixed", "inherits.update", "base.update", "late.late"}));
    calls.clear();
    engine().stepFrames(6);  // the base call did not make the engine drop the override
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "base.update"), 6);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "late.late"), 6);
}

TEST_F(EngineLoop, UpdatesFollowTheOrderOfEnablingThroughChurn) {
    // Many components come and go (the lists drop their holes now and then); the survivors keep
    // updating once a frame in the order they were last enabled.
    Node& root = engine().createNode("Root");
    std::vector<Updater*> keep;
    for (int i = 0; i < 4; ++i) keep.push_back(&root.createChild("K").addComponent<Updater>("k" + std::to_string(i)));
    // Each round adds 120 components, two on each of 60 nodes, and removes them after one frame,
    // so the lists grow and shrink around the four kept ones.
    for (int round = 0; round < 3; ++round) {
        std::vector<Node*> churn;
        for (int i = 0; i < 60; ++i) {
            Node& c = root.createChild("C");
            c.addComponent<Updater>("churn");
            c.addComponent<LateOnly>("churn");
            churn.push_back(&c);
        }
        engine().stepFrames(1);
        for (Node* c : churn) c->destroy();
        engine().stepFrames(1);
    }
    keep[1]->setEnabled(false);
    keep[1]->setEnabled(true);  // now the last enabled
    keep[2]->node().setActive(false);
    calls.clear();
    engine().stepFrames(1);
    // Enabling k1 again puts it behind k3, giving k0, k2, k3, k1; k2 then drops out with its
    // inactive node.
    EXPECT_EQ(calls, (std::vector<std::string>{"k0.update", "k3.update", "k1.update"}));
}

// In its first update, makes a node with a component, destroys the component and then the node.
struct ChurnInFrame : engine::Component {
    // All this happens inside a frame, so both destructions are still waiting when the update
    // returns, and one component is covered by its own request and by that of its node.
    void update(double) override {
        if (done) return;
        done = true;
        Node& n = node().createChild("InFrame");
        n.addComponent<Recorder>("inframe").destroy();
        n.addComponent<Recorder>("inframe2");
        n.destroy();
    }
    bool done = false;
};

TEST_F(EngineLoop, StartsOnlyWhatSurvivesChurnBetweenFrames) {
    // Between frames nothing has started yet: nodes that go before the next frame never start,
    // a component toggled before its start starts once, and one destroyed on its own and then
    // with its node is not touched again (the sanitizer build sees a touch of freed memory).
    Node& root = engine().createNode("Root");
    auto& early = root.createChild("Early").addComponent<Recorder>("early");
    for (int i = 0; i < 50; ++i) {
        Node& gone = root.createChild("Gone");
        gone.addComponent<Recorder>("gone");
        // For odd i the component goes first and its node after it; for even i the node takes the
        // component along. Both orders occur 25 times.
        if (i % 2) gone.getComponent<Recorder>()->destroy();
        gone.destroy();
    }
    auto& toggled = root.createChild("Toggled").addComponent<Recorder>("toggled");
    toggled.setEnabled(false);
    toggled.setEnabled(true);
    toggled.node().setActive(false);
    toggled.node().setActive(true);
    Node& half = root.createChild("Half");
    // Only the component goes here; the node stays and gets a second one, which must start
    // normally.
    half.addComponent<Recorder>("half").destroy();
    auto& stays = half.addComponent<Recorder>("stays");
    root.addComponent<ChurnInFrame>();
    calls.clear();
    engine().stepFrames(2);
    auto count = [&](const std::string& call) { return std::count(calls.begin(), calls.end(), call); };
    EXPECT_EQ(count("gone.start"), 0);
    EXPECT_EQ(count("half.start"), 0);
    EXPECT_EQ(count("inframe.start") + count("inframe2.start"), 0);
    // Both components made within the frame are destroyed, one destroy call for each, although
    // neither was started.
    EXPECT_EQ(count("inframe.destroy") + count("inframe2.destroy"), 2);
    EXPECT_EQ(count("early.start"), 1);
    EXPECT_EQ(count("toggled.start"), 1);
    EXPECT_EQ(count("stays.start"), 1);
    // Two updates in two frames show that start and the first update share the first frame, with
    // or without earlier toggling.
    EXPECT_EQ(early.updates, 2);
    EXPECT_EQ(toggled.updates, 2);
    EXPECT_EQ(stays.updates, 2);
}
