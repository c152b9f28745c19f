// The program's bot run (--bot-levels): from the start-up on, levels decided and dialogs passed
// without a person.

#include "apps/shoplink/BotLevels.h"
#include "apps/shoplink/Options.h"
#include "game/core/customer/ControlCustomer.h"
#include "tests/apps/flow/WalkFixture.h"

namespace walk {
namespace {

using BotRunTest = Walk;

TEST_F(BotRunTest, PlaysFromTheStartUpThroughWinsAndALossThatIsReplayed) {
    shoplink::BotRun first = shoplink::playBotLevels(engine(), 2, 600);
    ASSERT_TRUE(first.finished);
    ASSERT_EQ(first.levels.size(), 2u);
    EXPECT_EQ(first.levels[0].shopId, 1);
    EXPECT_EQ(first.levels[0].level, 1);
    EXPECT_EQ(first.levels[1].level, 2);
    EXPECT_TRUE(first.levels[0].won && first.levels[1].won);
    EXPECT_GT(first.peakRssKb, 0);
    EXPECT_GE(first.peakRssKb, first.levels[0].rssKb / 2) << "both are KiB";

    // Level 3 with its moves cut to one is lost; the bot gives up and the same level comes again.
    ASSERT_TRUE(RunUntil([&] { return Game().gModel.Level == 3 && ControlCustomer::Ins() && !Game().levelEnd; }, 5));
    ControlCustomer::Ins()->MaxSteps = 1;
    ControlCustomer::Ins()->Levelok = 99;
    shoplink::BotRun second = shoplink::playBotLevels(engine(), 2, 600);
    ASSERT_TRUE(second.finished);
    EXPECT_FALSE(second.levels[0].won);
    EXPECT_EQ(second.levels[1].level, 3) << "replayed after giving up";
    EXPECT_EQ(Open(PanelName::Panel_Complete), nullptr);
}

// Level 1-3 ends with a red envelope on top, which has no plain close button: the bot must let
// it go and play on.
TEST_F(BotRunTest, PlaysOnPastTheFirstShopsRedEnvelope) {
    shoplink::BotRun run = shoplink::playBotLevels(engine(), 5, 600);
    ASSERT_TRUE(run.finished) << "stopped after " << run.levels.size() << " levels";
    EXPECT_EQ(run.levels.back().shopId, 1);
    EXPECT_EQ(run.levels.back().level, 5);
}

TEST(BotOptions, BotLevelsNeedsAPositiveCountAndRunsHeadless) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        int levels;
    } cases[] = {
        {{"--bot-levels", "10"}, true, 10},
        {{"--bot-levels", "3", "--draw"}, true, 3},
        {{"--bot-levels", "0"}, false, 0},
        {{"--bot-levels", "ten"}, false, 0},
        {{"--bot-levels"}, false, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        auto o = shoplink::parseOptions(c.args, error);
        ASSERT_EQ(o.has_value(), c.ok) << c.args.back();
        if (!o) {
            EXPECT_NE(error.find("--bot-levels"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(o->botLevels, c.levels);
        EXPECT_TRUE(o->headless) << "the bot runs on the manual clock";
    }
}

}  // namespace
}  // namespace walk
