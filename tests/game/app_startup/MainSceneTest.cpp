// What the start-up wires around the level: the music and reward record at creation, the
// connectivity watch, the update step of the loading bar, and the main scene's home pieces.
#include "tests/game/app_startup/StartupFixture.h"

#include <algorithm>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/backend/Backend.h"
#include "engine/render/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/app/settings/NetWorkeTemp.h"
#include "game/config/ShopConfig.h"
#include "game/core/home/FlyRed.h"
#include "game/core/home/HomeTipProgress.h"
#include "game/core/home/LevelProgress.h"
#include "game/core/home/MoneyFly.h"
#include "game/core/home/MoneyTip.h"
#include "game/core/home/ShopName.h"
#include "game/core/level/GameMng.h"
#include "game/data/CommDataManager.h"
#include "game/data/RewardNewManager.h"
#include "game/framework/audio/AudioController.h"
#include "game/framework/msg/IMsgReceiver.h"
#include "game/framework/msg/IMsgSender.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/view/PanelBase.h"
#include "game/framework/view/PanelMgr.h"

namespace {

using namespace startuptest;
using json = nlohmann::json;

class MainScene : public Startup {
protected:
    void TearDown() override {
        // The start-up points this static at a node of the main scene. It is cleared before the
        // scene is destroyed, so the next test does not begin with the old target.
        MoneyTip::Target = nullptr;
        Startup::TearDown();
    }
    bool open(PanelName name) { return PanelMgr::Instance().isShowPanel(name); }
    // Screen rectangle (x0, y0, x1, y1) of a node's rect.
    static std::array<float, 4> screenRect(const Node& n) {
        engine::Vec2 c[4];
        n.getComponent<engine::ui::RectTransform>()->screenCorners(c);
        // Starts from the first corner and widens over the rest, so the order of the corners does
        // not matter.
        std::array<float, 4> r{c[0].x, c[0].y, c[0].x, c[0].y};
        for (const auto& p : c) {
            r[0] = std::min(r[0], p.x);
            r[1] = std::min(r[1], p.y);
            r[2] = std::max(r[2], p.x);
            r[3] = std::max(r[3], p.y);
        }
        return r;
    }
    static bool overlap(const std::array<float, 4>& a, const std::array<float, 4>& b) {
        // Two boxes overlap only if they do so on both axes. Shared edges do not count, as the
        // comparisons are strict.
        return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
    }
};

TEST_F(MainScene, CreationStartsTheMusicAndReadsTheStoredRewardRecord) {
    // Stored before start(), because the record is read while the game is being created.
    ASSERT_TRUE(engine().prefs().setString(RewardNewManager::kMoneyProportion, "junk"));
    start();
    EXPECT_TRUE(logged("stored proportion \"junk\"")) << "reported at start, not at the first reward";
    AudioController* audio = AudioController::Existing();
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(audio->bgmAudio, nullptr);
    EXPECT_TRUE(audio->bgmAudio->isPlaying());
    const auto& names = audio->bgmNames;
    // Any track of the list will do; the test does not fix which one plays first.
    EXPECT_NE(std::find(names.begin(), names.end(), audio->bgmAudio->clipName()), names.end())
        << audio->bgmAudio->clipName();
}

TEST_F(MainScene, TheDisconnectedDialogFollowsTheNetworkFromThePermissionStepOn) {
    // Set before start(), so the login fails and the retry view offers the offline button pressed
    // below.
    engine().settings().set("network.offline", true);
    start();
    runBarToFailure();
    click("Btn_Offline");
    // At most 40 steps of 0.03 s, which is 1.2 s, and it stops as soon as the consent view is up.
    // loading() is tested first because it can be null.
    for (int i = 0; i < 40 && !(loading() && loading()->Vc->activeInHierarchy()); ++i) engine().step(0.03);
    ASSERT_NE(loading(), nullptr);
    // A full second is longer than the 0.55 s that the later checks allow, so a watch already
    // running would have opened the dialog by now.
    engine().step(1.0);
    EXPECT_FALSE(open(PanelName::Panel_Disconnected)) << "no watch before the permission step";

    click("Btn_Go");
    ASSERT_NE(mainScene(), nullptr);
    EXPECT_TRUE(open(PanelName::Panel_Disconnected)) << "the watch checks at once when it starts";
    EXPECT_TRUE(NetWorkeTemp::Ins().isOpen);

    engine().settings().set("network.offline", false);
    // Long enough for one check of the watch to fall inside the step. A longer check interval in
    // the game would need a longer step here and below.
    engine().step(0.55);
    EXPECT_FALSE(open(PanelName::Panel_Disconnected)) << "gone within one check of the network's return";
    EXPECT_FALSE(NetWorkeTemp::Ins().isOpen);

    engine().settings().set("network.offline", true);
    engine().step(0.55);
    EXPECT_TRUE(open(PanelName::Panel_Disconnected)) << "back when the network goes again";
}

// The main scene on screens of the design's shape and of a taller phone, whose extra height
// lies in bands above and below the canvas.
class DialogMask : public Startup, public ::testing::WithParamInterface<int> {
protected:
    // The test parameter is the surface height in pixels; everything else is as in the other
    // start-up tests.
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = Startup::makeConfig();
        c.surfaceHeight = GetParam();
        return c;
    }
};

// Reads the screen once without and once with the mask and compares single pixels. A colour value
// of 200 must come out near 40, within 2 for rounding.
TEST_P(DialogMask, LeavesAFifthOfTheSceneBehindADialogAcrossTheScreen) {
    toMain();
    engine().step(1.0);
    PanelBase* dialog = PanelMgr::Instance().ShowPanel(PanelName::Panel_Setting);
    ASSERT_NE(dialog, nullptr);
    engine().step(0.1);
    Node* mask = dialog->node().find("PanelMask");
    ASSERT_NE(mask, nullptr);
    // The same frame with and without the mask, so nothing that moves gets in the way.
    mask->setActive(false);
    engine().stepFrames(1);
    engine::Image bare, dimmed;
    ASSERT_TRUE(engine().backend().readPixels(bare));
    mask->setActive(true);
    engine().stepFrames(1);
    ASSERT_TRUE(engine().backend().readPixels(dimmed));
    // The design is 1920 high, so a 2340 screen has (2340 - 1920) / 2 = 210 rows above the canvas
    // and as many below, and a 1920 screen has none. The scene points shift by this amount; the
    // last two are measured from the screen itself.
    const int band = (GetParam() - 1920) / 2;
    // Outside the dialog: the counter's wall, the floor, beside the board; then the screen's
    // first and last rows, inside the bands when there are any.
    const std::pair<int, int> points[] = {{30, band + 420}, {1050, band + 700}, {40, band + 1880},
                                          {1040, band + 1700}, {30, 2}, {540, GetParam() - 3}};
    for (auto [x, y] : points) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(dimmed.pixel(x, y)[c], bare.pixel(x, y)[c] * 0.2, 2.0);
        // The mask darkens the picture but must leave it fully opaque.
        EXPECT_EQ(dimmed.pixel(x, y)[3], 255);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogMask, ::testing::Values(1920, 2340),
                         [](const auto& tc) { return "height_" + std::to_string(tc.param); });

// Counts the messages its handler receives; the handler is given at registration.
class FlyListener : public IMsgReceiver {
public:
    int heard = 0;
};

TEST_F(MainScene, HomePiecesAreWiredToTheScene) {
    toMain();
    Scene_Main* scene = mainScene();
    ASSERT_NE(scene->FylImage, nullptr);
    EXPECT_EQ(MoneyTip::Target.get(), scene->FylImage) << "counter coins fly to the money icon";
    ASSERT_NE(scene->moneyFly, nullptr);
    EXPECT_EQ(scene->moneyFly->targetEnd.get(), scene->FylImage);
    EXPECT_EQ(scene->moneyFly->mHomeMoney.get(), &scene->mHomeMoney->node());

    // The title shows the shop entered before the scene existed.
    ASSERT_NE(scene->shopName, nullptr);
    // The expected title is taken from the level model and the shop table, so the test holds for
    // whichever shop is entered.
    const int shop = GameMng::Instance().gModel.shopId;
    EXPECT_EQ(scene->shopName->mName->text(), ShopConfig::GetOrFallback(shop).name);
    EXPECT_EQ(scene->shopName->mNum->text(), std::to_string(shop));

    ASSERT_NE(FlyRed::instacne, nullptr);
    EXPECT_TRUE(FlyRed::instacne->node().activeInHierarchy());
    // Hidden, yet awake: they take their messages from the start.
    for (const char* hidden : {"TipProgress", "LevelProgress"}) {
        Node* n = findIn(&scene->node(), hidden);
        ASSERT_NE(n, nullptr) << hidden;
        // Checks the node's own flag, so a hidden parent cannot make this pass by accident.
        EXPECT_FALSE(n->activeSelf()) << hidden;
    }
    // Finds the component although its node is hidden. A slider that is already set shows that it
    // has been woken.
    auto* tip = scene->node().findComponentInChildren<HomeTipProgress>();
    ASSERT_NE(tip, nullptr);
    EXPECT_NE(tip->mSlider, nullptr) << "woke with the skin";
    engine().step(0.5);
    EXPECT_EQ(findIn(&scene->node(), "Meteor"), nullptr) << "the shooting star has passed";

    // "event_fly_money": the coins fly, then the balance rolls to the stored money.
    FlyListener cgg;
    MsgDispatcher::RegisterMsg(&cgg, msg::EventFlyCgg, {&cgg, [&cgg](const ParamList&) { ++cgg.heard; }});
    // The balance is stored before the message goes out, because the roll ends at the stored
    // amount.
    ASSERT_TRUE(CommDataManager::Instance().setCurrentMoney(*Decimal::parse("12.5")));
    // An empty sender is enough, since sending a message only asks for an IMsgSender.
    struct Sender : IMsgSender {} sender;
    MsgDispatcher::SendMsg(&sender, Scene_Main::EVENT_FLY_MONEY, {});
    // The checks follow one timeline. At 0.1 s the coins fly and the text still shows zero; after
    // 2.0 s more, at 2.1 s, the coins are hidden, the text shows the stored amount and the
    // follow-up message has been heard exactly once.
    engine().step(0.1);
    EXPECT_TRUE(scene->moneyFly->node().activeInHierarchy()) << "coins in flight";
    EXPECT_EQ(scene->mHomeMoney->text(), "0.00元");
    engine().step(0.9 + 1.1);
    EXPECT_FALSE(scene->moneyFly->node().activeInHierarchy());
    EXPECT_EQ(scene->mHomeMoney->text(), "12.50元");
    EXPECT_EQ(cgg.heard, 1);
    // The listener is a local variable and its handler refers to it, so the registration must end
    // before it goes out of scope.
    MsgDispatcher::CancelLogicMsg(&cgg, msg::EventFlyCgg);
}

// Collects the screen boxes of home pieces, counter sign and order bubbles in one list, then
// checks each against the screen and against the others.
TEST_F(MainScene, TheHomeScreenPiecesKeepClearOfEachOtherAndOfTheMovesSign) {
    toMain();
    engine().step(6.0);  // every customer in place
    EXPECT_TRUE(engine().screenshot("main_home.png"));
    Node* root = &mainScene()->node();
    std::vector<std::pair<std::string, std::array<float, 4>>> pieces;
    for (const char* name : {"ShopName", "Btn_Setting", "MoneyBox", "Btn_WithDraw", "FlyRed", "Btn_Lottery", "Btn_Share"}) {
        Node* n = findIn(root, name);
        ASSERT_NE(n, nullptr) << name;
        // A piece must exist, but one that is hidden takes up no room and is left out.
        if (n->activeInHierarchy()) pieces.emplace_back(name, screenRect(*n));
    }
    // The counter's moves and level sign (a world-space canvas) shares the top of the screen.
    Node* sign = findIn(engine().scene().find("ModeSelection"), "Steps");
    ASSERT_NE(sign, nullptr);
    Node* signCanvas = sign->find("Canvas");
    ASSERT_NE(signCanvas, nullptr);
    // screenCorners() gives screen positions for this canvas too, so its box can be compared
    // directly with those of the home pieces.
    pieces.emplace_back("counter sign", screenRect(*signCanvas));
    // And the order bubbles of the customers waiting at the counter.
    std::function<void(Node&)> bubbles = [&](Node& n) {
        // An inactive node ends the search of its whole branch, so bubbles of hidden customers are
        // not counted.
        if (!n.activeInHierarchy()) return;
        if (n.name() == "NeedCommodity")
            if (Node* c = n.find("Canvas")) pieces.emplace_back("order bubble", screenRect(*c));
        for (std::size_t i = 0; i < n.childCount(); ++i) bubbles(*n.child(i));
    };
    // The list already holds the other pieces, so the bubbles are counted by how much it grows.
    const std::size_t before = pieces.size();
    bubbles(*engine().scene().find("ModeSelection"));
    EXPECT_EQ(pieces.size() - before, 3u) << "three customers wait";
    // The inner loop starts at i + 1, so each pair is compared once and no piece with itself. With
    // all seven home pieces, the sign and three bubbles that is 11 boxes and 55 pairs.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto& r = pieces[i].second;
        // The limits are the 1080 by 1920 design size, and a piece may touch the edge.
        EXPECT_TRUE(r[0] >= 0 && r[1] >= 0 && r[2] <= 1080 && r[3] <= 1920) << pieces[i].first << " is off screen";
        for (std::size_t j = i + 1; j < pieces.size(); ++j)
            EXPECT_FALSE(overlap(r, pieces[j].second)) << pieces[i].first << " overlaps " << pieces[j].first;
    }
    // The cooldown badge stays inside the envelope, clear of the bubbles below it.
    ASSERT_NE(FlyRed::instacne, nullptr);
    // Starts the cooldown, which brings up the badge; the short step lets it appear before it is
    // measured.
    FlyRed::instacne->resetTime();
    engine().step(0.1);
    ASSERT_NE(FlyRed::instacne->mParent, nullptr);
    EXPECT_TRUE(FlyRed::instacne->mParent->activeInHierarchy());
    const auto badge = screenRect(*FlyRed::instacne->mParent), button = screenRect(FlyRed::instacne->node());
    // Containment allows equal edges, so a badge flush with the button's border passes.
    EXPECT_TRUE(badge[0] >= button[0] && badge[1] >= button[1] && badge[2] <= button[2] && badge[3] <= button[3]);
    EXPECT_TRUE(engine().screenshot("main_home_cooldown.png"));
    // The balance sits in the top-left quarter.
    auto money = std::find_if(pieces.begin(), pieces.end(), [](const auto& p) { return p.first == "MoneyBox"; });
    // The balance box is in the list only if it was active, so this also fails when it is hidden.
    ASSERT_NE(money, pieces.end());
    // Its right edge stays left of the middle, 1080 / 2 = 540, and its lower edge within the top
    // 480 rows, as y grows downwards.
    EXPECT_LT(money->second[2], 540);
    EXPECT_LT(money->second[3], 480);
}

}  // namespace
