/*
 * Checks that a picture's size can be read from a PNG file without decoding it, and that this
 * shortcut gives up on files that are not whole. The tests write a good picture through the asset
 * fixture, damage copies of its bytes and feed them to the size reader or the texture loader. A
 * refused file falls to the decoder, which gives the warning.
 */
#include "engine/res/PngSize.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/render/Image.h"
#include "tests/engine/res/AssetFixture.h"

namespace {

class PngSizeTest : public testsupport::AssetTest {
protected:
    // Binary mode keeps the bytes exact, since the damaged copies are cut and patched by offset.
    std::string bytesOf(const std::string& rel) {
        std::ifstream in(assets() / rel, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// Offset of a chunk's type in a PNG file (the chunk starts 4 bytes earlier).
std::size_t chunkType(const std::string& png, const char* type) { return png.find(type, 8); }

}  // namespace

TEST_F(PngSizeTest, SizeOfAWholeFileOnlyElseTheCallerDecodes) {
    writePng("Texture/p.png", 7, 3);
    const std::string good = bytesOf("Texture/p.png");
    std::string zeroWidth = good;
    // The width is the first field after the four type letters, so four zero bytes there make it
    // 0.
    zeroWidth.replace(chunkType(good, "IHDR") + 4, 4, std::string(4, '\0'));
    std::string badDepth = good;
    // 4 skips the type letters and 8 skips width and height, which leads to the bit depth byte.
    // PNG allows 1, 2, 4, 8 and 16 there, not 7.
    badDepth[chunkType(good, "IHDR") + 4 + 8] = 7;
    std::string noData = good;
    noData.replace(chunkType(good, "IDAT"), 4, "abCD");  // an unknown ancillary chunk instead
    struct Case {
        const char* name;
        std::string bytes;
        bool sized;
    } cases[] = {
        {"whole", good, true},
        {"truncated", good.substr(0, good.size() - 10), false},
        {"no IEND", good.substr(0, chunkType(good, "IEND") - 4), false},
        {"not a picture", "not a picture", false},
        {"zero width", zeroWidth, false},
        {"bad bit depth", badDepth, false},
        {"no image data", noData, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("Texture/case.png", c.bytes);
        // -1 is no possible size, so a success that left either value unset would fail the
        // comparison with 7 x 3.
        int w = -1, h = -1;
        EXPECT_EQ(engine::readPngSize(assets() / "Texture/case.png", w, h), c.sized);
        if (c.sized) {
            EXPECT_EQ(std::pair(w, h), std::pair(7, 3));
        }
    }
    int w = 0, h = 0;
    EXPECT_FALSE(engine::readPngSize(assets() / "Texture/missing.png", w, h));
}

TEST_F(PngSizeTest, HeadlessTexturesHaveTheirPictureSizeAndBrokenOnesStillWarn) {
    // The size shortcut matters here because this backend draws nothing; the test means nothing on
    // a drawing one.
    ASSERT_FALSE(engine().backend().draws());
    writePng("Texture/wide.png", 30, 12);
    auto t = res().loadTexture("Texture/wide");
    ASSERT_TRUE(t);
    EXPECT_EQ(std::pair(t->width(), t->height()), std::pair(30, 12));
    // A cut file is left to the decoder, which refuses it with the usual warning.
    const std::string good = bytesOf("Texture/wide.png");
    write("Texture/cut.png", good.substr(0, good.size() / 2));
    log_.clear();
    EXPECT_EQ(res().loadTexture("Texture/cut"), nullptr);
    EXPECT_TRUE(log_.contains("cannot decode the picture \"Texture/cut\""));
}
