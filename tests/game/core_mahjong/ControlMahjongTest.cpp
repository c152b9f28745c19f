// The mahjong table: routing, table turns, where units go, the 1 s turn change, moves, and a
// whole table level played by the bot.

#include <set>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/backend/AudioDevice.h"
#include "engine/backend/Backend.h"
#include "engine/ui/Text.h"
#include "game/config/ShopConfig.h"
#include "game/core/level/ModeSelection.h"
#include "game/core/mahjong/MajiangTask.h"
#include "tests/game/core_level/LevelFixture.h"

namespace leveltest {
namespace {

// Drives a mahjong level through the running engine and checks the table's rules. The fixture
// takes the first shop whose shoptype is 2, or 0 when there is none, then builds the game and
// enters level 1 of that shop. Tests overwrite the orders of the two shown seats, deliver units by
// kind, and read back the seat counters, scene nodes, level flags and audio records. Several
// results depend on whether engine time has passed, so the place of each step() call matters.
int MahjongShop() {
    for (const ShopConfig& s : ShopConfig::Datas())
        if (s.shoptype == 2) return s.id;
    return 0;
}

class MahjongTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        shop_ = MahjongShop();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a table
        // that was never entered.
        ASSERT_NE(shop_, 0) << "the shop table has no mahjong shop";
        Build();
        Enter(shop_, 1);
    }
    ControlMahjong& table() { return *ControlMahjong::Ins(); }
    std::vector<MajiangTask*> shown() { return table().ShownSeats(); }
    // Sets the two shown seats' orders.
    void Order(int kindA, int unitsA, int kindB, int unitsB) {
        // The size check comes before the indexing; when it fails, it leaves only this helper and
        // the calling test carries on.
        auto seats = shown();
        ASSERT_EQ(seats.size(), 2u);
        seats[0]->CommodityIndex = kindA;
        // The three counters are set together so that the seat looks like one with a fresh order
        // of this size and no progress.
        seats[0]->TaskNumber = seats[0]->AudioTaskNumber = seats[0]->ShownNumber = unitsA;
        seats[1]->CommodityIndex = kindB;
        seats[1]->TaskNumber = seats[1]->AudioTaskNumber = seats[1]->ShownNumber = unitsB;
    }
    void Deliver(int kind) { table().GetMajiangSynthesis(kind, 1, nullptr); }
    // Counts plays over the whole audio record, so a test that wants one event compares before and
    // after. The slash makes the clip match a whole last path segment: "majiang_3" does not match
    // a path ending in "/big_majiang_3".
    int Played(const std::string& clip) {
        int n = 0;
        for (const auto& r : engine().backend().audioDevice().records())
            if (r.kind == engine::AudioRecord::Kind::Play && r.clip.ends_with("/" + clip)) ++n;
        return n;
    }
    int shop_ = 0;
};

TEST_F(MahjongTest, KindTwoShopsShowTheTableWithTwoSeatsOrdering) {
    ASSERT_NE(ControlMahjong::Ins(), nullptr);
    EXPECT_TRUE(ModeSelection::Ins()->Majiang->activeSelf());
    EXPECT_FALSE(ModeSelection::Ins()->NomalTopGame->activeSelf());
    const LevelConfig& level = ShopConfig::Get(shop_)->LevelAt(1);
    EXPECT_EQ(table().MaxBushu, level.stepNum);
    EXPECT_EQ(table().Levelok, level.clientNum);
    EXPECT_EQ(table().Bushu->text(), std::to_string(level.stepNum));
    auto seats = shown();
    ASSERT_EQ(seats.size(), 2u);
    // ShopLIst must hold the wanted kinds in the same order as the shown seats.
    EXPECT_EQ(table().ShopLIst, (std::vector<int>{seats[0]->CommodityIndex, seats[1]->CommodityIndex}));
    for (MajiangTask* s : seats) {
        EXPECT_GT(s->TaskNumber, 0);
        EXPECT_EQ(s->node().find("Canvas/CommodityNum")->getComponent<engine::ui::Text>()->text(), std::to_string(s->TaskNumber));
        EXPECT_FALSE(s->node().find("CheckSign")->activeSelf());
    }
    auto* sk = table().Majiangzhuo->getComponent<engine::SkeletonAnimation>();
    EXPECT_EQ(sk->currentAnimation(0), "animation");
}

TEST_F(MahjongTest, TurnsDrawTwoDifferentSeatsAmongTheFirstFour) {
    std::set<int> seen;
    for (int turn = 0; turn < 60; ++turn) {
        table().PlayGame();
        auto seats = table().Seats();
        std::vector<int> on;
        for (std::size_t i = 0; i < seats.size(); ++i)
            if (seats[i]->node().activeSelf()) on.push_back(int(i));
        // Exactly two seats stay active after PlayGame, so the pair from the turn before must have
        // been hidden.
        ASSERT_EQ(on.size(), 2u);
        EXPECT_NE(on[0], on[1]);
        for (int i : on) {
            EXPECT_LT(i, ControlMahjong::kSeatsInPlay);
            seen.insert(i);
        }
    }
    // The set collects indices over all 60 turns, and each was checked against kSeatsInPlay, so a
    // size of 4 means the draw is not stuck on a few seats.
    EXPECT_EQ(seen.size(), 4u) << "every seat of the four gets turns";
}

TEST_F(MahjongTest, UnitsGoToTheFirstShownSeatThatWantsThem) {
    struct Case {
        const char* what;
        int kindA, unitsA, kindB, unitsB, delivered;
        int wantA, wantB;
    };
    const Case cases[] = {
        {"same kind: the earlier seat first", 2, 3, 2, 3, 2, 2, 3},
        {"earlier seat done: the next takes it", 2, 1, 2, 3, 2, 0, 2},
        {"wanted by the second only", 2, 3, 4, 3, 4, 3, 2},
        {"wanted by nobody", 2, 3, 4, 3, 5, 3, 3},
    };
    for (const Case& c : cases) {
        // A new turn for each case keeps the finished or half-served seats of the case before out
        // of this one.
        table().PlayGame();
        Order(c.kindA, c.unitsA, c.kindB, c.unitsB);
        // This case needs an extra unit first: seat A goes from 1 to 0, and the second unit of
        // kind 2 then takes seat B from 3 to 2. The step is chosen by the case's text, so the two
        // must be changed together. No engine time passes between the deliveries, so the finished
        // turn is still standing.
        if (std::string(c.what).starts_with("earlier seat done")) Deliver(c.kindA);
        Deliver(c.delivered);
        auto seats = shown();
        EXPECT_EQ(seats[0]->TaskNumber, c.wantA) << c.what;
        EXPECT_EQ(seats[1]->TaskNumber, c.wantB) << c.what;
    }
}

TEST_F(MahjongTest, ACompletedSeatReplacesBothSeatsOneSecondLater) {
    Order(3, 1, 4, 2);
    Deliver(4);  // the other seat is nearly done
    const int before = Played("majiang_3");
    Deliver(3);
    EXPECT_EQ(Played("majiang_3"), before + 1) << "first unit of the seat";
    EXPECT_EQ(table().CompleteCustomer, 1);
    auto seats = shown();
    EXPECT_TRUE(seats[0]->node().find("CheckSign")->activeSelf());
    EXPECT_FALSE(seats[0]->node().find("Canvas")->activeSelf());
    // Stops 0.1 s short of the delay; the later step of 0.2 s ends 0.1 s past it.
    engine().step(ControlMahjong::kTurnDelay - 0.1);
    EXPECT_EQ(shown()[0], seats[0]) << "the turn stands for a second";
    // Seat B had 2 units and got one, so its 1 must still stand here and be gone after the change.
    EXPECT_EQ(shown()[1]->TaskNumber, 1);
    engine().step(0.2);
    auto next = shown();
    ASSERT_EQ(next.size(), 2u);
    for (MajiangTask* s : next) {
        EXPECT_GT(s->TaskNumber, 0);
        EXPECT_EQ(s->TaskNumber, s->AudioTaskNumber) << "fresh orders, the old progress discarded";
        EXPECT_FALSE(s->node().find("CheckSign")->activeSelf());
    }
}

TEST_F(MahjongTest, MovesRunOutIntoALossAndARevive) {
    // MaxBushu is also the running count of moves left: 2 goes to 1, and the next move takes it to
    // 0 and ends the level as a loss.
    table().MaxBushu = 2;
    table().UpdetSetp(-1);
    EXPECT_EQ(table().Bushu->text(), "1");
    EXPECT_FALSE(gm().levelEnd);
    table().UpdetSetp(-1);
    EXPECT_TRUE(gm().levelEnd);
    EXPECT_FALSE(gm().isWin);
    // After the loss, adding a move gives the level's reviveStep, not 0 + 1.
    table().UpdetSetp(1);
    EXPECT_EQ(table().MaxBushu, ShopConfig::Get(shop_)->LevelAt(1).reviveStep);
}

TEST_F(MahjongTest, TheLastSeatOrderWinsAtOnce) {
    // With one served customer enough to win, the first completed seat ends the level. The flags
    // are read without an engine step, so the win may not wait for the turn delay.
    table().Levelok = 1;
    Order(2, 1, 3, 3);
    Deliver(2);
    EXPECT_TRUE(gm().taskEnd);
    EXPECT_TRUE(gm().levelEnd);
    EXPECT_TRUE(gm().isWin);
    EXPECT_EQ(Played("hula"), 1);
}

TEST_F(MahjongTest, BotWinsTheFirstTableLevel) {
    ASSERT_TRUE(PlayToEnd());
    EXPECT_TRUE(lastWin_);
    EXPECT_GE(table().CompleteCustomer, table().Levelok);
    EXPECT_EQ(parts_.result->shown(), LevelResultLine::TextFor(PanelName::Panel_Level_Up));
}

}  // namespace
}  // namespace leveltest
