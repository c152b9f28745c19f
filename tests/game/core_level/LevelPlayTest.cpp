// Real levels played headless: the bot drags chains through the pointer; exact situations are
// laid on the board tile by tile and dragged the same way.

#include "game/config/ShopConfig.h"
#include "game/core/board/BoardShape.h"
#include "game/core/board/Grid.h"
#include "game/core/board/MatchItem.h"
#include "game/core/customer/Customer.h"
#include "game/core/level/ModeSelection.h"
#include "game/data/UserNetData.h"
#include "tests/game/core_level/LevelFixture.h"

namespace leveltest {
namespace {

// Adds the means to set up an exact situation at the counter and on the board. The helpers use the
// built scene, so Build and Enter come first.
class PlayTest : public LevelTest {
protected:
    ControlCustomer& counter() { return *ControlCustomer::Ins(); }
    // Waits until the counter's places are all taken (customers walk in 0.8 s apart).
    void WaitForQueue() {
        // Gives up after 600 frames, so a queue that never fills fails the check below and does
        // not hang the run.
        for (int i = 0; i < 600 && counter().Waiting().size() < 3; ++i) engine().stepFrames(1);
        ASSERT_EQ(counter().Waiting().size(), 3u);
    }
    // Paints cells (row 3, columns 1..n) with `kind`, everything else with kinds no chain can
    // be made of, and drags exactly those cells.
    void PaintAndDrag(int kind, int n) {
        for (const auto& c : BoardShape::Cells()) {
            // The filler is a two-by-two pattern of kinds 100 to 103, so cells that touch, even at
            // a corner, always differ: (4,2) gets 100, (4,3) gets 101 and (5,3) gets 103.
            int k = (c.row == 3 && c.column <= n) ? kind : 100 + (c.row % 2) * 2 + (c.column % 2);
            board().ItemAt(c.row, c.column)->Reset(k, board().shopCon.id, c.row, c.column);
        }
        std::vector<LevelBot::Cell> chain;
        for (int col = 1; col <= n; ++col) chain.emplace_back(3, col);
        LevelBot(engine()).Drag(chain);
    }
    void RunFor(double seconds) { engine().step(seconds); }
    // Runs frames until the result shows (at most `seconds`).
    void RunToEnd(double seconds = 10) {
        // Waits for ends_ to leave 0, so it serves the first result of a test; after that it
        // returns at once.
        const double until = engine().time() + seconds;
        while (ends_ == 0 && engine().time() < until) engine().stepFrames(1);
    }
};

TEST_F(PlayTest, BotWinsTheFirstQueueLevelAndTheFlowMovesToTheNextLevel) {
    Build(true, /*autoAdvance=*/true);
    Enter(1, 1);
    ASSERT_TRUE(PlayToEnd());
    EXPECT_TRUE(lastWin_);
    EXPECT_TRUE(gm().taskEnd);
    EXPECT_TRUE(gm().matchEnd);
    EXPECT_EQ(parts_.result->shown(), LevelResultLine::TextFor(PanelName::Panel_Level_Up));
    EXPECT_GE(counter().CompleteCustomer, counter().Levelok);
    // The line stays up for its hold time before the flow moves on, and the extra 0.1 s carries
    // the test past that moment into level 2.
    RunFor(LevelResultLine::kLevelUpHold + 0.1);
    EXPECT_EQ(gm().gModel, (GameModel{1, 2}));
    EXPECT_FALSE(gm().levelEnd);
    EXPECT_EQ(counter().CompleteCustomer, 0);
    EXPECT_EQ(UserNetData::Instance().getUserNetInfo().passLevel, 1);
}

TEST_F(PlayTest, LossByMovesOpensTheFailLineAndGivingUpReplaysTheLevel) {
    Build(true, /*autoAdvance=*/true);
    Enter(1, 3);
    WaitForQueue();
    // One move left and a goal of 99 orders make the next drag the last one and a win impossible.
    counter().MaxSteps = 1;
    counter().Levelok = 99;
    int unwanted = 0;
    // Looks for a kind that no waiting customer has ordered, so that the chain serves nobody. 0
    // means none was found, and the filler kind 100 is used instead.
    for (int k : board().levelCon.random) {
        bool wanted = false;
        for (Customer* c : counter().Waiting()) wanted |= c->CommodityIndex == k;
        if (!wanted) unwanted = k;
    }
    PaintAndDrag(unwanted ? unwanted : 100, 3);
    // The level is closed as soon as the last move is used, but the result line follows later,
    // which is why ends_ is awaited separately.
    EXPECT_TRUE(gm().levelEnd);
    EXPECT_FALSE(gm().isWin);
    RunToEnd();
    ASSERT_EQ(ends_, 1);
    EXPECT_FALSE(lastWin_);
    EXPECT_EQ(parts_.result->shown(), LevelResultLine::TextFor(PanelName::Panel_Fail));
    RunFor(LevelResultLine::kResultHold + 0.1);
    EXPECT_EQ(gm().gModel, (GameModel{1, 3})) << "the same level again";
    EXPECT_FALSE(gm().levelEnd);
    // The replay must also restore the moves from the level table, or the single move set above
    // would carry over.
    EXPECT_EQ(counter().MaxSteps, board().levelCon.stepNum);
}

TEST_F(PlayTest, AChainOnTheLastMoveThatServesTheLastOrderWins) {
    Build();
    Enter(1, 2);
    WaitForQueue();
    Customer& first = *counter().Waiting().front();
    // An order of three units is met exactly by the chain of three, and the goal is set one above
    // the orders already served, so this customer decides the level.
    first.CommodityNumber = 3;
    counter().MaxSteps = 1;
    counter().Levelok = counter().CompleteCustomer + 1;
    PaintAndDrag(first.CommodityIndex, 3);
    // Running out of moves ends the level before the goods are counted. The win must be judged
    // after they arrive, otherwise this level would be lost.
    EXPECT_TRUE(gm().levelEnd) << "the last move was used with the order outstanding";
    RunToEnd();
    ASSERT_EQ(ends_, 1);
    EXPECT_TRUE(lastWin_);
    EXPECT_TRUE(gm().isWin);
    EXPECT_EQ(parts_.result->shown(), LevelResultLine::TextFor(PanelName::Panel_Level_Up));
}

TEST_F(PlayTest, ReviveAddsTheLevelsReviveMovesAndPlayGoesOn) {
    Build();
    Enter(1, 3);
    WaitForQueue();
    counter().MaxSteps = 1;
    counter().Levelok = 99;
    PaintAndDrag(100, 3);
    RunToEnd();
    ASSERT_EQ(ends_, 1);
    // Starting from 0 moves makes the later check exact: whatever MaxSteps holds after the revive
    // was added by it.
    ASSERT_EQ(counter().MaxSteps, 0);
    // The result panel is taken off the queue before play resumes, as closing the dialog would do.
    PM::Instance().showNextPanel();
    ModeSelection::Ins()->UpdateStep(1);
    gm().CarryOn();
    EXPECT_EQ(counter().MaxSteps, board().levelCon.reviveStep);
    EXPECT_FALSE(gm().levelEnd);
    engine().step(MatchGame::kShuffleTime + 0.05);  // a board left without a chain is reshuffled first
    EXPECT_TRUE(gm().canOperate);
    EXPECT_TRUE(LevelBot(engine()).Ready()) << "the board takes the next drag";
}

TEST_F(PlayTest, TutorialOrdersThreeUnitsOfTheTutorialKind) {
    // Leaving the tutorial undone is what makes the level start with the fixed orders and layout
    // checked here.
    Build(/*tutorialDone=*/false);
    Enter(1, 1);
    WaitForQueue();
    for (Customer* c : counter().Waiting()) {
        EXPECT_EQ(c->CommodityIndex, gm().taskId);
        EXPECT_EQ(c->CommodityNumber, 3);
    }
    // The layout lists its kinds in the order of BoardShape::Cells(), so entry i belongs to cell i
    // and changing either order would break the tutorial board.
    for (std::size_t i = 0; i < 52; ++i) {
        const auto& cell = BoardShape::Cells()[i];
        EXPECT_EQ(board().ItemAt(cell.row, cell.column)->level, MatchGame::kTutorialLayout[i]);
    }
}

TEST_F(PlayTest, WinningAShopsLastLevelMovesToTheNextShop) {
    Build(true, /*autoAdvance=*/true);
    const int last = int(ShopConfig::Get(1)->levelCount.size());
    Enter(1, last);
    // The bot gets 900 seconds here instead of the usual 400.
    ASSERT_TRUE(PlayToEnd(900));
    ASSERT_TRUE(lastWin_) << "the bot lost level " << last;
    // A shop's last level shows the Panel_Win text, where the levels before it show the
    // Panel_Level_Up one.
    EXPECT_EQ(parts_.result->shown(), LevelResultLine::TextFor(PanelName::Panel_Win));
    RunFor(LevelResultLine::kResultHold + 0.1);
    EXPECT_EQ(gm().gModel, (GameModel{GameMng::ShopOrder()[1], 1}));
}

TEST_F(PlayTest, BadLevelInputIsHandled) {
    Build();
    // EnterGame corrects the level before using it, so 999 in shop 1 starts shop 2 at level 1.
    Enter(1, 999);
    EXPECT_EQ(gm().gModel, (GameModel{2, 1})) << "a level past the end";
    log_.clear();
    gm().gModel = GameModel{42, 1};  // a shop the tables lack, set behind validation's back
    // The restart takes gModel as it stands, so the unknown shop reaches the level start itself.
    // It must log the id and leave the board in place.
    gm().ReStartGame();
    engine().stepFrames(5);
    EXPECT_TRUE(log_.contains("42"));
    EXPECT_NE(gm().match(), nullptr);
}

}  // namespace
}  // namespace leveltest
