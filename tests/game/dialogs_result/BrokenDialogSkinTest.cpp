// Result dialogs on broken skins: a dialog whose skin lacks its way out is not shown, and the
// level flow moves on without it instead of waiting for ever.

#include "game/core/customer/ControlCustomer.h"
#include "tests/game/dialogs_result/ResultFixture.h"
#include "tests/support/game/BrokenAssets.h"

namespace resulttest {
namespace {

using brokenassets::Break;

// The real asset folder with one dialog skin broken as the parameter says.
template <const char* File>
class BrokenSkin : public ResultTest, public ::testing::WithParamInterface<Break> {
protected:
    // The engine gets a temp folder as its asset folder, and brokenassets::Make prepares that
    // folder before the config is returned. The made_ flag keeps a repeated call from preparing it
    // again, while each call still points assetDir at the same folder.
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = ResultTest::makeConfig();
        if (!made_) brokenassets::Make(assets_.path(), File, GetParam());
        made_ = true;
        c.assetDir = assets_.str();
        return c;
    }
    // The breaks that keep a readable file name the node the dialog lacks.
    bool namesTheNode() const { return GetParam() == Break::WrongTypes || GetParam() == Break::HalfTheNodes; }

    testsupport::TempDir assets_;
    bool made_ = false;
};

// A string literal can't be a template argument, so each path is a named array with static storage
// that BrokenSkin can take as File.
constexpr char kLevelUpSkin[] = "Panel/Panel_Level_Up.json";
constexpr char kCompleteSkin[] = "Panel/Panel_Complete.json";
using BrokenLevelUpSkin = BrokenSkin<kLevelUpSkin>;
using BrokenGiveUpSkin = BrokenSkin<kCompleteSkin>;

TEST_P(BrokenLevelUpSkin, IsNotShownAndTheNextLevelStillComes) {
    Enter(1, 1);
    log_.clear();
    // The dialog is queued by hand, so the test needs no played level and depends only on how the
    // queue treats a refused dialog.
    PM::Instance().appendPanel(PanelName::Panel_Level_Up, {3});
    engine().stepFrames(1);
    EXPECT_EQ(Open(PanelName::Panel_Level_Up), nullptr) << "a dialog without a way out is not opened";
    EXPECT_TRUE(log_.contains("Panel_Level_Up")) << "the refusal is logged with the dialog's name";
    if (namesTheNode()) {
        EXPECT_TRUE(log_.contains("Btn_Close")) << "and with the node it lacks";
    }
    EXPECT_EQ(parts_.result->shown(), LevelResultLine::TextFor(PanelName::Panel_Level_Up)) << "the line stands in";
    // The 0.1 carries the clock just past the time the result line is held, after which the level
    // must have gone from 1 to 2.
    engine().step(LevelResultLine::kLevelUpHold + 0.1);
    EXPECT_EQ(gm().gModel.Level, 2) << "the flow moved on";
    EXPECT_TRUE(PM::Instance().mAppendPanel.empty());
    EXPECT_EQ(DataConstant::NUMBER_LEVEL_PASS, 0) << "a dialog that never showed counts nothing";
}

TEST_P(BrokenGiveUpSkin, GivingUpStartsTheLevelAgainAtOnce) {
    Enter(1, 3);
    // One move against 99 orders makes a loss certain, whatever the bot does.
    ControlCustomer::Ins()->MaxSteps = 1;
    ControlCustomer::Ins()->Levelok = 99;
    ASSERT_TRUE(PlayToEnd(60));
    PanelBase* fail = WaitFor(PanelName::Panel_Fail);
    ASSERT_NE(fail, nullptr);
    ASSERT_TRUE(gm().levelEnd);
    // Cleared after the fail dialog is open, so a "Btn_Close" found below was logged by the click
    // and what follows it.
    log_.clear();
    Click(*fail, "Btn_Close");
    EXPECT_EQ(Open(PanelName::Panel_Fail), nullptr);
    EXPECT_EQ(Open(PanelName::Panel_Complete), nullptr);
    if (namesTheNode()) {
        EXPECT_TRUE(log_.contains("Btn_Close")) << "the missing node is named";
    }
    engine().stepFrames(2);
    EXPECT_FALSE(gm().levelEnd) << "the level is played again";
    // MaxSteps was forced to 1 above, so finding the level's own stepNum here shows that the level
    // was really set up afresh.
    EXPECT_EQ(ControlCustomer::Ins()->MaxSteps, gm().match()->levelCon.stepNum);
}

const auto kBreakName = [](const ::testing::TestParamInfo<Break>& p) { return std::string(brokenassets::NameOf(p.param)); };
INSTANTIATE_TEST_SUITE_P(Breaks, BrokenLevelUpSkin, ::testing::ValuesIn(brokenassets::AllBreaks()), kBreakName);
INSTANTIATE_TEST_SUITE_P(Breaks, BrokenGiveUpSkin, ::testing::ValuesIn(brokenassets::AllBreaks()), kBreakName);

}  // namespace
}  // namespace resulttest
