// ResourceMgr: one persistent instance, and its cache rules over the engine's Resources.

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/res/Prefab.h"
#include "engine/res/TextAsset.h"
#include "game/framework/util/ResourceMgr.h"
#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using engine::Prefab;
using engine::TextAsset;

// Tests ResourceMgr against real files in a temporary asset folder, which the tests add to or
// delete from while the engine runs. Load looks in hashtable first and then asks the engine, and
// passing true stores the answer, even a null one. Since files can vanish or turn up between two
// loads, the result shows whether the cache or the disk answered. The two texts here are the
// starts of the log lines for a missing asset and for a newly cached one, and counting them shows
// how often each happened.
const std::string kMissLine = "Resources中找不到资源：>>>>";
const std::string kCacheLine = "Asset对象被缓存,Resource'path=>>>>";

class ResourceMgrTest : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        auto c = EngineTest::makeConfig();
        c.assetDir = assets_.str();
        return c;
    }
    void SetUp() override {
        Singletons::resetAll();
        // Both files are written before the engine starts on this folder.
        write("Prefabs/Coin.json", R"({"name": "Coin", "children": [{"name": "Shine"}]})");
        write("Config/Table.txt", "id,name\n1,茶\n");
        EngineTest::SetUp();
    }
    void TearDown() override {
        // The manager goes while the engine that owns its node is still there.
        Singletons::resetAll();
        EngineTest::TearDown();
    }
    void write(const std::string& rel, const std::string& text) {
        fs::path p = assets_.path() / rel;
        fs::create_directories(p.parent_path());
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the next load.
        std::ofstream(p) << text;
    }
    void remove(const std::string& rel) { fs::remove(assets_.path() / rel); }

    testsupport::TempDir assets_;
};

TEST_F(ResourceMgrTest, GetInstanceLivesOnOnePersistentNode) {
    ResourceMgr& mgr = ResourceMgr::GetInstance();
    EXPECT_EQ(&ResourceMgr::GetInstance(), &mgr);
    EXPECT_EQ(mgr.node().name(), "_ResourceMgr");
    EXPECT_TRUE(mgr.node().persistent());
}

TEST_F(ResourceMgrTest, UncachedLoadReadsTheAssetEveryTime) {
    auto& mgr = ResourceMgr::GetInstance();
    auto text = mgr.Load<TextAsset>("Config/Table");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "id,name\n1,茶\n");
    EXPECT_TRUE(mgr.hashtable.empty());
    EXPECT_FALSE(log_.contains(kCacheLine));

    // Lets go of the asset first, so the next load cannot be answered by a copy this test still
    // holds.
    text.reset();
    remove("Config/Table.txt");
    EXPECT_EQ(mgr.Load<TextAsset>("Config/Table"), nullptr);
    EXPECT_EQ(log_.count(kMissLine + "Config/Table"), 1);
}

TEST_F(ResourceMgrTest, CachedLoadAnswersFromTheCacheAfterTheFileIsGone) {
    auto& mgr = ResourceMgr::GetInstance();
    auto first = mgr.Load<TextAsset>("Config/Table", true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(log_.count(kCacheLine + "Config/Table"), 1);

    remove("Config/Table.txt");
    // Once an asset is cached, a load without the flag is answered from the cache too.
    EXPECT_EQ(mgr.Load<TextAsset>("Config/Table"), first);
    EXPECT_EQ(mgr.Load<TextAsset>("Config/Table", true), first);
    // Still one line: the second load with true found the entry and did not store it again.
    EXPECT_EQ(log_.count(kCacheLine), 1);
    EXPECT_FALSE(log_.contains(kMissLine));
}

TEST_F(ResourceMgrTest, CachedAbsenceAnswersNullWithoutLoadingAgain) {
    auto& mgr = ResourceMgr::GetInstance();
    EXPECT_EQ(mgr.Load<TextAsset>("Config/Later", true), nullptr);
    EXPECT_EQ(log_.count(kMissLine + "Config/Later"), 1);
    EXPECT_EQ(log_.count(kCacheLine + "Config/Later"), 1);
    // The miss is stored as an entry of its own, with null as its value.
    ASSERT_EQ(mgr.hashtable.count("Config/Later"), 1u);

    write("Config/Later.txt", "now here");
    EXPECT_EQ(mgr.Load<TextAsset>("Config/Later"), nullptr);
    // The file exists by now, but the stored null answers. No second miss line means that the
    // engine was not asked again.
    EXPECT_EQ(log_.count(kMissLine), 1);
}

TEST_F(ResourceMgrTest, CacheHitOfAnotherTypeIsNull) {
    auto& mgr = ResourceMgr::GetInstance();
    // The cache is keyed by path alone, so this prefab also decides later loads of the same path
    // as another type.
    ASSERT_NE(mgr.Load<Prefab>("Prefabs/Coin", true), nullptr);
    // The file is a text asset too; the cached prefab decides.
    EXPECT_EQ(mgr.Load<TextAsset>("Prefabs/Coin"), nullptr);
    EXPECT_NE(mgr.Load<Prefab>("Prefabs/Coin"), nullptr);
    EXPECT_FALSE(log_.contains(kMissLine));
}

TEST_F(ResourceMgrTest, CreateSceneObjectPutsACopyAtTheSceneTop) {
    auto& mgr = ResourceMgr::GetInstance();
    engine::Node* a = mgr.CreateSceneObject("Prefabs/Coin");
    // The flag caches the prefab, not the copy, so each call still makes a new node.
    engine::Node* b = mgr.CreateTransform("Prefabs/Coin", true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->parent(), &engine().scene());
    EXPECT_EQ(a->name(), "Coin(Clone)");
    EXPECT_NE(a->find("Shine"), nullptr);
    EXPECT_TRUE(a->activeInHierarchy());
}

TEST_F(ResourceMgrTest, CreateSceneObjectOfAMissingPrefabIsNullWithTheMissWarning) {
    auto& mgr = ResourceMgr::GetInstance();
    EXPECT_EQ(mgr.CreateSceneObject("Prefabs/None"), nullptr);
    EXPECT_EQ(mgr.CreateTransform("Prefabs/None", true), nullptr);
    // The first call stores nothing, so the second has to look again and logs its own miss.
    EXPECT_EQ(log_.count(kMissLine + "Prefabs/None"), 2);
    // No half-made node is left behind, and the manager's own node does not count as part of the
    // scene.
    EXPECT_EQ(engine().scene().childCount(), 0u);
}

TEST_F(ResourceMgrTest, ResetAllForgetsTheCache) {
    ResourceMgr::GetInstance().Load<TextAsset>("Config/Table", true);
    Singletons::resetAll();
    // The instance is fetched anew, because a reference taken before the reset would point to the
    // old manager.
    EXPECT_TRUE(ResourceMgr::GetInstance().hashtable.empty());
}

}  // namespace
