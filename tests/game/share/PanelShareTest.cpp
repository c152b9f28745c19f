// The invitation screen: carousel snapping, the apprentice grid with its growth badges and empty
// cells, the task rows' remaining counts and buttons, the ranking's order, the close that keeps
// the contributions for next time, and a picture of the screen.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/view/ViewRegistry.h"
#include "game/framework/widgets/TweenPosition.h"
#include "game/framework/widgets/WidgetReaders.h"
#include "game/share/Panel_Share.h"
#include "game/share/SharePosters.h"
#include "game/share/ShareUtil.h"
#include "tests/game/share/ShareFixture.h"

namespace sharetest {
namespace {

using M = NewShareDataManger;

// The total is what the grid compares with the kept value and what closing the panel stores, so it
// is the argument the tests vary most.
protocol::DisipleList apprentice(int uid, const std::string& name, int total, int status = 1) {
    protocol::DisipleList a;
    a.uid = uid;
    a.name = name;
    a.total_contribution_val = total;
    a.status = status;
    return a;
}

class SharePanel : public DrawnShareTest {
protected:
    void SetUp() override {
        DrawnShareTest::SetUp();
        RegisterSharePanels();
        // The configuration is read, changed in one field and saved back, so the other values set
        // up by the base fixture stay as they were.
        CommConfigBean cfg = CommHttpDataManager::Instance().getCommConfig();
        // Each row holds the coins needed, the amount paid out and how often a day it may be used.
        // The first row therefore costs 300 coins, pays 0.3 and can be used twice, which the
        // counts in the task row test rely on.
        cfg.share_witharaw_class = std::vector<protocol::MasterAndApprentice>{
            {300, Decimal::parse("0.3").value(), 2}, {3000, Decimal::parse("5").value(), 1}};
        CommHttpDataManager::Instance().saveCommConfig(cfg);
    }
    Panel_Share& open() {
        PanelMgr::Instance().ShowPanel(PanelName::Panel_Share);
        // The step gives the panel time to open before a test reads its nodes.
        engine().step(0.6);
        auto* p = dynamic_cast<Panel_Share*>(PanelMgr::Instance().Find(PanelName::Panel_Share));
        // The method returns a reference, so a panel that is absent or of another type has to end
        // the test here with a message.
        if (!p) throw std::runtime_error("the share panel did not open");
        return *p;
    }
    static bool shown(engine::Node* root, std::string_view path) {
        engine::Node* n = root ? root->find(path) : nullptr;
        // Only the node's own flag is read, not its parents'. A path that finds nothing also gives
        // false, so a false result does not tell a hidden node from an absent one.
        return n && n->activeSelf();
    }
};

TEST(ShareRules, TheFrontPosterIsTheNearestStep) {
    struct Case {
        float value;
        int index;
    };
    // The index is the value divided by the step, rounded to the nearest whole number: 0.6 / 0.25
    // = 2.4 gives 2, and 0.63 / 0.25 = 2.52 gives 3. The pair 0.12 and 0.13 straddles the first
    // midpoint at 0.125.
    for (const Case& c : {Case{0.f, 0}, Case{0.6f, 2}, Case{0.63f, 3}, Case{0.12f, 0}, Case{0.13f, 1}, Case{1.f, 4}})
        EXPECT_EQ(Panel_Share::FrontIndex(c.value, 0.25f), c.index) << c.value;
}

TEST(ShareRules, TheGridEndsWithEmptyCells) {
    struct Case {
        int apprentices, empty;
    };
    // Rows are four wide and at least one empty cell is kept, so the count is 4 minus the
    // remainder of apprentices by 4. Five apprentices leave 4 - 1 = 3, while a full row of four
    // adds a whole empty row.
    for (const Case& c : {Case{4, 4}, Case{5, 3}, Case{0, 4}, Case{7, 1}})
        EXPECT_EQ(Panel_Share::EmptyCells(c.apprentices), c.empty) << c.apprentices;
}

TEST_F(SharePanel, FivePostersSnapToTheNearest) {
    Panel_Share& p = open();
    // Five posters have four gaps between them, so one step of the scrollbar is 1 / 4.
    EXPECT_FLOAT_EQ(p.ImgSpeed, 0.25f);
    ASSERT_NE(p.Scrollbar, nullptr);
    struct Case {
        float value;
        int front;
    };
    for (const Case& c : {Case{0.6f, 2}, Case{0.63f, 3}}) {
        // The value is set between press and release, as a drag would do it. The snap is then left
        // to the panel as time passes.
        p.PointerDown();
        p.Scrollbar->setValue(c.value);
        p.PointerUp();
        engine().step(0.55);  // idle past half a second
        engine().step(0.05);
        engine().step(0.35);  // the 0.3 s slide
        // The bar must rest on the poster's own position, 2 x 0.25 = 0.5 or 3 x 0.25 = 0.75, and
        // not on the value where the finger let go.
        EXPECT_NEAR(p.Scrollbar->value(), c.front * 0.25f, 1e-4) << c.value;
        EXPECT_EQ(p.ImgIndex, c.front);
        for (int i = 0; i < 5; ++i) {
            engine::Node* page = p.ShareContent->find(std::to_string(i));
            // Exactly one page may look like the front one: it alone has its code node active and
            // stands at full scale, the other four shrink to 0.9.
            EXPECT_EQ(page->find("bg/BlackBg/dougou")->activeSelf(), i == c.front) << i;
            EXPECT_FLOAT_EQ(page->find("bg")->localScale().x, i == c.front ? 1.f : 0.9f);
        }
    }
}

TEST_F(SharePanel, TheGridShowsApprenticesGrowthAndEmptyCells) {
    struct Case {
        int apprentices;
        int cells;
    };
    for (const Case& c : {Case{4, 8}, Case{5, 8}, Case{0, 4}}) {
        // The list is static and outlives the panel, so it is emptied before each case. Otherwise
        // the apprentices of the case before would be counted too.
        M::AllDisipleData.list.clear();
        for (int i = 0; i < c.apprentices; ++i)
            M::AllDisipleData.list.push_back(apprentice(100 + i, "徒弟" + std::to_string(i), i == 0 ? 125 : 40));
        // The kept values are keyed by position in the list. Apprentice 0 went from 120 to 125 and
        // shows a badge of 5; apprentice 1 stayed at 40 and shows none.
        M::SetLastCoin({{0, 120}, {1, 40}});
        Panel_Share& p = open();
        p.LoadOk();
        engine().step(0.1);
        int filled = 0, empty = 0;
        // Filled and empty cells share one parent and are told apart only by the node name
        // "Empty".
        for (const auto& cell : p.WxContent->children()) (cell->name() == "Empty" ? empty : filled)++;
        EXPECT_EQ(filled, c.apprentices);
        EXPECT_EQ(filled + empty, c.cells) << c.apprentices << " apprentices";
        // With no apprentices the first child is an empty cell without name or badge, so these
        // checks need the larger cases.
        if (c.apprentices > 1) {
            engine::Node* first = p.WxContent->child(0);
            EXPECT_TRUE(shown(first, "BottomCoin/Topobj"));
            EXPECT_EQ(textOf(first, "BottomCoin/Topobj/AddCoin"), "5");
            EXPECT_EQ(textOf(first, "Wxname"), "徒弟0");
            EXPECT_FALSE(shown(p.WxContent->child(1), "BottomCoin/Topobj")) << "no growth, no badge";
        }
        // This list has one entry for each apprentice and none for the empty cells.
        ASSERT_EQ(p.la.size(), static_cast<std::size_t>(c.apprentices));
        p.Close();
        engine().step(0.6);
    }
}

TEST_F(SharePanel, TaskRowsCountWhatIsLeftToday) {
    // One withdrawal of 0.3 is already recorded and the row allows two, so 2 - 1 = 1 is left.
    M::shareWithdraw = {{Decimal::parse("0.3").value(), 1}};
    struct Case {
        int balance;
        bool ok, go;
    };
    // The balances lie on either side of the price of 300: having exactly the price is enough.
    for (const Case& c : {Case{299, false, true}, Case{300, true, false}}) {
        M::SetContributionCoin(c.balance);
        Panel_Share& p = open();
        engine::Node* row = p.WithdrawTaskContent->find("0");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(textOf(row, "SurplusNumber"), "今日剩余次数:1");
        EXPECT_EQ(shown(row, "TaskOk"), c.ok) << c.balance;
        EXPECT_EQ(shown(row, "TaskGo"), c.go) << c.balance;
        EXPECT_EQ(textOf(row, "Cost/WithdrawtaskTextNumber"), "300");
        EXPECT_EQ(textOf(row, "Cost/WithdrawtaskText"), "，提现<color=#DF5B2B>0.3</color>元");
        p.Close();
        engine().step(0.6);
    }
    // Now both uses are spent, 2 - 2 = 0. The balance is still the 300 set by the last case, so
    // the coins are not what blocks the row.
    M::shareWithdraw = {{Decimal::parse("0.3").value(), 2}};
    Panel_Share& p = open();
    engine::Node* row = p.WithdrawTaskContent->find("0");
    EXPECT_EQ(textOf(row, "SurplusNumber"), "今日剩余次数:0");
    EXPECT_TRUE(shown(row, "TaskOk"));
    EXPECT_FALSE(shown(row, "TaskGo"));
    engine().step(0.1);
    // A used-up row shows the same TaskOk node as one that can be paid out. Only the missing
    // button component tells them apart.
    EXPECT_EQ(row->find("TaskOk")->getComponent<engine::ui::Button>(), nullptr) << "a used-up task cannot be pressed";
}

TEST_F(SharePanel, TheRankingKeepsNamesWithTheirContributions) {
    Panel_Share& p = open();
    protocol::ContributionRankingList list;
    // The entries arrive out of order, with contributions 10, 30, 20 and 5. Sorting must move
    // whole entries, since sorting the numbers alone would put 30 beside the wrong name.
    list.list = {{1, "阿明", 10, 1}, {2, "小红", 30, 1}, {3, "老王", 20, 2}, {4, "大刘", 5, 1}};
    p.ShowRanking(list);
    engine().step(0.1);
    EXPECT_TRUE(p.ShareRankingRecord->activeSelf());
    const std::vector<std::pair<std::string, std::string>> expected{
        {"小红", "30"}, {"老王", "20"}, {"阿明", "10"}, {"大刘", "5"}};
    ASSERT_EQ(p.RecordViewContent->childCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        engine::Node* row = p.RecordViewContent->child(i);
        EXPECT_EQ(textOf(row, "RecordwxName"), expected[i].first);
        EXPECT_EQ(textOf(row, "RecordCoin/RecordCoin"), expected[i].second);
        // The first three places carry a picture. The fourth has none and shows its place as text
        // instead.
        EXPECT_EQ(shown(row, "TopImg"), i < 3);
    }
    EXPECT_EQ(textOf(p.RecordViewContent->child(3), "TopText"), "4");
}

TEST_F(SharePanel, TheTickerWalksAcrossItsMaskAndStartsAgainEveryElevenSeconds) {
    Panel_Share& p = open();
    ASSERT_NE(p.WalkingLanternText, nullptr);
    engine::Node& text = p.WalkingLanternText->node();
    // Positions are measured from the mask's centre, so its edges lie at -half and +half.
    const float half = text.parent()->getComponent<engine::ui::RectTransform>()->width() / 2;
    engine().step(3);
    EXPECT_EQ(p.WalkingLanternText->text(), "") << "the ticker starts with the apprentices' data";
    p.LoadOk();
    EXPECT_EQ(p.WalkingLanternText->text(), "恭喜<color=#DA4934>小小小</color>在活动中成功提现<color=#DA4934>0</color>元");
    const float width = p.WalkingLanternText->preferredWidth();
    // The edges are worked out from this width. If the text had hardly any, left and right would
    // fall together and the checks below would say little.
    ASSERT_GT(width, 200.f);
    // Left edge of the text relative to the mask's centre.
    auto left = [&] { return text.localPosition().x - width / 2; };
    // The node's position is taken as the middle of the text, so each edge is half a width away
    // from it.
    auto right = [&] { return text.localPosition().x + width / 2; };
    EXPECT_GE(left(), half) << "it enters from beyond the right edge";
    float last = left();
    bool crossed = false;
    // Twenty steps of half a second cover 10 s, by the end of which the text must have left the
    // mask on the far side.
    for (int i = 0; i < 20; ++i) {
        engine().step(0.5);
        EXPECT_LT(left(), last) << "always moving left, at " << (i + 1) * 0.5 << " s";
        last = left();
        // The flag stays set once a step has caught the text lying over the centre, because later
        // steps move it on.
        crossed = crossed || (left() < 0 && right() > 0);
    }
    EXPECT_TRUE(crossed) << "it passed the middle of the mask";
    EXPECT_LE(right(), -half) << "after the walk it has left by the left edge";
    engine().step(1.1);  // 11.1 s: the loop writes the text again and walks anew
    // The right edge was at or beyond the left border a moment ago. Finding it past the right
    // border shows that the walk began anew.
    EXPECT_GT(right(), half);
    EXPECT_EQ(p.WalkingLanternText->text(), "恭喜<color=#DA4934>小小小</color>在活动中成功提现<color=#DA4934>0</color>元");
    // The coloured runs sit side by side on one line.
    const auto& lines = p.WalkingLanternText->layout().lines;
    ASSERT_EQ(lines.size(), 1u);
    std::string joined;
    for (std::size_t i = 0; i < lines[0].runs.size(); ++i) {
        const auto& r = lines[0].runs[i];
        // Coloured runs are put in brackets, so a single comparison checks the words, their order
        // and which of them have a colour.
        joined += r.colorSet ? "[" + r.text + "]" : r.text;
        if (i > 0) {
            // A run may start no earlier than the one before it ends. The 0.01 allows for rounding
            // in the float sums.
            EXPECT_GE(r.x + 0.01f, lines[0].runs[i - 1].x + lines[0].runs[i - 1].width) << r.text;
        }
    }
    EXPECT_EQ(joined, "恭喜[小小小]在活动中成功提现[0]元");
}

TEST_F(SharePanel, ClosingKeepsTheContributionsForNextTime) {
    M::AllDisipleData.list = {apprentice(7, "甲", 33), apprentice(8, "乙", 12)};
    Panel_Share& p = open();
    p.LoadOk();
    // The handler is called directly with the button's node, so the test covers what the close
    // button does and not how a tap finds it.
    p.OnClick(*p.skin()->findInChildren("Btn_Close"));
    auto kept = M::GetLastCoin();
    ASSERT_EQ(kept.size(), 2u);
    // The key is the place in the list, 1 for the second apprentice, and not the uid 8. The grid
    // looks the values up the same way.
    EXPECT_EQ(kept[1], (protocol::LastTimeData{1, 12}));
}

// An open sheet dims the whole screen and takes its taps: a tap beside it, over the task rows,
// must not reach the withdrawal button underneath.
TEST_F(SharePanel, AnOpenSheetTakesTheTapsOfTheWholeScreen) {
    const std::pair<const char*, const char*> sheets[] = {{"Btn_Gongxian", "ShareRecord"}, {"Btn_Strategy", "MakeMoeneybg"}};
    Panel_Share& p = open();
    p.LoadOk();
    auto& events = engine().input().eventSystem();
    const engine::Vec2 besideTheSheet{540, 1880};  // the bottom edge, over the last task row
    // Something must already be hit at this point with both sheets closed. Without that, the check
    // further down would not show that the sheet covers anything.
    ASSERT_FALSE(events.raycastAll(besideTheSheet).empty());
    for (auto [button, name] : sheets) {
        SCOPED_TRACE(name);
        engine::Node* sheet = p.skin()->findInChildren(name);
        ASSERT_NE(sheet, nullptr);
        p.OnClick(*p.skin()->findInChildren(button));
        engine().step(0.1);
        ASSERT_TRUE(sheet->activeInHierarchy());
        auto hits = events.raycastAll(besideTheSheet);
        ASSERT_FALSE(hits.empty());
        engine::Node* top = hits.front().node.get();
        // The front hit is the one that gets the tap. It may be the sheet or any node inside it,
        // as both keep the tap from the row below.
        EXPECT_TRUE(top == sheet || (top && top->isChildOf(*sheet))) << (top ? top->name() : "nothing");
        // The first sheet is hidden again so that it cannot take the tap on behalf of the second.
        sheet->setActive(false);
    }
}

TEST_F(SharePanel, APictureOfTheScreen) {
    // The entries differ in status and total, and only the first has a kept value, so the picture
    // shows a badge of 125 - 120 = 5.
    M::AllDisipleData.list = {apprentice(7, "小明", 125, 2), apprentice(8, "阿花", 40), apprentice(9, "老王", 8)};
    M::AllDisipleData.disciple_contribution = 36;
    M::SetLastCoin({{0, 120}});
    M::SetContributionCoin(420);
    Panel_Share& p = open();
    p.LoadOk();
    engine().step(5);  // the ticker half way across its mask
    std::filesystem::create_directories("screenshots");
    ASSERT_TRUE(engine().screenshot("screenshots/share_panel.png"));
    // A size limit is only a rough check: a blank or single-coloured picture would compress to far
    // less.
    EXPECT_GT(std::filesystem::file_size("screenshots/share_panel.png"), 10000u);
    // The front poster, as the chat share writes it.
    engine::Node* front = p.ShareContent->find("0/bg");
    ASSERT_NE(front, nullptr);
    engine::Image poster = SharePopNew::Instance()->posterOf(*front->getComponent<engine::ui::Image>());
    ASSERT_FALSE(poster.empty());
    EXPECT_TRUE(engine::savePng(poster, "screenshots/share_poster.png"));
    p.OnClick(*p.skin()->findInChildren("Btn_Gongxian"));
    engine().step(0.2);
    ASSERT_TRUE(engine().screenshot("screenshots/share_record.png"));
}

}  // namespace
}  // namespace sharetest
