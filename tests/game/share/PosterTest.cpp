// Links and posters: the watermark's placement and blend, the invitation URL, QR codes read back
// by a real decoder (zbar) from the poster files the game writes, and the copied link.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/loop/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Clipboard.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/res/Resources.h"
#include "game/net/CommHttpDataManager.h"
#include "game/framework/util/Singletons.h"
#include "game/share/SharePosters.h"
#include "game/share/ShareUtil.h"
#include "tests/support/EngineFixture.h"

namespace {

// The text zbar reads from a picture file; nullopt when zbar is not installed.
std::optional<std::string> decodeQr(const std::string& file) {
    // A non-zero result means that the shell found no such command. Callers take the nullopt as a
    // reason to skip, not to fail.
    if (std::system("command -v zbarimg > /dev/null 2>&1") != 0) return std::nullopt;
    // The raw option prints just the content, without the symbol type in front, so the output can
    // be compared with the link directly. The quotes keep a path with spaces in one piece.
    const std::string cmd = "zbarimg --raw -q '" + file + "' 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        std::array<char, 512> buf{};
        while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    // A picture without a readable code gives an empty string and not nullopt, so it fails the
    // comparison instead of skipping the test.
    return out;
}

engine::Image solid(int w, int h, std::array<uint8_t, 4> c) {
    engine::Image img(w, h);
    // The colour is copied pixel by pixel as four bytes: red, green, blue, alpha.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::copy(c.begin(), c.end(), img.pixel(x, y));
    return img;
}

std::array<uint8_t, 4> at(const engine::Image& img, int x, int rowFromBottom) {
    // Rows are stored from the top, while the tests count from the bottom as the watermark's
    // offset does. In a picture 400 high, row 74 from the bottom is stored row 325.
    const uint8_t* p = img.pixel(x, img.height - 1 - rowFromBottom);
    return {p[0], p[1], p[2], p[3]};
}

class Posters : public testsupport::EngineTest {
protected:
    void SetUp() override {
        Singletons::resetAll();
        EngineTest::SetUp();
        CommLoginResponse user;
        // The links carry this id, so it has to be saved before a test builds a URL or a poster.
        user.ID = 12345;
        CommHttpDataManager::Instance().saveUserInfo(user);
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
    }
    std::vector<nlohmann::json> outbox() {
        std::vector<nlohmann::json> out;
        const auto dir = std::filesystem::path(engine().dataDir()) / "share-outbox";
        // Files are numbered from 1 and reading stops at the first number missing, so the result
        // is in the order of sharing.
        for (int n = 1; std::filesystem::exists(dir / ("share-" + std::to_string(n) + ".json")); ++n)
            out.push_back(nlohmann::json::parse(std::ifstream(dir / ("share-" + std::to_string(n) + ".json"))));
        return out;
    }
};

TEST(Watermark, SitsOffsetFromTheRightAndAboveTheBottom) {
    // The code is 270 x 50, so with offsets 90 and 74 it covers columns 360 to 629 and rows 74 to
    // 123 from the bottom. The checks look at the pixels just inside and just outside these
    // borders.
    engine::Image bg = solid(720, 400, {10, 20, 30, 255});
    engine::Image code = solid(270, 50, {200, 100, 50, 255});
    // Row 49 is the last stored row of a picture 50 high, which makes it the bottom one. A code
    // pasted upside down would put the mark elsewhere.
    code.pixel(0, 49)[0] = 1;  // the code's bottom-left pixel, marked
    ShareUtil::AddWatermark(bg, code, 90, 74);
    EXPECT_EQ(at(bg, 359, 74), (std::array<uint8_t, 4>{10, 20, 30, 255})) << "left of the code";
    EXPECT_EQ(at(bg, 360, 74)[0], 1) << "the code's left column is x = 720 - 270 - 90";
    EXPECT_EQ(at(bg, 629, 74), (std::array<uint8_t, 4>{200, 100, 50, 255}));
    EXPECT_EQ(at(bg, 630, 74), (std::array<uint8_t, 4>{10, 20, 30, 255})) << "90 px stay free on the right";
    EXPECT_EQ(at(bg, 400, 73)[0], 10) << "below the code";
    EXPECT_EQ(at(bg, 400, 74 + 49)[0], 200);
    EXPECT_EQ(at(bg, 400, 74 + 50)[0], 10) << "above the code";
}

TEST(Watermark, BlendsByTheWatermarksAlpha) {
    struct Case {
        uint8_t alpha;
        std::array<uint8_t, 4> expected;
    };
    // Alpha 51 is 51 / 255 = 0.2, so each channel is 0.8 of the background plus 0.2 of the
    // watermark: 80 + 0 = 80, 80 + 40 = 120, 80 + 10 = 90. Alpha 0 and 255 give the two pure
    // colours.
    for (const Case& c : {Case{0, {100, 100, 100, 255}}, Case{255, {0, 200, 50, 255}}, Case{51, {80, 120, 90, 255}}}) {
        engine::Image bg = solid(4, 4, {100, 100, 100, 255});
        ShareUtil::AddWatermark(bg, solid(1, 1, {0, 200, 50, c.alpha}), 0, 0);
        auto got = at(bg, 3, 0);
        // Only red, green and blue are compared; the resulting alpha is left open. The conversion
        // to int makes a failure print numbers instead of characters.
        EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 3), std::vector<int>(c.expected.begin(), c.expected.begin() + 3))
            << "alpha " << int(c.alpha);
        EXPECT_EQ(at(bg, 2, 0)[0], 100) << "only the pixel under the watermark changes";
    }
}

TEST(Watermark, PartsOutsideThePictureAreSkipped) {
    engine::Image bg = solid(10, 10, {0, 0, 0, 255});
    // The watermark would start at column 10 - 20 - 0 = -10 and reach row 24. Only columns 0 to 9
    // and rows 5 to 9 exist in the picture, so row 9 turns white and row 4 stays black.
    ShareUtil::AddWatermark(bg, solid(20, 20, {255, 255, 255, 255}), 0, 5);
    EXPECT_EQ(at(bg, 0, 9)[0], 255);
    EXPECT_EQ(at(bg, 0, 4)[0], 0);
}

TEST_F(Posters, TheInvitationUrlCarriesTheUserId) {
    const std::string url = ShareLinks::InviteUrl();
    EXPECT_TRUE(url.ends_with("/marketoria/?userId=12345")) << url;
    // The path must be joined to the base address with a single slash.
    EXPECT_EQ(url.find("//marketoria"), std::string::npos);
    EXPECT_TRUE(url.starts_with("http")) << url;
}

TEST_F(Posters, TheHomePosterCarriesAReadableCodeOfTheLink) {
    auto& n = engine().createNode("ShareManage");
    auto& manage = n.addComponent<ShareManage>();
    // One frame lets the new component start, so the emptiness checked next is its state after
    // starting.
    engine().stepFrames(1);
    EXPECT_TRUE(manage.AddImg.empty()) << "the poster is made when shared, not held from the start";
    manage.StartShare();
    ASSERT_FALSE(manage.AddImg.empty());
    EXPECT_EQ(manage.AddImg.width, 720);
    const std::string file = ShareUtil::PosterPath();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(file.ends_with("/Download/wx_share.jpg"));
    auto text = decodeQr(file);
    // Skipping leaves the test at this point, so the outbox checks below run only where the
    // decoder is installed.
    if (!text) GTEST_SKIP() << "zbarimg (zbar-tools) not installed";
    EXPECT_EQ(*text, ShareLinks::InviteUrl());
    auto shares = outbox();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0]["kind"], "system");
}

TEST_F(Posters, ACarouselPageGetsTheCodeAndSharesToTheChosenTarget) {
    auto& canvasNode = engine().createNode("Canvas");
    canvasNode.addComponent<engine::ui::Canvas>();
    auto& pop = canvasNode.addComponent<SharePopNew>();
    auto& page = canvasNode.createChild("0");
    auto& bg = page.createChild("bg");
    bg.addComponent<engine::ui::RectTransform>().setSize({540, 960});
    auto& image = bg.addComponent<engine::ui::Image>();
    image.setSprite(*engine().resources().loadSprite("Texture/Share/poster_0"));
    auto& raw = page.createChild("RawImage");
    auto& rect = raw.addComponent<engine::ui::RectTransform>();
    // The square marks where the code goes on the poster, and its size differs from the page's on
    // purpose of testing placement within a larger picture.
    rect.setSize({180, 180});
    engine().stepFrames(1);

    // The code has to be drawn before sharing, because the file decoded below must already contain
    // it.
    pop.CreatQrCode(image, rect);
    ASSERT_FALSE(pop.AddImg.empty());
    pop.saveWxImage(WxType::WX, image);
    pop.saveWxImage(WxType::PYQ, image);
    auto shares = outbox();
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0]["index"], 0) << "a chat share is index 0";
    EXPECT_EQ(shares[1]["index"], 1);
    auto text = decodeQr(ShareUtil::PosterPath());
    if (!text) GTEST_SKIP() << "zbarimg (zbar-tools) not installed";
    EXPECT_EQ(*text, ShareLinks::InviteUrl());

    // Drawn again (the panel draws when it opens and once the data arrive): still one code.
    pop.CreatQrCode(image, rect);
    ShareUtil::SaveTextureToFile(pop.posterOf(image));
    // The decoder is known to be present here, as the test would have been skipped above. Two
    // codes would print two lines and the comparison would fail.
    EXPECT_EQ(decodeQr(ShareUtil::PosterPath()), ShareLinks::InviteUrl());
}

TEST_F(Posters, CopyingPutsTheLinkOnTheClipboard) {
    auto& n = engine().createNode("Pop");
    auto& pop = n.addComponent<SharePopNew>();
    engine().stepFrames(1);
    pop.ChangeWx();
    pop.copy();
    EXPECT_EQ(engine::clipboardText(), ShareLinks::InviteUrl());
    EXPECT_TRUE(log_.contains("复制成功"));
}

}  // namespace
