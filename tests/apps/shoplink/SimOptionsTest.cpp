// The level simulator's command line: what it accepts it honours exactly, what it cannot honour
// it refuses with a reason.
#include "apps/shoplink-sim/SimOptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The cases sit on the edges of each range: 18446744073709551615 is the largest 64-bit seed and
// one more is refused, while for --fps 9 and 241 lie just outside 10 to 240.
TEST(SimOptions, ParsesWhatItCanHonourAndRefusesTheRest) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string said;  // in the error
    };
    const Case cases[] = {
        {{}, true, ""},
        {{"--help"}, true, ""},
        {{"--seed", "18446744073709551615"}, true, ""},
        {{"--seed", "12345678901"}, true, ""},
        {{"--seed", "18446744073709551616"}, false, "--seed wants a whole number from 0 to 18446744073709551615"},
        {{"--seed", "-1"}, false, "--seed"},
        {{"--seed", "+5"}, false, "--seed"},
        {{"--seed", ""}, false, "--seed"},
        {{"--runs", "0"}, false, "--runs"},
        {{"--runs", "3x"}, false, "--runs"},
        {{"--fps", "9"}, false, "--fps wants a whole number from 10 to 240"},
        {{"--fps", "241"}, false, "--fps"},
        {{"--seed"}, false, "--seed needs a value"},
        {{"--bogus"}, false, "unknown option \"--bogus\""},
    };
    for (const Case& c : cases) {
        std::string joined;
        // The joined arguments name the failing case in the trace; for the empty list the trace is
        // empty as well.
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        std::string error;
        auto o = simcli::parseSimOptions(c.args, error);
        EXPECT_EQ(o.has_value(), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
        }
    }
    std::string error;
    auto big = simcli::parseSimOptions({"--seed", "18446744073709551615", "--runs", "3", "--fps", "60", "--json"}, error);
    ASSERT_TRUE(big);
    // The largest seed must arrive exactly; going through a signed or floating-point type would
    // change it.
    EXPECT_EQ(big->seed, UINT64_MAX);
    EXPECT_EQ(big->runs, 3);
    EXPECT_EQ(big->fps, 60);
    EXPECT_TRUE(big->json);
    auto help = simcli::parseSimOptions({"--help"}, error);
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->help) << "help is an answer, not an error";
    EXPECT_NE(simcli::helpText().find("--levels"), std::string::npos);
}

// Two shops: shop 1 with three levels, shop 2 with two, in play order.
const std::vector<GameModel> kAll = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}};

// Turns the models into plain pairs, which can be compared with the expected lists and printed
// when they differ.
std::vector<std::pair<int, int>> named(const std::vector<GameModel>& models) {
    std::vector<std::pair<int, int>> out;
    for (const GameModel& m : models) out.emplace_back(m.shopId, m.Level);
    return out;
}

// A single number takes that many levels from the start, so 2 gives 1:1 and 1:2. A range picks
// positions and may cross shops, so 3-4 gives 1:3 and 2:1. With a colon the first number is the
// shop and the rest its levels.
TEST(SimOptions, LevelsNameExistingLevelsOrFail) {
    using Levels = std::vector<std::pair<int, int>>;
    struct Case {
        std::string spec;
        std::optional<Levels> levels;
        std::string said;
    };
    const Case cases[] = {
        {"all", Levels{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}}, ""},
        {"2", Levels{{1, 1}, {1, 2}}, ""},
        {"5", Levels{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}}, ""},
        {"3-4", Levels{{1, 3}, {2, 1}}, ""},
        {"2:2", Levels{{2, 2}}, ""},
        {"1:2-3", Levels{{1, 2}, {1, 3}}, ""},
        {"999", std::nullopt, "there are only 5 levels"},
        {"0", std::nullopt, "--levels 0"},
        {"4-9", std::nullopt, "positions go from 1 to 5"},
        {"3-2", std::nullopt, "A <= B"},
        {"1:1-99", std::nullopt, "shop 1 has levels 1-3"},
        {"7:1", std::nullopt, "there is no shop 7"},
        {"x", std::nullopt, "--levels x"},
        {"1:", std::nullopt, "--levels 1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        std::string error;
        auto chosen = simcli::selectLevels(c.spec, kAll, error);
        // Asserted, so that the branches below can rely on chosen and c.levels being set or empty
        // together.
        ASSERT_EQ(chosen.has_value(), c.levels.has_value()) << error;
        if (chosen) {
            EXPECT_EQ(named(*chosen), *c.levels);
        } else {
            // The message must name what was wrong or what would be valid, such as the levels shop
            // 1 really has.
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
        }
    }
}

}  // namespace
