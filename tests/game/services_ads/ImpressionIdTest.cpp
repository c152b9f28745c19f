// Impression ids name a video to the game server for good: runs that share the engine's fixed
// seed (every headless run does) must still never repeat one.

#include <gtest/gtest.h>

#include <set>

#include "engine/loop/Engine.h"
#include "game/services/ads/AdBookkeeping.h"
#include "tests/support/EngineFixture.h"

namespace {

TEST(ImpressionId, RunsWithTheSameSeedNeverRepeatAnId) {
    std::set<std::string> seen;
    for (int run = 0; run < 3; ++run) {
        testsupport::TempDir dir;
        engine::EngineConfig config;
        config.seed = 7;
        config.dataDir = dir.str();
        engine::Engine e(config);
        for (int i = 0; i < 50; ++i) {
            const std::string id = adbook::newUuid();
            ASSERT_EQ(id.size(), 32u);
            EXPECT_EQ(id[12], '4') << "version 4: " << id;
            EXPECT_NE(std::string_view("89ab").find(id[16]), std::string_view::npos) << "variant 1: " << id;
            EXPECT_TRUE(seen.insert(id).second) << "repeated " << id;
        }
    }
}

}  // namespace
