/*
 * Renders emoji through EmojiRenderer and checks the pixels that come back, then checks
 * resampleImage, which shrinks and grows an Image. The glyph tests judge size, amount of colour
 * and a transparent corner rather than exact pictures, so they do not depend on one drawing of an
 * emoji. Refusals show as a false result and, for an unsupported character and a missing font,
 * also as log text naming the cause.
 */
#include "engine/backend/sdl/EmojiRenderer.h"

#include <gtest/gtest.h>

#include "tests/support/EngineFixture.h"

namespace {
using engine::EmojiRenderer;
using engine::Image;

// Counts pixels that are more than half opaque and whose red, green and blue are not all equal.
// White, black and grey score nothing, so a plain white mask gives 0.
int colouredPixels(const Image& img) {
    int n = 0;
    for (std::size_t i = 0; i < img.rgba.size(); i += 4)
        n += img.rgba[i + 3] > 128 && (img.rgba[i] != img.rgba[i + 1] || img.rgba[i + 1] != img.rgba[i + 2]) ? 1 : 0;
    return n;
}

TEST(Emoji, RendersAColourGlyphIntoTheRequestedSquare) {
    EmojiRenderer emoji;
    ASSERT_TRUE(emoji.available());
    struct Case {
        char32_t cp;
        int size;
    };
    const Case cases[] = {{U'\U0001F34E', 64}, {U'\U0001F36A', 200}, {U'\U0001F9D1', 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Image img;
        ASSERT_TRUE(emoji.render(c.cp, c.size, img));
        EXPECT_EQ(img.width, c.size);
        EXPECT_EQ(img.height, c.size);
        // More than an eighth of the square must be coloured: 512 pixels at size 64, 5000 at 200,
        // and 36 at 17, where 289 / 8 rounds down.
        EXPECT_GT(colouredPixels(img), c.size * c.size / 8) << "colour, not a white mask";
        EXPECT_EQ(img.pixel(0, 0)[3], 0) << "transparent around the glyph";
    }
}

TEST(Emoji, NativeGlyphIsTheBitmapSize) {
    EmojiRenderer emoji;
    Image img;
    ASSERT_TRUE(emoji.renderNative(U'\U0001F34E', img));
    EXPECT_GE(img.height, 100);
    EXPECT_GE(img.width, 100);
}

TEST(Emoji, CharacterWithoutAnEmojiIsRefused) {
    testsupport::LogCapture log;
    EmojiRenderer emoji;
    Image img;
    EXPECT_FALSE(emoji.has(U'店'));
    EXPECT_FALSE(emoji.render(U'店', 32, img));
    EXPECT_TRUE(log.contains("U+5E97"));
    // Size 0 is refused even for a character that has a glyph.
    EXPECT_FALSE(emoji.render(U'\U0001F34E', 0, img));
}

TEST(Emoji, MissingFontIsUnavailable) {
    // Capturing starts before the renderer exists, so a warning from its constructor is caught
    // too.
    testsupport::LogCapture log;
    EmojiRenderer emoji(engine::FontFace{"/nonexistent/emoji.ttf", 0});
    EXPECT_FALSE(emoji.available());
    Image img;
    EXPECT_FALSE(emoji.render(U'\U0001F34E', 32, img));
    EXPECT_TRUE(log.contains("/nonexistent/emoji.ttf"));
}

TEST(Resample, AveragesByCoverageWithoutDarkeningTransparentEdges) {
    // Opaque red beside fully transparent black: the average is half-covered red, not dark red.
    Image edge(2, 1);
    uint8_t* p = edge.pixel(0, 0);
    p[0] = 255;
    p[3] = 255;
    Image one = engine::resampleImage(edge, 1, 1);
    // Colour is weighted by alpha, so the transparent pixel adds nothing and red stays 255, while
    // alpha is the plain mean, 127.5. An unweighted red would drop to about 128.
    EXPECT_EQ(one.pixel(0, 0)[0], 255);
    EXPECT_NEAR(one.pixel(0, 0)[3], 128, 1);

    // A 4x4 of 2x2 blocks (white, black / black, white) shrinks to exactly those blocks.
    Image blocks(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t v = ((x / 2) + (y / 2)) % 2 == 0 ? 255 : 0;
            uint8_t* q = blocks.pixel(x, y);
            q[0] = q[1] = q[2] = v;
            q[3] = 255;
        }
    Image half = engine::resampleImage(blocks, 2, 2);
    EXPECT_EQ(half.pixel(0, 0)[0], 255);
    EXPECT_EQ(half.pixel(1, 0)[0], 0);
    EXPECT_EQ(half.pixel(1, 1)[0], 255);
    // Shrinking to one pixel averages the whole picture.
    Image single = engine::resampleImage(blocks, 1, 1);
    // Eight white and eight black pixels average 127.5, so rounding either way passes.
    EXPECT_NEAR(single.pixel(0, 0)[0], 128, 1);

    // Growing interpolates between neighbours.
    Image grown = engine::resampleImage(edge, 4, 1);
    EXPECT_EQ(grown.pixel(0, 0)[3], 255);
    EXPECT_EQ(grown.pixel(3, 0)[3], 0);
    EXPECT_EQ(grown.pixel(1, 0)[0], 255) << "colour stays red where alpha fades";
}

}  // namespace
