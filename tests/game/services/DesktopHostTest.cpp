/*
 * Tests the desktop's Host through the AndroidSend calls the game itself makes. What the phone
 * would do is replaced by things a test can look at: a toast on screen, numbered files in a share
 * outbox, a login code delivered after a delay, and calls on the headless backend. Time moves just
 * when a test steps the engine, so delays and fades can be checked to fractions of a second. A
 * second fixture turns drawing on for the one test that reads pixels back.
 */
#include "game/standins/host/DesktopHost.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/services/AndroidSend.h"
#include "game/services/ToastView.h"
#include "tests/game/services/HostFixture.h"

using engine::LogLevel;
namespace fs = std::filesystem;

namespace {

class DesktopHostTest : public HostTest {
protected:
    // The cast result is dereferenced unchecked, so a test on this fixture must keep the desktop
    // host and not set another.
    DesktopHost& desktop() { return *dynamic_cast<DesktopHost*>(AndroidSend::host()); }
    engine::HeadlessBackend& headless() { return static_cast<engine::HeadlessBackend&>(engine().backend()); }
    nlohmann::json readJson(const fs::path& file) {
        std::ifstream in(file);
        // Parsing without exceptions: a missing or broken file gives a discarded value instead of
        // throwing from the parser.
        return nlohmann::json::parse(in, nullptr, false);
    }
};

class DrawnDesktopHostTest : public DesktopHostTest {
protected:
    engine::EngineConfig makeConfig() override {
        auto c = DesktopHostTest::makeConfig();
        // Needed for readPixels, which has to find a drawn frame.
        c.drawFrames = true;
        return c;
    }
};

}  // namespace

TEST_F(DesktopHostTest, AToastShowsForTwoSecondsThenFadesAway) {
    AndroidSend::showToast("领取成功");
    ToastView* toast = desktop().toast();
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(logged(LogLevel::Info, "DesktopHost>>>>", "领取成功"));
    engine().step(1.9);
    EXPECT_TRUE(toast->visible());
    EXPECT_EQ(toast->text(), "领取成功");
    // In total 2.15 seconds plus the fade have passed, just beyond the two seconds and the fade
    // together.
    engine().step(0.2 + ToastView::kFadeSeconds + 0.05);
    EXPECT_FALSE(toast->visible());
}

// At the second check 3.0 seconds have passed since the first toast but 1.5 since the second. The
// last step brings the second to 2.05 seconds plus the fade.
TEST_F(DesktopHostTest, ANewToastReplacesTheOneOnScreenAndRestartsItsTime) {
    AndroidSend::showToast("第一条");
    engine().step(1.5);
    AndroidSend::showToast("第二条");
    ToastView* toast = desktop().toast();
    engine().step(1.5);  // the first would have faded by now
    EXPECT_TRUE(toast->visible());
    EXPECT_EQ(toast->text(), "第二条");
    engine().step(0.5 + ToastView::kFadeSeconds + 0.05);
    EXPECT_FALSE(toast->visible());
}

TEST_F(DesktopHostTest, AToastSurvivesASceneSwitch) {
    AndroidSend::showToast("切换场景");
    engine().registerScene("Other", [](engine::Node&) {});
    engine().loadScene("Other");
    engine().step(0.5);
    // Fetched again after the switch instead of through an earlier pointer, which would dangle if
    // the view had gone with the scene.
    ASSERT_NE(desktop().toast(), nullptr);
    EXPECT_TRUE(desktop().toast()->visible());
}

TEST_F(DrawnDesktopHostTest, TheToastIsDrawnAboveEveryOtherCanvas) {
    // A full-screen white panel on a high canvas, as a dialog would be.
    engine::Node& ui = engine().createNode("Dialog");
    auto& canvas = ui.addComponent<engine::ui::Canvas>();
    // One below the toast's own order, the closest a canvas can come while still lying under it.
    canvas.setSortingOrder(ToastView::kSortingOrder - 1);
    ui.addComponent<engine::ui::RectTransform>();
    engine::Node& panel = ui.createChild("Panel");
    panel.addComponent<engine::ui::RectTransform>().stretchToParent();
    panel.addComponent<engine::ui::Image>().setColor(engine::Color::white());

    AndroidSend::showToast("已保存分享内容");
    engine().step(0.1);
    engine::Image img;
    ASSERT_TRUE(engine().backend().readPixels(img));
    // The bar sits 560 design units below the centre, on a 1080 x 1920 surface.
    const uint8_t* bar = img.pixel(img.width / 2 - 150, img.height / 2 + 560);
    // A point in the upper half, away from the bar, must still show the white panel; this proves
    // the dialog was drawn and the toast does not darken the whole screen.
    const uint8_t* away = img.pixel(img.width / 2, img.height / 4);
    // Sums of the three colour channels: the bar must average below 110 per channel, the panel
    // above 240.
    EXPECT_LT(bar[0] + bar[1] + bar[2], 3 * 110) << "the dark bar must cover the dialog";
    EXPECT_GT(away[0] + away[1] + away[2], 3 * 240);
}

TEST_F(DesktopHostTest, SharesAreWrittenToTheOutboxAndTipped) {
    testsupport::TempDir pictures;
    const fs::path picture = pictures.path() / "poster.png";
    // The temporary stream closes at the end of this statement, so the picture is complete before
    // it is shared.
    std::ofstream(picture, std::ios::binary) << "\x89PNG fake picture bytes";

    AndroidSend::shareWeb("来玩", "一起开店", "https://shoplink.example/i?u=7", 1, "open-7");
    // The number does not mean the same in both calls: 1 is "chat" for a web share but "moments"
    // for a picture. For a web share, 0 is "moments".
    AndroidSend::share(picture.string(), 1);
    AndroidSend::shareSys("看看我的店", (pictures.path() / "missing.png").string());

    const fs::path outbox = fs::path(engine().dataDir()) / "share-outbox";
    // The three kinds share one counter, so the files are numbered in the order of the calls.
    auto web = readJson(outbox / "share-1.json");
    EXPECT_EQ(web["kind"], "web");
    EXPECT_EQ(web["target"], "chat");
    EXPECT_EQ(web["title"], "来玩");
    EXPECT_EQ(web["content"], "一起开店");
    EXPECT_EQ(web["url"], "https://shoplink.example/i?u=7");
    EXPECT_EQ(web["openid"], "open-7");

    auto image = readJson(outbox / "share-2.json");
    EXPECT_EQ(image["kind"], "image");
    EXPECT_EQ(image["target"], "moments");
    EXPECT_EQ(image["image"], picture.string());
    // The copy is named after its share, not after the source picture, and the name is relative to
    // the outbox.
    ASSERT_EQ(image["imageCopy"], "share-2.png");
    std::ifstream copy(outbox / "share-2.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "\x89PNG fake picture bytes");

    auto sys = readJson(outbox / "share-3.json");
    EXPECT_EQ(sys["kind"], "system");
    EXPECT_EQ(sys["content"], "看看我的店");
    EXPECT_EQ(sys["imageCopy"], "") << "a missing picture is noted, the share still saved";
    EXPECT_TRUE(logged(LogLevel::Warning, "DesktopHost>>>>", "missing.png"));

    ASSERT_NE(desktop().toast(), nullptr);
    EXPECT_EQ(desktop().toast()->text(), DesktopHost::kShareSavedTip);
}

// The next number follows the existing 7, giving 8. Counting files would give 2, and starting
// afresh would give 1 and in time overwrite older shares.
TEST_F(DesktopHostTest, SharesKeepNumberingAfterEarlierOnes) {
    const fs::path outbox = fs::path(engine().dataDir()) / "share-outbox";
    fs::create_directories(outbox);
    std::ofstream(outbox / "share-7.json") << "{}";
    AndroidSend::shareWeb("t", "c", "u", 0, "");
    EXPECT_TRUE(fs::exists(outbox / "share-8.json"));
    EXPECT_EQ(readJson(outbox / "share-8.json")["target"], "moments");
}

TEST_F(DesktopHostTest, WeChatLoginAnswersLaterThroughGetToken) {
    std::vector<std::string> codes;
    AndroidSend::setGetToken([&](std::string c) { codes.push_back(std::move(c)); });
    EXPECT_TRUE(AndroidSend::loginWx());
    EXPECT_TRUE(codes.empty()) << "the code must not come back inside the call";
    engine().step(DesktopHost::kLoginDelay / 2);
    EXPECT_TRUE(codes.empty());
    // One and a half delays have now passed since the call, and the code has come exactly once.
    engine().step(DesktopHost::kLoginDelay);
    ASSERT_EQ(codes.size(), 1u);
    // rfind from position 0 is a starts-with test; what follows the prefix is left open.
    EXPECT_EQ(codes[0].rfind("desktop-", 0), 0u) << codes[0];
    for (auto& r : log_.records()) EXPECT_EQ(r.line.find(codes[0]), std::string::npos) << "code logged: " << r.line;

    engine().settings().set("host.wxCode", "dev-code");
    AndroidSend::loginWx();
    engine().step(DesktopHost::kLoginDelay + 0.05);
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[1], "dev-code");
}

TEST_F(DesktopHostTest, VibrationAndWebPagesGoToTheBackend) {
    AndroidSend::vibrator(20);
    EXPECT_EQ(headless().vibrations(), (std::vector<int>{20}));

    AndroidSend::openWeb("https://shoplink.example/legal/privacy.html", "隐私协议");
    EXPECT_EQ(headless().openedUrls(), (std::vector<std::string>{"https://shoplink.example/legal/privacy.html"}));
    // The headless backend reports that it could not open the page, and the host turns that into a
    // warning.
    EXPECT_TRUE(logged(LogLevel::Warning, "DesktopHost>>>>openWeb", "privacy.html")) << "no browser: logged";

    headless().setOpenUrlResult(true);
    // Clears the earlier warning, which would otherwise fail the check that a successful opening
    // logs none.
    log_.clear();
    AndroidSend::openWeb("https://shoplink.example/legal/terms.html", "服务协议");
    EXPECT_FALSE(logged(LogLevel::Warning, "openWeb"));
}

TEST_F(DesktopHostTest, DeviceAnswersOfTheDesktop) {
    EXPECT_EQ(AndroidSend::getUDD(), "");
    EXPECT_EQ(AndroidSend::getALiYunSession(), "");
    EXPECT_EQ(AndroidSend::getSplashAdInfo(), "");
    auto info = nlohmann::json::parse(AndroidSend::getDeviceInfo());
    EXPECT_EQ(info["androidId"], AndroidSend::getAndroidId());
    EXPECT_EQ(info["channel"], "desktop");
}
