// The build configuration picks the configuration row, and the server application id and key.

#include "game/data/MainData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace {

// A stand-in for the system configuration table with the members MainData reads.
struct FakeSysConfig {
    int id;
    int debugID, releaseID;
    std::string debugKey, releaseKey;

    // Shared by all tests of this binary that use the type, so SetUp assigns it afresh. Pointers
    // from Get point into this vector and must not be kept across a change to it.
    static inline std::vector<FakeSysConfig> rows;
    static const FakeSysConfig* Get(int id) {
        for (const auto& r : rows)
            if (r.id == id) return &r;
        return nullptr;
    }
};

class MainDataTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        // Instances are dropped before the engine is built here, and again before it is torn down.
        Singletons::resetAll();
        EngineTest::SetUp();
        FakeSysConfig::rows = {{1, 11, 101, "dk1", "rk1"}, {2, 12, 102, "dk2", "rk2"}};
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
    }
};

TEST_F(MainDataTest, PackageAndServerChooseTheIdAndKey) {
    EXPECT_EQ(MainData::Instance(), nullptr);
    MainData& data = engine().createNode("Main").addComponent<MainData>();
    ASSERT_EQ(MainData::Instance(), &data);
    struct Case {
        PackageType package;
        ServerType server;
        int id;
        const char* key;
    } cases[] = {
        {PackageType::defaul, ServerType::DEBUG, 11, "dk1"},
        {PackageType::defaul, ServerType::RELEASE, 101, "rk1"},
        {PackageType::douyin, ServerType::DEBUG, 12, "dk2"},
        {PackageType::douyin, ServerType::RELEASE, 102, "rk2"},
    };
    // One component serves all cases, so a changed field must take effect on the next call. The
    // package's numeric value is the row id, and the server type picks the debug or release pair:
    // douyin is 2, so RELEASE gives 102 and "rk2".
    for (const Case& c : cases) {
        data.packageType = c.package;
        data.serverType = c.server;
        EXPECT_EQ(data.getConfig<FakeSysConfig>()->id, static_cast<int>(c.package));
        EXPECT_EQ(data.serverAppID<FakeSysConfig>(), c.id);
        EXPECT_EQ(data.serverAppKey<FakeSysConfig>(), c.key);
    }
    // Removes row 2 while the package is still douyin from the last case. Get now returns null,
    // and the id falls back to 0 and the key to empty text.
    FakeSysConfig::rows.pop_back();
    EXPECT_EQ(data.serverAppID<FakeSysConfig>(), 0);
    EXPECT_EQ(data.serverAppKey<FakeSysConfig>(), "");
}

}  // namespace
