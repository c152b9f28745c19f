// The earlier share screen on its skin against a loopback server: the slots and their red bags,
// the cumulative reward they fill, the prize pool's openings, a failed load, and pictures.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/data/DataManager.h"
#include "game/data/LocalStore.h"
#include "game/framework/util/TimeUtils.h"
#include "game/framework/view/PanelBase.h"
#include "game/framework/widgets/WidgetReaders.h"
#include "game/services/DotManager.h"
#include "game/share/EarlierShare.h"
#include "game/share/Share.h"
#include "game/share/SharePanel.h"
#include "game/share/SharePosters.h"
#include "tests/game/share/ShareFixture.h"

namespace sharetest {
namespace {

// Builds one entry of the server's list. The values are single contributions, which the screen
// adds up.
json apprentice(int uid, const std::string& name, int status, std::vector<int> values) {
    return {{"uid", uid}, {"name", name}, {"avatar_url", ""}, {"status", status}, {"contribution_val", values}};
}

class EarlierScreen : public DrawnShareTest {
protected:
    void SetUp() override {
        DrawnShareTest::SetUp();
        // The clock stands still at noon, so the daily contributions cannot fall on two different
        // days during a test.
        TimeUtils::SetNowSource([] { return TimeUtils::LocalTime(2024, 3, 7, 12); });
        ShareDataManager::setUserId("42");
        ShareDataManager::setAppId("1");
    }
    void answerList(std::vector<json> list, int receive = 0) {
        shareAnswer("/en/disciple/list", {{"list", std::move(list)}, {"receive_award_num", receive}});
    }
    SharePanel& open() {
        SharePanel* p = SharePanel::Open(*canvas_);
        // Throws because the function returns a reference: gtest's fatal assertions work in void
        // functions alone.
        if (!p) throw std::runtime_error("the earlier share screen has no skin");
        engine().stepFrames(1);  // its start asks the list
        // The frame lets the panel send its request, and settle() waits for the answer. The screen
        // is not filled before that.
        settle();
        return *p;
    }
    void reload(SharePanel& p) {
        p.LoadData();
        settle();
    }
    engine::Node* slot(SharePanel& p, int i) {
        return p.node().findInChildren("TuDiContainer")->find("Viewport/Content/" + std::to_string(i));
    }
    static bool shown(engine::Node* root, std::string_view path) {
        engine::Node* n = root ? root->find(path) : nullptr;
        // Looks at the whole chain of parents, so a node under a hidden one counts as hidden. A
        // missing path also gives false, so a check for "not shown" would pass on a misspelt path.
        return n && n->activeInHierarchy();
    }
    int events(std::string_view name) {
        int n = 0;
        for (const auto& e : DotManager::Instance().sentEvents()) n += e.name == name;
        return n;
    }
    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        // Toasts are read back from the log; 7 is the length of "toast: ".
        for (const engine::LogRecord& r : log_.records())
            if (auto at = r.line.find("toast: "); at != std::string::npos) out.push_back(r.line.substr(at + 7));
        return out;
    }
    void tap(engine::Node* n) {
        // A failed assertion leaves tap() but not the test that called it.
        ASSERT_NE(n, nullptr);
        auto* b = n->getComponent<engine::ui::Button>();
        ASSERT_NE(b, nullptr) << n->name();
        // Calls the click handler directly, with no pointer or hit test, so a button in a hidden
        // node still reacts. The red bag test uses this to tap a bag that is already gone.
        b->onClick.invoke();
    }

};

// Three apprentices fill the minimum of 12 slots without scrolling. Thirteen need 14, themselves
// plus one invitation, and the list then scrolls.
TEST_F(EarlierScreen, SlotsShowTheApprenticesThenInvitationsAndScrollPastADozen) {
    struct Case {
        int apprentices, slots;
        bool scroll;
    };
    for (const Case& c : {Case{3, 12, false}, Case{13, 14, true}}) {
        std::vector<json> list;
        for (int i = 0; i < c.apprentices; ++i)
            list.push_back(apprentice(100 + i, "徒弟" + std::to_string(i), i == 0 ? 1 : 2, {10, 5}));
        answerList(list);
        // The count of known apprentices is stored, so it must return to 0. Otherwise the second
        // pass would report just those beyond the first pass's three as new.
        DataManager::ShareCount(0);
        const int before = events("share_friend_success");
        SharePanel& p = open();
        engine::Node* content = p.node().findInChildren("TuDiContainer")->find("Viewport/Content");
        int active = 0;
        for (const auto& s : content->children()) active += s->activeSelf();
        EXPECT_EQ(active, c.slots) << c.apprentices;
        EXPECT_EQ(p.node().findInChildren("TuDiContainer")->getComponent<engine::ui::ScrollRect>()->vertical(), c.scroll);

        engine::Node* first = slot(p, 0);
        EXPECT_EQ(textOf(first, "name"), "徒弟0");
        // The contributions 10 and 5 make 15, doubled to 30.
        EXPECT_EQ(textOf(first, "value"), "今日贡献:<color='#D33F01'>30</color>") << "the first three count double";
        EXPECT_TRUE(shown(first, "Image/weijihuo")) << "status 1 is not yet active";
        EXPECT_TRUE(shown(first, "Image/redBag"));
        EXPECT_FALSE(shown(slot(p, 1), "Image/weijihuo"));
        EXPECT_EQ(first->find("head")->getComponent<engine::ui::Image>()->sprite().path, "share/1");

        // Slots count from 0, so the index equal to the number of apprentices is the first free
        // one.
        engine::Node* empty = slot(p, c.apprentices);
        EXPECT_EQ(textOf(empty, "name"), "");
        EXPECT_EQ(textOf(empty, "value"), "点击邀请");
        EXPECT_FALSE(shown(empty, "Image/redBag"));
        EXPECT_EQ(empty->find("head")->getComponent<engine::ui::Image>()->sprite().path, "share/fir_add");
        int bannersRemoved = 0;
        // The hook is shared by all panels and captures a local variable, so it is cleared again
        // below before that variable goes out of scope.
        PanelBase::links().removeBanner = [&] { ++bannersRemoved; };
        tap(empty);
        EXPECT_TRUE(shown(&p.node(), "SharePop")) << "an empty slot invites";
        EXPECT_EQ(bannersRemoved, 1) << "the pop-up takes the banner away";
        PanelBase::links().removeBanner = nullptr;

        EXPECT_EQ(DataManager::ShareCount(), c.apprentices);
        EXPECT_EQ(events("share_friend_success") - before, c.apprentices) << "once per new apprentice";
        reload(p);
        EXPECT_EQ(events("share_friend_success") - before, c.apprentices) << "known apprentices are not new again";
        // Removes this screen and lets a frame pass before the next case opens its own on the same
        // canvas.
        p.node().destroy();
        engine().stepFrames(1);
    }
}

// The bag of an apprentice gives the contribution not yet taken today, and the cumulative reward
// can be claimed when the total is above 3000. The server's list is changed midway to show that a
// later bag holds the difference alone.
TEST_F(EarlierScreen, RedBagsFillTheCumulativeRewardWhichPaysPastItsTarget) {
    answerList({apprentice(7, "阿明", 2, {1000, 500})});
    SharePanel& p = open();
    engine::Node* leiji = p.node().findInChildren("leiji");
    EXPECT_EQ(textOf(leiji, "reward"), "0.3元");
    EXPECT_EQ(textOf(leiji, "progress"), "0/3000");

    tap(slot(p, 0));
    EXPECT_FALSE(shown(slot(p, 0), "Image/redBag"));
    EXPECT_TRUE(shown(&p.node(), "wrapBag")) << "the bag flies";
    // Outlasts the flight of the bag; the progress is read after it has landed.
    engine().step(0.6);
    EXPECT_FALSE(shown(&p.node(), "wrapBag"));
    EXPECT_EQ(textOf(leiji, "progress"), "3000/3000");
    // The store remembers how much was taken from whom: 1000 and 500 make 1500, doubled to 3000
    // for apprentice 7.
    EXPECT_EQ(EarlierShareStore::getCurrentDayConsume().list, (std::vector<protocol::LocalDataInfo>{{7, 3000}}));
    tap(slot(p, 0));
    EXPECT_EQ(EarlierShareStore::getCurrentDayConsume().list[0].coin, 3000) << "a hidden bag gives nothing";

    const int coins = DataManager::getCoin();
    tap(leiji->find("Btn_Claim"));
    // 3000 of 3000 is refused, so the claim needs strictly more than its target.
    EXPECT_EQ(toasts().back(), LeiJiItem::kTooLittle) << "the target reached is not yet past it";
    EXPECT_EQ(DataManager::getCoin(), coins);

    // The apprentice brought more today: the bag is back with the difference.
    answerList({apprentice(7, "阿明", 2, {1000, 500, 300})});
    reload(p);
    EXPECT_TRUE(shown(slot(p, 0), "Image/redBag"));
    tap(slot(p, 0));
    engine().step(0.6);
    // The contributions are now 1800, doubled to 3600. With 3000 already taken, the new bag adds
    // 600.
    EXPECT_EQ(textOf(leiji, "progress"), "3600/3000");
    tap(leiji->find("Btn_Claim"));
    settle();
    EXPECT_EQ(DataManager::getCoin(), coins + 3000);
    EXPECT_EQ(EarlierShareStore::receiveNum(), 1);
    EXPECT_EQ(EarlierShareStore::getCurrentDayConsume().deleteCoin, 3000);
    // The claim leaves the taken amounts alone and books 3000 as used, so the progress shows 3600
    // less 3000. The surplus is carried on, not lost.
    EXPECT_EQ(textOf(leiji, "progress"), "600/3000");
    EXPECT_TRUE(shown(&p.node(), "ShareRes"));
    EXPECT_EQ(textOf(p.node().find("ShareRes"), "Sheet/reward"), "3000");
    const json report = reports().back();
    EXPECT_EQ(report["receive_award_num"], 1);
    // The claim is reported through the contribution request with a value of 0, so it raises the
    // number of rewards without adding a contribution.
    EXPECT_EQ(report["contribution_val"], 0);
    tap(p.node().findInChildren("Btn_Ok"));
    EXPECT_FALSE(shown(&p.node(), "ShareRes"));

    reload(p);
    EXPECT_FALSE(shown(slot(p, 0), "Image/redBag")) << "nothing new since the last bag";
}

TEST_F(EarlierScreen, ThePrizePoolOpensOncePerApprenticeWhoWithdrew) {
    answerList({apprentice(7, "甲", 2, {}), apprentice(8, "乙", 3, {}), apprentice(9, "丙", 2, {}), apprentice(10, "丁", 1, {})});
    SharePanel& p = open();
    engine::Node* pool = p.node().findInChildren("JiangChi");
    // Openings come from apprentices with status 2, here 7 and 9. Status 3 marks one already used
    // and status 1 one not yet active.
    EXPECT_EQ(textOf(pool, "count"), "剩余次数:<color='#9B1F19'>2</color>");
    EXPECT_EQ(textOf(pool, "pool"), "1000000.00");
    const int coins = DataManager::getCoin();

    // Two quick taps before any answer: two openings, two different apprentices reported.
    tap(pool->find("Image/open"));
    // The opening must be booked locally at the tap. If the screen waited for the server's answer,
    // this second tap would pick apprentice 7 again.
    tap(pool->find("Image/open"));
    // The prizes are random, so the amount won is taken from what the pool lost: between 6000 and
    // 9998 for two openings.
    const int won = static_cast<int>(1000000 - EarlierShareStore::prizePool().wholePart());
    EXPECT_GE(won, 3000 + 3000) << "the second and third openings of the pool pay 3000 to 4999 each";
    EXPECT_LE(won, 4999 + 4999);
    // The older balance keeps three decimals: ten coins.
    EXPECT_NEAR(DataManager::getCoin() - coins, won, 20);
    EXPECT_EQ(textOf(pool, "count"), "剩余次数:<color='#9B1F19'>0</color>");
    tap(pool->find("Image/open"));
    EXPECT_EQ(toasts().back(), JiangChi::kNone);
    EXPECT_EQ(1000000 - EarlierShareStore::prizePool().wholePart(), won) << "no opening left, nothing paid";
    settle();
    const auto sent = reports();
    ASSERT_EQ(sent.size(), 2u);
    std::set<int> used;  // the two reports travel side by side and may arrive in either order
    for (const json& r : sent) {
        used.insert(r["user_id"].get<int>());
        EXPECT_EQ(r["master_id"], 42);
        // The report moves the apprentice to status 3, which uses up the opening on the server
        // too.
        EXPECT_EQ(r["status"], 3);
    }
    EXPECT_EQ(used, (std::set<int>{7, 9}));
    EXPECT_GE(server().count("/en/disciple/list"), 2u) << "a booked opening reloads the screen";
}

// With the screen's own user id deleted, both the list request and the invitation link must fall
// back to the id of the player logged in.
TEST_F(EarlierScreen, WithoutItsOwnIdsTheScreenSpeaksForThePlayerLoggedIn) {
    LocalStore::deleteKey(ShareDataManager::kUserId);
    answerList({});
    SharePanel& p = open();
    EXPECT_EQ(json::parse(seenLast("/en/disciple/list").body)["user_id"], 42);
    p.openSharePop();
    engine().stepFrames(1);
    const std::string link = p.node().find("SharePop")->getComponent<SharePop>()->url;
    // Guards the subtraction below: the sizes are unsigned, and a shorter link would wrap round to
    // a huge position.
    ASSERT_GT(link.size(), 10u);
    // The expected ending "?userId=42" is exactly 10 characters long.
    EXPECT_EQ(link.substr(link.size() - 10), "?userId=42") << link;
}

TEST_F(EarlierScreen, AListThatCannotBeLoadedClosesTheScreen) {
    server().on("/en/disciple/list", [](const nettest::Seen&) { return nettest::Reply{500, "down", false}; });
    SharePanel& p = open();
    // The screen is switched off, not destroyed, so the reference is still valid here.
    EXPECT_FALSE(p.node().activeSelf());
}

// Draws a mixed list, with active, inactive and used apprentices, and takes one picture of the
// screen and one with the pop-up over it.
TEST_F(EarlierScreen, PicturesOfTheScreenAndItsPopUp) {
    DataManager::setCurrentMoney(12.5f);
    answerList({apprentice(7, "小明", 2, {120, 80}), apprentice(8, "阿花", 1, {40}), apprentice(9, "老王", 3, {}),
                apprentice(10, "大刘", 2, {10, 10, 10})},
               3);
    SharePanel& p = open();
    tap(slot(p, 1));
    // Lets the flying bag land, so that it does not appear in the picture.
    engine().step(0.6);
    std::filesystem::create_directories("screenshots");
    ASSERT_TRUE(engine().screenshot("screenshots/share_earlier.png"));
    // A size limit catches a picture that was written but holds next to nothing.
    EXPECT_GT(std::filesystem::file_size("screenshots/share_earlier.png"), 10000u);
    EXPECT_EQ(textOf(&p.node(), "head/Image/leaveMoney"), "12.50");
    tap(p.node().findInChildren("Btn_Invite"));
    engine().step(0.2);
    ASSERT_TRUE(engine().screenshot("screenshots/share_earlier_pop.png"));
}

}  // namespace
}  // namespace sharetest
