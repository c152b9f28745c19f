// Picture files (engine/render/Image.cpp): PNG written and read back through SDL_image.
#include "engine/render/Image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/support/EngineFixture.h"

namespace {
using engine::Image;

// Every channel varies, alpha included, so premultiplying or swapping channels shows.
Image gradient(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The divisions by w - 1 and h - 1 need both sides to be at least 2. At 37x21, red and
            // green each run the full 0 to 255 range, while blue wraps: the last corner gives (36
            // + 20) * 7 = 392, stored as 136.
            uint8_t* p = img.pixel(x, y);
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            p[2] = uint8_t((x + y) * 7);
            // The remainder is at most 215, so alpha stays within 40 to 255 and no pixel is fully
            // transparent.
            p[3] = uint8_t(40 + (x * 13 + y * 5) % 216);
        }
    return img;
}

class ImageFiles : public ::testing::Test {
protected:
    testsupport::TempDir dir_;
    testsupport::LogCapture log_;
};

TEST_F(ImageFiles, PngRoundTripKeepsStraightAlphaAndRowOrder) {
    Image img = gradient(37, 21);
    std::string path = dir_.str() + "/g.png";
    ASSERT_TRUE(engine::savePng(img, path));
    Image back;
    ASSERT_TRUE(engine::loadImageFile(path, back));
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 21);
    EXPECT_EQ(back.rgba, img.rgba);

    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Image fromMemory;
    ASSERT_TRUE(engine::loadImageMemory(bytes.data(), bytes.size(), fromMemory));
    EXPECT_EQ(fromMemory.rgba, img.rgba);
}

TEST_F(ImageFiles, FailuresWarnAndLeaveTheOutputAlone) {
    // All the loads that fail below share this picture, so its width at the end shows whether one
    // of them resized it.
    Image out(2, 2);
    const std::string missing = dir_.str() + "/missing.png";
    const std::string garbage = dir_.str() + "/garbage.png";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(garbage) << "not a picture";
    struct Case {
        const char* name;
        bool ok;
        std::string logged;
    };
    const char junk[] = "junk bytes";
    // The calls run here, in list order, while the array is being filled. By the time the loop
    // starts every message is already logged, so each case needs text that no other case would
    // log.
    const Case cases[] = {
        {"missing file", engine::loadImageFile(missing, out), missing},
        {"not a picture", engine::loadImageFile(garbage, out), garbage},
        {"junk in memory", engine::loadImageMemory(junk, sizeof junk, out), "from memory"},
        {"no bytes", engine::loadImageMemory(nullptr, 0, out), "0 bytes"},
        {"save into a missing directory", engine::savePng(gradient(4, 4), dir_.str() + "/no/such/dir/a.png"),
         "/no/such/dir/a.png"},
        {"save an empty picture", engine::savePng(Image(), dir_.str() + "/empty.png"), "empty.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.ok);
        EXPECT_TRUE(log_.contains(c.logged));
    }
    EXPECT_EQ(out.width, 2);
}

}  // namespace
