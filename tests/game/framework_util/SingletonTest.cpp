// Creation rules of the five single-instance bases and the central reset.

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "game/framework/util/BaseClass.h"
#include "game/framework/util/Singleton.h"
#include "game/framework/util/SingletonObject.h"
#include "game/framework/util/SingletonPlaced.h"
#include "game/framework/util/SingletonRooted.h"
#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace {

// The order in which constructors and hooks ran, shared by the types below. It has no lock, so
// Shared, which is built from several threads, counts in an atomic instead of writing here.
std::vector<std::string> events;

// value tells a fresh instance from an old one: the test changes it and expects 0 after a reset.
struct Counter : Singleton<Counter> {
    Counter() { events.push_back("Counter()"); }
    int value = 0;
};

struct Shared : BaseClass<Shared> {
    Shared() {
        ++constructed;
        // Widen the window between the first check and the store without sleeping.
        for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    }
    // Static, so it outlives the instance and a reset; the test has to set it to 0 itself.
    static inline std::atomic<int> constructed{0};
};

struct Manager : SingletonObject<Manager> {
    static constexpr const char* ClassName = "Manager";
    void awake() override {
        events.push_back("awake");
        // Asking for the instance while it is being made must find it, not make a second one.
        seenInAwake = &Ins();
    }
    void Spawn() override { events.push_back("Spawn"); }
    // Stays null until awake() has run, so the test can tell a missing call from a wrong instance.
    Manager* seenInAwake = nullptr;
};

namespace deep::inner {
// Has no ClassName, unlike Manager, so the node's name must come from the type itself. The nested
// namespace is there to show that the qualifiers are cut off.
struct Unnamed : SingletonObject<Unnamed> {};
}  // namespace deep::inner

struct RootedA : SingletonRooted<RootedA> {
    void OnAwake() override { events.push_back("A.OnAwake"); }
    void OnStart() override { events.push_back("A.OnStart"); }
};
struct RootedB : SingletonRooted<RootedB> {};

// The label goes into each event, so that several components of this one type can be told apart in
// the list.
struct Placed : SingletonPlaced<Placed> {
    explicit Placed(std::string name = "") : label(std::move(name)) {}
    void OnAwake() override { events.push_back(label + ".OnAwake"); }
    void OnStart() override { events.push_back(label + ".OnStart"); }
    std::string label;
};

class SingletonBases : public testsupport::EngineTest {
protected:
    void SetUp() override {
        // Instances are static and would otherwise carry over from an earlier test. The events are
        // cleared after the reset, so nothing recorded during it is left in the list.
        Singletons::resetAll();
        events.clear();
        EngineTest::SetUp();
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
    }
    // Looks at direct children of the persistent root only and gives the first match or null. The
    // pointer is not owning; the root keeps the node.
    engine::Node* persistentChild(const std::string& name) {
        for (auto& c : engine().persistentRoot().children())
            if (c->name() == name) return c.get();
        return nullptr;
    }
    int persistentCount(const std::string& name) {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (auto& c : engine().persistentRoot().children()) n += c->name() == name;
        return n;
    }
};

// The value 7 must be gone after the reset and the constructor must have run a second time, so it
// is a new object and not the old one cleared.
TEST_F(SingletonBases, SingletonMakesOneInstanceAndResetStartsOver) {
    Counter::Instance().value = 7;
    EXPECT_EQ(&Counter::Instance(), &Counter::Instance());
    EXPECT_EQ(events, std::vector<std::string>{"Counter()"});

    Singletons::resetAll();
    EXPECT_EQ(Counter::Instance().value, 0);
    EXPECT_EQ(events.size(), 2u);
}

// A plain TEST without the fixture, so it does its own resets before and after.
TEST(BaseClassThreads, ConcurrentFirstAccessMakesOneInstance) {
    Singletons::resetAll();
    Shared::constructed = 0;
    constexpr int kThreads = 8;
    // Holds the threads until all eight have arrived, so that their first calls to Ins() overlap.
    // Without it the first thread could be finished before the last one starts.
    std::latch go(kThreads);
    std::vector<Shared*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            go.arrive_and_wait();
            // Each thread writes only its own element, so no lock is needed, and the joins below
            // make the writes visible here.
            seen[i] = &Shared::Ins();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(Shared::constructed.load(), 1);
    for (Shared* p : seen) EXPECT_EQ(p, seen[0]);
    Singletons::resetAll();
    EXPECT_NE(&Shared::Ins(), nullptr);
    EXPECT_EQ(Shared::constructed.load(), 2);
    Singletons::resetAll();
}

TEST_F(SingletonBases, SingletonObjectMakesPersistentNamedNodeAndSpawnsOnce) {
    Manager& m = Manager::Ins();
    EXPECT_EQ(&Manager::Ins(), &m);
    EXPECT_EQ(m.seenInAwake, &m);
    EXPECT_EQ(events, (std::vector<std::string>{"awake", "Spawn"}));
    EXPECT_EQ(m.node().name(), "Manager");
    EXPECT_TRUE(m.node().persistent());
    EXPECT_EQ(persistentCount("Manager"), 1);

    engine().registerScene("Next", [](engine::Node&) {});
    // A scene change would take an ordinary scene node with it. The same address and still only
    // two events show that the node stayed and nothing was spawned again.
    engine().loadScene("Next");
    engine().stepFrames(1);
    EXPECT_EQ(&Manager::Ins(), &m);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(SingletonBases, SingletonObjectNamesNodeAfterTypeWithoutNamespace) {
    EXPECT_EQ(deep::inner::Unnamed::Ins().node().name(), "Unnamed");
}

TEST_F(SingletonBases, SingletonObjectIsMadeAgainAfterItsNodeWasDestroyed) {
    Manager::Ins().node().destroy();
    // destroy() is followed by a frame before the result is checked. Existing() is used next
    // because Ins() would make a new instance and hide the result.
    engine().stepFrames(1);
    EXPECT_EQ(Manager::Existing(), nullptr);

    Manager& again = Manager::Ins();
    EXPECT_EQ(events, (std::vector<std::string>{"awake", "Spawn", "awake", "Spawn"}));
    EXPECT_EQ(persistentCount("Manager"), 1);
    EXPECT_EQ(again.seenInAwake, &again);
}

// Here only the component goes, not its node. The next Ins() must still come with another node
// instead of adding to the old one.
TEST_F(SingletonBases, SingletonObjectIsMadeAgainAfterItsComponentWasDestroyed) {
    engine::Node* first = &Manager::Ins().node();
    Manager::Ins().destroy();
    engine().stepFrames(1);
    EXPECT_NE(&Manager::Ins().node(), first);
}

TEST_F(SingletonBases, ResetAllDestroysTheNodesTheBasesMade) {
    Manager::Ins();
    Singletons::resetAll();
    // Checked without stepping a frame: after resetAll() the node must be gone at once.
    EXPECT_EQ(persistentChild("Manager"), nullptr);
    Manager::Ins();
    EXPECT_EQ(persistentCount("Manager"), 1);
}

TEST_F(SingletonBases, SingletonRootedMakesOnePersistentRootForAllTypes) {
    RootedA& a = RootedA::Instance();
    RootedB& b = RootedB::Instance();
    // Two unrelated types sit on the same node, so destroying that node takes both with it.
    EXPECT_EQ(&a.node(), &b.node());
    EXPECT_EQ(a.node().name(), "SingletonRoot");
    EXPECT_TRUE(a.node().persistent());
    EXPECT_EQ(persistentCount("SingletonRoot"), 1);
    EXPECT_EQ(&RootedA::Instance(), &a);

    engine().stepFrames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"A.OnAwake", "A.OnStart"}));
}

TEST_F(SingletonBases, SingletonRootedReusesAnExistingRootAndItsComponent) {
    engine::Node& placed = engine().createNode("SingletonRoot");
    RootedA& existing = placed.addComponent<RootedA>();

    EXPECT_EQ(&RootedA::Instance(), &existing);
    EXPECT_EQ(&RootedB::Instance().node(), &placed);
    // The root made by hand is an ordinary scene node, not a child of the persistent root. A count
    // of 0 shows that no second root was made beside it.
    EXPECT_EQ(persistentCount("SingletonRoot"), 0);
}

TEST_F(SingletonBases, SingletonRootedFindsANewRootAfterTheOldOneWasDestroyed) {
    engine::Node* first = &RootedA::Instance().node();
    first->destroy();
    engine().stepFrames(1);
    RootedA& a = RootedA::Instance();
    EXPECT_EQ(a.node().name(), "SingletonRoot");
    // RootedB was not asked for before, so it has to find the new root and not the destroyed one.
    EXPECT_EQ(&RootedB::Instance().node(), &a.node());
    EXPECT_EQ(persistentCount("SingletonRoot"), 1);
}

TEST_F(SingletonBases, SingletonPlacedRegistersTheFirstToWake) {
    EXPECT_EQ(Placed::Instance(), nullptr);

    engine::Node& sleeping = engine().createNode("Sleeping");
    // A component on an inactive node does not wake when it is added. "later" is therefore created
    // first but wakes last, at setActive(true).
    sleeping.setActive(false);
    Placed& later = sleeping.addComponent<Placed>("later");
    Placed& first = engine().createNode("First").addComponent<Placed>("first");
    Placed& second = engine().createNode("Second").addComponent<Placed>("second");
    sleeping.setActive(true);

    EXPECT_EQ(Placed::Instance(), &first);
    EXPECT_EQ(events, (std::vector<std::string>{"first.OnAwake", "second.OnAwake", "later.OnAwake"}));
    engine().stepFrames(1);
    // Three OnAwake and three OnStart. Being second or third does not stop a component from
    // running; it only is not the registered one.
    EXPECT_EQ(events.size(), 6u);

    // The registration goes with its component; the others woke too late to take over.
    first.node().destroy();
    engine().stepFrames(1);
    EXPECT_EQ(Placed::Instance(), nullptr);
    (void)second;
    (void)later;
}

TEST_F(SingletonBases, SingletonPlacedForgetsAComponentWhoseEngineWentAway) {
    engine().createNode("Only").addComponent<Placed>("only");
    ASSERT_NE(Placed::Instance(), nullptr);
    // Destroys the engine and its nodes while the registration is static and lives on. Instance()
    // must give null then, not a pointer to the destroyed component.
    engine_.reset();
    EXPECT_EQ(Placed::Instance(), nullptr);
}

}  // namespace
