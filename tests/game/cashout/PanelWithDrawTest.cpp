// The withdraw panel over a loopback game server: the screen without a configuration (balance,
// a clear message and a retry), the tier badges and selection before and after an accepted
// application, the refusals with their toasts, the binding display, the history rows, the small
// panel, and a picture of the panel for a person to look at.

#include "game/cashout/Panel_WithDraw.h"

#include <filesystem>

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/cashout/WdData.h"
#include "game/data/CommDataManager.h"
#include "game/data/UserNetData.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/view/ViewRegistry.h"
#include "game/framework/widgets/WidgetReaders.h"
#include "game/net/CommHttpDataManager.h"
#include "game/services/AndroidSend.h"
#include "game/standins/host/DesktopHost.h"
#include "protocol/Fields.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "tests/game/data/StoreFixture.h"
#include "tests/game/net/NetFixture.h"

namespace {

using json = nlohmann::json;
using nettest::Reply;
using nettest::Seen;

// Three tiers, one for each way a count can behave: 0.3 is used up by a single withdrawal, 1 can
// be taken three times, and -1 marks 5 as unlimited. The lists given to loaded() follow this
// order.
const char* kConfig = R"({"money_level":[{"money":0.3,"count":1},{"money":1,"count":3},{"money":5,"count":-1}]})";

// Runs the real panel against the loopback server. A test first prepares its state with login(),
// loaded() and server answers, and then calls open(), because the panel reads that state as it
// opens. Without loaded() there are no tiers. Afterwards the helpers read the node tree, the log
// and the server's request counts, so the checks cover what a player would see and what was really
// sent.
class WithdrawPanel : public nettest::NetTest {
protected:
    engine::EngineConfig makeConfig() override {
        auto c = NetTest::makeConfig();
        c.drawFrames = true;
        return c;
    }
    void SetUp() override {
        NetTest::SetUp();
        WidgetReaders::EnsureRegistered(engine().resources());
        engine::Node& canvas = engine().createNode("Canvas");
        canvas.setLayer(5);
        canvas.addComponent<engine::ui::RectTransform>();
        canvas.addComponent<engine::ui::Canvas>();
        ViewRegistry::RegisterPanel<Panel_WithDraw>(PanelName::Panel_WithDraw);
        ViewRegistry::RegisterPanel<Panel_WD>(PanelName::Panel_WD);
        AndroidSend::setHost(std::make_shared<DesktopHost>(engine()));
        // The manager's fields are filled in directly, with no start-up run. baseUrl leads to the
        // loopback server, which is what lets count() and seenLast() see the requests.
        WithDrawManager& m = WithDrawManager::Instance();
        m.baseUrl = server().url();
        m.userId = "42";
        m.appId = "101";
        m.appKey = nettest::kKey;
        m.configKey = "shoplink_wd_1";
        m.spKey = "2024-3-7";
        m.openId = "oWx-1";
        // Default answers with no data and no history. A test that needs others registers them for
        // the same path before open().
        server().answer("/en/user/data", 0, nullptr);
        server().answer("/en/get/userwithdraw", 0, {{"GetUserWithdrawResp", nullptr}});
        login("oWx-1");
        // Amounts are parsed from text into Decimal, so the balance checks can ask for exact
        // equality.
        CommDataManager::Instance().setCurrentMoney(*Decimal::parse("12.3"));
    }
    void TearDown() override {
        // The panel goes first, while the engine and the server from the base fixture are still
        // there.
        PanelMgr::Instance().DestroyPanel(PanelName::Panel_WithDraw);
        NetTest::TearDown();
    }
    // Stores the player without a request. An empty openid makes an unbound player, and calling
    // this again replaces the player from SetUp.
    void login(const std::string& openid) {
        CommLoginResponse r;
        r.ID = 42;
        r.is_black = 1;
        r.openid = openid;
        r.name = "小明";
        CommHttpDataManager::Instance().saveUserInfo(r);
    }
    // The configuration and a record of today with these counts, as the start-up leaves them.
    void loaded(std::vector<int> counts) {
        WdConfigInfoBean config = *protocol::parse<WdConfigInfoBean>(kConfig);
        WithDrawInfo info;
        // The counts are matched to the tiers by position, so there may be no more of them than
        // the three tiers of kConfig: {1, 3, -1} gives 0.3 one withdrawal, 1 three, and 5 no
        // limit.
        for (std::size_t i = 0; i < counts.size(); ++i) info.leave_num.push_back({config.money_level[i].money, counts[i]});
        // The same text as m.spKey in SetUp; the two have to change together for this to remain a
        // record of today.
        info.lastDate = "2024-3-7";
        info.loginDay = 2;
        config.info = info;
        WdData::Instance().wdConfigInfoBean = config;
    }
    Panel_WithDraw& open(const ParamList& args = {}) {
        PanelMgr::Instance().ShowPanel(PanelName::Panel_WithDraw, args);
        // The step gives the panel time to open, and settle() comes after it because the tests
        // read tiers and history rows as soon as this returns.
        engine().step(0.6);
        settle();
        auto* p = dynamic_cast<Panel_WithDraw*>(PanelMgr::Instance().Find(PanelName::Panel_WithDraw));
        EXPECT_NE(p, nullptr);
        return *p;
    }
    static engine::Node* part(Panel_WithDraw& p, const std::string& path) {
        // The first name anywhere below the skin, the rest of the path below it.
        const auto slash = path.find('/');
        // For "Btn_wd/Text" this looks for Btn_wd at any depth and then for Text from there.
        // Without a slash, substr takes the whole path as the name.
        engine::Node* n = p.skin() ? p.skin()->findInChildren(path.substr(0, slash)) : nullptr;
        if (n && slash != std::string::npos) n = n->find(path.substr(slash + 1));
        // gtest allows ASSERT only in functions returning void, so a missing node is recorded here
        // and the null is handed back; click() checks for it.
        EXPECT_NE(n, nullptr) << path;
        return n;
    }
    static std::string text(engine::Node* n, const std::string& path = "") {
        engine::Node* t = n && !path.empty() ? n->find(path) : n;
        auto* c = t ? t->getComponent<engine::ui::Text>() : nullptr;
        // A missing node or Text gives a marker instead of a crash, so the comparison in the test
        // fails with something readable.
        return c ? c->text() : "<no text>";
    }
    // Calls the panel's handler directly, without pointer input, and settles so that the reply to
    // a request has been handled before the test goes on.
    void click(Panel_WithDraw& p, const std::string& name) {
        if (engine::Node* n = part(p, name)) p.OnClick(*n);
        settle();
    }
    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        // 7 is the length of "toast: ", so just the message is kept. The order is that of the log,
        // which makes back() the latest toast.
        for (const engine::LogRecord& r : log_.records())
            if (auto at = r.line.find("toast: "); at != std::string::npos) out.push_back(r.line.substr(at + 7));
        return out;
    }
    // One tier as the player sees it. badge is empty when the badge picture is hidden, which
    // differs from a visible badge without words.
    struct Badge {
        std::string label;
        std::optional<std::string> badge;
        bool usable;
    };
    // The strings are copied out of the nodes, so a list taken before a click can still be
    // compared after it.
    static std::vector<Badge> badges(Panel_WithDraw& p) {
        std::vector<Badge> out;
        for (WdToggleItem& item : p.tiers().items()) {
            engine::Node* b = item.node->find("Image");
            out.push_back({text(item.node.get(), "Label"),
                           b && b->activeSelf() ? std::optional<std::string>(text(b, "num")) : std::nullopt,
                           item.toggle() && item.toggle()->interactable()});
        }
        return out;
    }
};

TEST_F(WithdrawPanel, WithoutAConfigurationItShowsTheBalanceAndARetry) {
    Panel_WithDraw& p = open();
    EXPECT_EQ(text(part(p, "TotalMoney")), "12.30");
    ASSERT_TRUE(part(p, "ConfigState")->activeSelf());
    EXPECT_EQ(text(part(p, "ConfigText")), "提现配置加载中");
    EXPECT_TRUE(p.tiers().items().empty());

    // Without a configuration the click is answered on the spot with the words already shown in
    // ConfigText, and no application reaches the server.
    click(p, "Btn_wd");
    EXPECT_EQ(toasts().back(), "提现配置加载中");
    EXPECT_TRUE(part(p, "Btn_wd/Text")->activeSelf()) << "the button is usable again";
    EXPECT_EQ(server().count("/en/set/userwithdraw"), 0u);

    // The retry loads the chain again; with the server back the tiers appear.
    server().answer("/en/user/config", 0, {{"value", kConfig}});
    // The two answers are registered only after the first attempt, which therefore had no
    // configuration to work with. value holds kConfig as a string, and its three tiers are the
    // three items expected below.
    server().answer("/en/get/userdata", 0, {{"user_id", 42}, {"app_id", 101}, {"data", json::array()}});
    click(p, "Btn_retry");
    // click() has settled once already; the load is a chain of requests, and the second call
    // leaves room for the later ones.
    settle();
    EXPECT_FALSE(part(p, "ConfigState")->activeSelf());
    EXPECT_EQ(p.tiers().items().size(), 3u);
}

TEST_F(WithdrawPanel, BadgesSelectionAndAnAcceptedApplication) {
    loaded({1, 3, -1});
    server().answer("/en/set/userwithdraw", 0, json::object());
    // The argument 1 opens the panel with Shou visible; the accepted application further down
    // hides it again.
    Panel_WithDraw& p = open({1});
    EXPECT_TRUE(part(p, "Shou")->activeSelf());
    EXPECT_EQ(text(part(p, "UserId")), "ID:42");
    auto before = badges(p);
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before[0].badge, "剩余1次");
    EXPECT_EQ(before[1].badge, "剩余3次");
    EXPECT_EQ(before[2].badge, "不限次数");
    EXPECT_EQ(before[0].label, "0.3元");
    EXPECT_EQ(p.selectIndex, 0);

    click(p, "Btn_wd");
    settle();
    EXPECT_EQ(toasts().back(), "申请成功");
    auto body = json::parse(seenLast("/en/set/userwithdraw").body);
    // dump() compares the JSON text, so the amount must be sent as the number 0.3: a string would
    // show its quotes, and a rounding error would show its extra digits.
    EXPECT_EQ(body.at("withdraw_value").dump(), "0.3");
    // 12.3 - 0.3 is exactly 12 in Decimal.
    EXPECT_EQ(CommDataManager::Instance().getCurrentMoney(), *Decimal::parse("12"));
    auto after = badges(p);
    ASSERT_EQ(after.size(), 3u);
    // The single withdrawal of the first tier is spent, so its badge goes, its toggle is locked
    // and the selection moves on to the second tier.
    EXPECT_FALSE(after[0].badge.has_value());
    EXPECT_FALSE(after[0].usable);
    EXPECT_EQ(p.selectIndex, 1);
    EXPECT_EQ(text(part(p, "WdTitleText")), "次日提现金额可恢复");
    // Read from UserNetData and not from the panel, so this checks what the acceptance left in the
    // player's stored record.
    const UserNetInfo play = UserNetData::Instance().getUserNetInfo();
    EXPECT_EQ(play.wdIndex, 1);
    EXPECT_EQ(play.adCount, 0);
    EXPECT_FALSE(play.has100);
    EXPECT_TRUE(p.isWdSuccess);
    EXPECT_FALSE(part(p, "Shou")->activeSelf());
}

TEST_F(WithdrawPanel, RefusalsReachTheToast) {
    // The first two cases are refused before a request is made: 0.29 is just below the 0.3 tier,
    // and tier 1 is chosen while tier 0 still has a withdrawal left. The others get as far as the
    // server, whose code selects the words; 99 stands for a code without words of its own.
    struct Case {
        const char* name;
        const char* balance;
        int select;
        std::string reply;  // empty: nothing may be sent
        const char* toast;
    } cases[] = {
        {"balance", "0.29", 0, "", "余额不足"},
        {"order", "5", 1, "", "请依次提现"},
        {"day limit", "5", 0, R"({"code":10000005,"msg":"","data":null})", "申请失败:当日次数达到上限"},
        {"server balance", "5", 0, R"({"code":10000007,"msg":"","data":null})", "申请失败:余额不足"},
        {"device", "5", 0, R"({"code":10000026,"msg":"","data":null})", "申请失败:检测到您是不合法用户不允许提现"},
        {"other", "5", 0, R"({"code":99,"msg":"","data":null})", "申请失败:提现失败"},
    };
    loaded({1, 3, -1});
    // One panel serves all the cases, so a refusal that used up a count or left the button
    // disabled would also upset the cases after it.
    Panel_WithDraw& p = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's count runs on through the loop, so each case compares with the value from
        // just before its own click.
        const std::size_t sent = server().count("/en/set/userwithdraw");
        // A refusal arrives as HTTP 200 with its code in the body. The handler is set for the
        // empty replies too, where the unchanged count shows that it was not called.
        server().on("/en/set/userwithdraw", [r = c.reply](const Seen&) { return Reply{200, r}; });
        CommDataManager::Instance().setCurrentMoney(*Decimal::parse(c.balance));
        // Set directly, which also brings the selection back to tier 0 after the order case.
        p.selectIndex = c.select;
        click(p, "Btn_wd");
        settle();
        ASSERT_FALSE(toasts().empty());
        EXPECT_EQ(toasts().back(), c.toast);
        EXPECT_EQ(server().count("/en/set/userwithdraw"), sent + (c.reply.empty() ? 0 : 1));
        EXPECT_EQ(CommDataManager::Instance().getCurrentMoney(), *Decimal::parse(c.balance));
        EXPECT_TRUE(part(p, "Btn_wd/Text")->activeSelf());
        EXPECT_EQ(badges(p)[0].badge, "剩余1次");
    }
}

TEST_F(WithdrawPanel, UnboundPlayersAreSentToWechat) {
    // Replaces the bound player from SetUp, and does so before open() so that the panel is first
    // drawn unbound.
    login("");
    loaded({1, 3, -1});
    Panel_WithDraw& p = open();
    EXPECT_TRUE(part(p, "Btn_wxLogin")->activeSelf());
    EXPECT_FALSE(part(p, "WxInfo")->activeSelf());
    click(p, "Btn_wd");
    EXPECT_EQ(server().count("/en/set/userwithdraw"), 0u);
    bool asked = false;
    // The request to bind goes to the host, not to the game server, so the log is where it can be
    // seen.
    for (const engine::LogRecord& r : log_.records()) asked = asked || r.line.find("loginWx") != std::string::npos;
    EXPECT_TRUE(asked);
    EXPECT_TRUE(part(p, "Btn_wd/Text")->activeSelf());

    // After the bind the panel shows the account.
    login("oWx-2");
    // login() only changes the stored player; this message is what makes the open panel read it
    // again, and it does so before SendMsg returns.
    MsgDispatcher::SendMsg(nullptr, msg::EventLogin, {});
    EXPECT_FALSE(part(p, "Btn_wxLogin")->activeSelf());
    EXPECT_TRUE(part(p, "WxInfo")->activeSelf());
    EXPECT_EQ(text(part(p, "WxName")), "小明");
}

TEST_F(WithdrawPanel, HistoryRowsAndTheRecount) {
    // In this notation the sign is reversed, so CST-8 is eight hours ahead of UTC. 1709776800 is
    // 02:00 UTC on 7 March 2024 and shows as 10:00; without a fixed zone the expected times would
    // depend on the machine.
    datatest::ZoneScope zone("CST-8");
    loaded({1, 3, -1});
    server().answer("/en/get/userwithdraw", 0,
                    {{"GetUserWithdrawResp", json::array({{{"id", 1}, {"created_at", 1709776800}, {"withdraw_value", 0.3}, {"status", 1}},
                                                          {{"id", 2}, {"created_at", 1709690400}, {"withdraw_value", 1}, {"status", 2}},
                                                          {{"id", 3}, {"created_at", 1709690400}, {"withdraw_value", 1}, {"status", 3}}})}});
    Panel_WithDraw& p = open();
    ASSERT_EQ(p.history().rows().size(), 3u);
    struct Row {
        const char* money;
        const char* time;
        const char* state;
        const char* words;
    } rows[] = {{"-0.3元", "2024/03/07 10:00", "Texture/Ui/wd_ing", "审核中"},
                {"-1元", "2024/03/06 10:00", "Texture/Ui/wd_success", "已到账"},
                {"-1元", "2024/03/06 10:00", "Texture/Ui/wd_fail", "提现失败"}};
    for (std::size_t k = 0; k < 3; ++k) {
        engine::Node* row = p.history().rows()[k].get();
        EXPECT_EQ(text(row, "Image/HisMoney"), rows[k].money);
        EXPECT_EQ(text(row, "Image/HisTime"), rows[k].time);
        auto* state = row->find("Image/StateImg")->getComponent<engine::ui::Image>();
        EXPECT_EQ(state->sprite().path, rows[k].state);
        EXPECT_EQ(text(row, "Image/StateText"), rows[k].words);
    }
    // 0.3 once and 1 twice in the history: counts 0, 1 and the unlimited tier untouched.
    auto b = badges(p);
    // 1 - 1 leaves 0, which hides the badge, and 3 - 2 leaves 1. The row with status 3 is counted
    // like the paid one, and so are the rows dated the day before. With the first tier used up,
    // the selection starts at 1.
    EXPECT_FALSE(b[0].badge.has_value());
    EXPECT_EQ(b[1].badge, "剩余1次");
    EXPECT_EQ(b[2].badge, "不限次数");
    EXPECT_EQ(p.selectIndex, 1);

    click(p, "Btn_his");
    EXPECT_TRUE(part(p, "His")->activeSelf());
    click(p, "Btn_hide_his");
    EXPECT_FALSE(part(p, "His")->activeSelf());
}

TEST_F(WithdrawPanel, ALongHistoryScrollsInsteadOfSpillingOverThePopUp) {
    loaded({1, 3, -1});
    json list = json::array();
    for (int k = 0; k < 12; ++k)
        list.push_back({{"id", k + 1}, {"created_at", 1709776800 - k * 3600}, {"withdraw_value", 0.3}, {"status", 2}});
    server().answer("/en/get/userwithdraw", 0, {{"GetUserWithdrawResp", list}});
    Panel_WithDraw& p = open();
    click(p, "Btn_his");
    // The list has only just become visible; the frames let its layout run before the corners are
    // measured.
    engine().stepFrames(2);
    ASSERT_EQ(p.history().rows().size(), 12u);
    engine::Node* view = part(p, "HisView");
    ASSERT_NE(view->getComponent<engine::ui::ScrollRect>(), nullptr);
    auto* content = part(p, "HisContent")->getComponent<engine::ui::RectTransform>();
    // The content has to be at least twelve row pitches tall, or the scroll view could not reach
    // the last rows.
    EXPECT_GE(content->sizeDelta().y, 12 * HisContainer::kRowPitch);
    // Each row lies inside the content, below the one before it, without overlapping it
    // (screen y grows downwards).
    engine::Vec2 box[4];
    content->screenCorners(box);
    // Taking the smaller and larger y of two opposite corners gives top and bottom whichever
    // corner comes first.
    const float top = std::min(box[0].y, box[2].y), bottom = std::max(box[0].y, box[2].y);
    // Starting from the content's own top lets the first row go through the same check as the
    // rest, each of which is held against the bottom of the row before it.
    float previousBottom = top;
    for (auto& row : p.history().rows()) {
        engine::Vec2 c[4];
        row->getComponent<engine::ui::RectTransform>()->screenCorners(c);
        const float rowTop = std::min(c[0].y, c[2].y), rowBottom = std::max(c[0].y, c[2].y);
        // Half a pixel is allowed for rounding here and in the check of the lower edge.
        EXPECT_GE(rowTop, previousBottom - 0.5f);
        EXPECT_LE(rowBottom, bottom + 0.5f);
        previousBottom = rowBottom;
    }
}

TEST_F(WithdrawPanel, APictureOfThePanel) {
    datatest::ZoneScope zone("CST-8");
    loaded({1, 3, -1});
    Panel_WithDraw& p = open();
    (void)p;
    engine().step(0.5);
    // Does nothing if the directory exists. The path is relative, so the picture lands below the
    // directory the test is run from.
    std::filesystem::create_directories("screenshots");
    const std::string path = "screenshots/withdraw_panel.png";
    ASSERT_TRUE(engine().screenshot(path));
    // A blank picture compresses to very little, so the lower limit on the size catches a frame on
    // which nothing was drawn.
    EXPECT_GT(std::filesystem::file_size(path), 10000u);
    for (const engine::LogRecord& r : log_.records()) {
        // Only records above or below Info that name this panel's skin fail the test; messages
        // about other things are let through.
        if (r.level != engine::LogLevel::Info) {
            EXPECT_EQ(r.line.find("Panel/Panel_WithDraw"), std::string::npos) << r.line;
        }
    }
}

TEST_F(WithdrawPanel, TheSmallPanelOffersAVideo) {
    PanelMgr::Instance().ShowPanel(PanelName::Panel_WD);
    engine().step(0.6);
    // This is a different class from Panel_WithDraw, so part(), click() and open() do not fit, and
    // the test works through PanelBase.
    PanelBase* p = PanelMgr::Instance().Find(PanelName::Panel_WD);
    ASSERT_NE(p, nullptr);
    engine::Node* video = p->skin()->findInChildren("Btn_video");
    ASSERT_NE(video, nullptr);
    p->OnClick(*video);  // no rewarded video loaded in this test
    EXPECT_EQ(toasts().back(), "网络异常");
    p->OnClick(*p->skin()->findInChildren("Btn_Close"));
    // Gives the closing time to finish before the panel is looked up. TearDown destroys only
    // Panel_WithDraw, so this test has to get rid of its own panel.
    engine().step(1);
    EXPECT_EQ(PanelMgr::Instance().Find(PanelName::Panel_WD), nullptr);
}

}  // namespace
