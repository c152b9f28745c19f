// What the board does around its cascades: celebrations, the end of a cascade, the board clear,
// the result dialog it queues, and boards built from bad tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "game/config/LevelConfig.h"
#include "game/core/board/EffectPool.h"
#include "game/data/UserNetData.h"
#include "game/framework/msg/IMsgReceiver.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/view/PM.h"
#include "game/services/DotManager.h"
#include "tests/game/core_board/BoardFixture.h"

namespace boardtest {
namespace {

// ---------------------------------------------------------------- celebrations

struct CelebrateCase {
    // Number of tiles in the chain being praised.
    int count;
    // With 1 the praise words appear; with 2 the chain earns its combo sound alone.
    int shoptype;
    std::vector<std::string> sounds;  // in order
    const char* word;                 // effect shown, or ""
};

class CelebrateTest : public BoardTest, public ::testing::WithParamInterface<CelebrateCase> {};

// Calls ShowCelebrate directly, so the count can be chosen freely without dragging a chain of that
// length.
TEST_P(CelebrateTest, LongerChainsEarnLouderPraise) {
    StartBoard();
    const CelebrateCase& c = GetParam();
    board().shopCon.shoptype = c.shoptype;
    // Building the board may already have played sounds; only records from this index on belong to
    // the celebration.
    std::size_t from = engine().backend().audioDevice().records().size();
    board().ShowCelebrate(c.count);
    std::vector<std::string> heard;
    const auto& records = engine().backend().audioDevice().records();
    // Clips are recorded with their folder, so the text after the last slash is kept:
    // Sources/eff_music/comb_3 becomes comb_3.
    for (std::size_t i = from; i < records.size(); ++i)
        if (records[i].kind == engine::AudioRecord::Kind::Play) heard.push_back(records[i].clip.substr(records[i].clip.rfind('/') + 1));
    EXPECT_EQ(heard, c.sounds);
    std::vector<std::string> shown;
    // Entries of the map can hold an empty reference, which is why the reference is tested before
    // the node behind it.
    for (auto& [word, ref] : board().great)
        if (ref && ref->activeSelf()) shown.push_back(word);
    EXPECT_EQ(shown, std::string(c.word).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.word});
}

// Lengths 3, 4 and 5 have a combo sound of their own, and from 6 on it is comb_lots. Praise starts
// at 5 with great, changes at 7 to awesome and at 9 to excellent, and 14 still gets excellent.
// Both sides of these steps are covered.
INSTANTIATE_TEST_SUITE_P(
    Board, CelebrateTest,
    ::testing::Values(CelebrateCase{3, 1, {"comb_3"}, ""}, CelebrateCase{4, 1, {"comb_4"}, ""},
                      CelebrateCase{5, 1, {"comb_5", "great"}, "great"}, CelebrateCase{6, 1, {"comb_lots", "great"}, "great"},
                      CelebrateCase{7, 1, {"comb_lots", "awesome_partner", "awesome"}, "awesome"},
                      CelebrateCase{8, 1, {"comb_lots", "awesome_partner", "awesome"}, "awesome"},
                      CelebrateCase{9, 1, {"comb_lots", "excellent_partner", "excellent"}, "excellent"},
                      CelebrateCase{14, 1, {"comb_lots", "excellent_partner", "excellent"}, "excellent"},
                      CelebrateCase{5, 2, {"comb_5"}, ""}, CelebrateCase{9, 2, {"comb_lots"}, ""}),
    [](const auto& tc) {
        // Counts 5 and 9 occur for both shop types, and the suffix keeps the generated test names
        // unique, as the test framework requires.
        return "count_" + std::to_string(tc.param.count) + (tc.param.shoptype == 2 ? "_mahjong" : "");
    });

// ---------------------------------------------------------------- end of a cascade

// What the board asked the dialog queue to show. These tests register no dialog classes, and
// the queue skips a dialog it has no class for, so the request is caught on its way.
struct ShownDialogs {
    std::vector<PM::PanelInfo> list;
    ShownDialogs() {
        // The hook captures this object's address, so the recorder has to stay where it was built
        // for as long as the hook is installed.
        PM::Instance().SetShowHook([this](PanelName name, const ParamList& args) { list.push_back({name, args}); });
    }
    // An empty hook replaces the capturing one before the list goes away; otherwise PM, which
    // outlives this local object, would call into a dead recorder.
    ~ShownDialogs() { PM::Instance().SetShowHook({}); }
};

// Gives the registration a receiver to belong to; the counting itself is done by the lambda
// registered with it.
class Listener : public IMsgReceiver {
public:
    int heard = 0;
};

TEST_F(BoardTest, UndecidedLevelUnlocksAndReportsTheMove) {
    StartBoard();
    Listener tip;
    MsgDispatcher::RegisterMsg(&tip, msg::MoneyTipMerge, {&tip, [&tip](const ParamList&) { ++tip.heard; }});
    // Locked by hand, as during a cascade, so that the unlock below can be seen to come from
    // CheckLevelEnd.
    GameMng::Instance().canOperate = false;
    board().CheckLevelEnd();
    EXPECT_EQ(tip.heard, 1);
    EXPECT_TRUE(GameMng::Instance().canOperate);
    EXPECT_TRUE(PM::Instance().mAppendPanel.empty());
}

// Walks the win in steps: the shake, the burst of all tiles, the end of the clear, and only then
// the result dialog. The dialog needs both matchEnd and a call of LevelEnd, here in that order;
// the next test has them the other way round.
TEST_F(BoardTest, ServedOrdersClearTheBoardThenTheWinWaitsForLevelEnd) {
    StartBoard();
    ShownDialogs shown;
    GameMng& gm = GameMng::Instance();
    gm.canOperate = false;
    // With taskEnd set, CheckLevelEnd starts clearing the board instead of unlocking it.
    gm.taskEnd = true;
    board().CheckLevelEnd();
    EXPECT_EQ(Played("bao"), 0);
    // The bursts come kClearShake after the call, and the extra 0.05 s carries the clock past that
    // moment.
    engine().step(MatchGame::kClearShake + 0.05);
    for (const auto& c : BoardShape::Cells()) {
        MatchItem* t = board().ItemAt(c.row, c.column);
        // A cleared cell may be empty or still point at a hidden tile; both count as cleared.
        EXPECT_TRUE(!t || t->status == ItemStatus::hide);
    }
    EXPECT_EQ(Played("bao"), 52) << "every tile bursts";
    EXPECT_FALSE(gm.matchEnd);
    // Bursting alone does not finish the match. matchEnd is set only after this further wait.
    engine().step(MatchGame::kClearEnd);
    EXPECT_TRUE(gm.matchEnd);
    EXPECT_TRUE(PM::Instance().mAppendPanel.empty()) << "the order side has not decided yet";
    EXPECT_FALSE(gm.canOperate);
    // The board has already finished, so the dialog is requested within this call and no further
    // frame is needed.
    gm.LevelEnd(true);
    ASSERT_EQ(shown.list.size(), 1u);
    EXPECT_EQ(shown.list[0].name, PanelName::Panel_Level_Up);
}

TEST_F(BoardTest, LevelDecidedBeforeTheClearEndsOpensTheResultWhenItEnds) {
    StartBoard();
    ShownDialogs shown;
    GameMng& gm = GameMng::Instance();
    gm.taskEnd = true;
    // The decision comes while matchEnd is still unset, so it is remembered and no dialog is
    // requested yet.
    gm.LevelEnd(true);
    EXPECT_TRUE(PM::Instance().mAppendPanel.empty()) << "the board is still playing";
    board().CheckLevelEnd();
    // Covers shake and clear in one step; the end of the clear then finds the earlier decision and
    // opens the dialog without a second LevelEnd.
    engine().step(MatchGame::kClearShake + MatchGame::kClearEnd + 0.05);
    ASSERT_EQ(shown.list.size(), 1u);
    EXPECT_EQ(shown.list[0].name, PanelName::Panel_Level_Up);
}

// A lost level skips the board clear: taskEnd is not set, so the dialog is requested inside
// CheckLevelEnd with no time passing. The board stays locked behind it.
TEST_F(BoardTest, MovesRunOutWithoutTheOrdersServedOpensTheFailDialog) {
    StartBoard();
    ShownDialogs shown;
    GameMng& gm = GameMng::Instance();
    gm.canOperate = false;  // as after the release of the last move's chain
    gm.LevelEnd(false);
    board().CheckLevelEnd();
    ASSERT_EQ(shown.list.size(), 1u);
    EXPECT_EQ(shown.list[0].name, PanelName::Panel_Fail);
    EXPECT_TRUE(shown.list[0].param.empty());
    EXPECT_FALSE(gm.canOperate);
}

// ---------------------------------------------------------------- the result dialog

struct ResultCase {
    const char* name;
    int level;  // inside shop 1; 0 means the shop's last level
    bool win;
    PanelName panel;
};

class ChangeLevelTest : public BoardTest, public ::testing::WithParamInterface<ResultCase> {};

// Calls ChangeLevel directly with the outcome already set, which leaves the clear and its waiting
// times out. Dialog, saved progress and analytics events are then checked together for one
// outcome.
TEST_P(ChangeLevelTest, QueuesTheResultAndReportsIt) {
    StartBoard();
    ShownDialogs shown;
    const ResultCase& c = GetParam();
    GameMng& gm = GameMng::Instance();
    const ShopConfig& shop = *ShopConfig::Get(gm.gModel.shopId);
    // Level numbers count from 1, so the size of levelCount is the number of the last level.
    gm.gModel.Level = c.level ? c.level : int(shop.levelCount.size());
    // Init has to follow the change of gModel.Level, so that the board is set up for the level
    // whose id the events must carry.
    board().Init();
    const LevelConfig& level = shop.LevelAt(gm.gModel.Level);
    // A recognisable number that must come back in the elimination_number event; it is set after
    // Init so that setting up the board cannot replace it.
    board().elimination_number = 7;
    gm.isWin = c.win;
    // Drops the events sent while the boards were built, so the counts below cover ChangeLevel
    // alone.
    DotManager::Instance().clearRecord();
    board().ChangeLevel();

    ASSERT_EQ(shown.list.size(), 1u);
    const PM::PanelInfo& dialog = shown.list[0];
    EXPECT_EQ(dialog.name, c.panel);
    std::vector<std::pair<std::string, nlohmann::json>> events;
    // Events for other services are left out, so the positions checked below count analytics
    // events only.
    for (const auto& e : DotManager::Instance().sentEvents())
        if (e.service == DotManager::Service::Analytics) events.emplace_back(e.name, e.properties);
    if (!c.win) {
        EXPECT_TRUE(dialog.param.empty());
        // Losing must not advance the saved progress.
        EXPECT_EQ(UserNetData::Instance().getUserNetInfo().passLevel, 0);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].first, "revive_dialog_show");
        EXPECT_EQ(events[0].second, (nlohmann::json{{"level_ID", level.id}}));
        EXPECT_EQ(events[1].first, "Level_Finish");
        EXPECT_EQ(events[1].second, (nlohmann::json{{"Game_Finish_Type", 2}, {"level_ID", level.id}}));
        // A loss reports two events and a win three, so the checks below do not apply to it.
        return;
    }
    EXPECT_EQ(UserNetData::Instance().getUserNetInfo().passLevel, 1) << "the pass count is saved";
    if (c.panel == PanelName::Panel_Win) EXPECT_EQ(dialog.param.get<int>(0), level.clientNum) << "the shop's last level shows its customers";
    else EXPECT_EQ(dialog.param.get<int>(0), 1) << "any other level shows the new pass count";
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].first, "level_up");
    // A finish type of 1 goes with a win, where the lost branch above expects 2.
    EXPECT_EQ(events[1].second, (nlohmann::json{{"Game_Finish_Type", 1}, {"level_ID", level.id}}));
    EXPECT_EQ(events[2].first, "elimination_number");
    EXPECT_EQ(events[2].second, (nlohmann::json{{"level_ID", level.id}, {"eliminationNum", 7}}));
}

INSTANTIATE_TEST_SUITE_P(Board, ChangeLevelTest,
                         ::testing::Values(ResultCase{"lost", 1, false, PanelName::Panel_Fail},
                                           ResultCase{"won", 1, true, PanelName::Panel_Level_Up},
                                           ResultCase{"won_the_shops_last_level", 0, true, PanelName::Panel_Win}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---------------------------------------------------------------- bad tables

// Tables of its own in an asset folder with no pictures or prefabs at all.
class BadTablesTest : public BoardTest {
protected:
    // The tables are written while the configuration is still being made, so they are on disk
    // before an engine can be built from it.
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = BoardTest::makeConfig();
        std::filesystem::create_directories(assets_.path() / "Config");
        // The shop lists level ids 1 and 500, but the level table has a row for id 1 only. Level
        // number 2 therefore leads to a missing row.
        write("Config/ShopConfig.json",
              R"({"version": "t", "datas": [{"id": 1, "name": "测试", "color": "F6C88A", "shoptype": 1,
                  "isUnite": false, "levelCount": [1, 500]}]})");
        // The empty random list leaves level 1 without kinds to draw from, which the kind list
        // test relies on.
        write("Config/LevelConfig.json",
              R"({"version": "t", "datas": [{"id": 1, "clientNum": 3, "stepNum": 9, "reviveStep": 3,
                  "random": [], "taskPro": [3]}]})");
        c.assetDir = assets_.str();
        return c;
    }
    // Opens the file without making its folder, so makeConfig has to create Config first.
    void write(const std::string& path, const std::string& text) { std::ofstream(assets_.path() / path) << text; }

    testsupport::TempDir assets_;
};

struct BadCase {
    const char* name;
    // Shop id, then the level number inside that shop.
    GameModel model;
    const char* logged;
};

class BadTablesBoardTest : public BadTablesTest, public ::testing::WithParamInterface<BadCase> {};

// The bad model is put in after a normal start, so the fault is met by a second Init. A message
// must be logged and the board must still be filled.
TEST_P(BadTablesBoardTest, IsLoggedAndTheBoardStillPlays) {
    StartBoard();
    // The tables already log while the first board starts; clearing here ties the expected text to
    // the Init below.
    log_.clear();
    GameMng::Instance().gModel = GetParam().model;
    board().Init();
    EXPECT_TRUE(log_.contains(GetParam().logged)) << GetParam().logged;
    engine().stepFrames(1);
    ExpectBoardFull();
    // Init may have started a reshuffle, which locks the board for a while. A locked board passes
    // only if its new arrangement already has a move.
    EXPECT_TRUE(GameMng::Instance().canOperate || board().HasMove());
}

// Shop 42 has no row. Level number 2 of shop 1 resolves to id 500, which has no row. Level number
// 9 lies beyond the two entries of levelCount.
INSTANTIATE_TEST_SUITE_P(Board, BadTablesBoardTest,
                         ::testing::Values(BadCase{"unknown_shop", GameModel(42, 1), "unknown shop id 42"},
                                           BadCase{"level_id_not_in_the_table", GameModel(1, 2), "500"},
                                           BadCase{"level_number_past_the_shop", GameModel(1, 9), "no level number 9"}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(BadTablesTest, EmptyKindListIsLoggedOnceAndTheBuiltInKindsFill) {
    StartBoard();
    EXPECT_EQ(log_.count("level 1 (row 0) has no usable random"), 1) << "named as the table loads";
    // The kinds of the built-in row stand in for the empty list, so each tile's kind must be one
    // of them.
    const std::vector<int> safe = LevelConfig::BuiltinRow().random;
    for (const auto& c : BoardShape::Cells())
        EXPECT_NE(std::find(safe.begin(), safe.end(), item(c.row, c.column).level), safe.end());
    Lay({{3, 1}, {3, 2}, {3, 3}});
    Drag({{3, 1}, {3, 2}, {3, 3}});
    Release();
    // Long enough for the removal and the refill, which draws new kinds and so meets the empty
    // list again.
    engine().step(3.0);
    EXPECT_EQ(log_.count("no usable random"), 1) << "refills do not repeat it";
    ExpectBoardFull();
}

// With no picture and no prefab on disk the tile must still have a renderer with a texture, so
// that it stays visible and playable. The log names both missing resources.
TEST_F(BadTablesTest, MissingPicturesAreLoggedAndShownAsStandIns) {
    StartBoard();
    EXPECT_TRUE(log_.contains("Texture/1/1"));
    auto* icon = item(4, 4).icon.get();
    ASSERT_NE(icon, nullptr);
    auto* r = icon->getComponent<engine::SpriteRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->sprite().texture);
    EXPECT_EQ(r->sprite().texture->name(), "standin/goods/1");
    EXPECT_TRUE(log_.contains("Prefabs/gameItem")) << "the missing tile template is named";
}

}  // namespace
}  // namespace boardtest
