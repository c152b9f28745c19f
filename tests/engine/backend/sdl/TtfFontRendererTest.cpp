/*
 * Exercises TtfFontRenderer together with the functions that choose its font faces. Most tests
 * start from locateTextFaces, build a renderer from the result and compare render, measure,
 * lineHeight and ascent with one another instead of with fixed pixel counts. Others cover where
 * the face comes from, with config ahead of environment and environment ahead of the default, and
 * what remains when the font file is missing. Environment changes go through EnvVar, which undoes
 * them at the end of its scope.
 */
#include "engine/backend/sdl/TtfFontRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/loop/Engine.h"
#include "tests/support/EngineFixture.h"

namespace {
using engine::FontFace;
using engine::Image;
using engine::TtfFontRenderer;
namespace fonts = engine::fonts;

// Sets (or clears) an environment variable for the scope, then restores it.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied before setenv runs, since that call may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // With nested scopes the inner one restores first, so a test's own override falls back to the
    // cleared state left by the fixture.
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name has to outlive this object; the uses here pass string
    // literals.
    const char* name_;
    // Empty means the variable was not set, which differs from being set to an empty string.
    std::optional<std::string> old_;
};

// Counts pixels with any opacity at all. It starts at byte 3 and steps by 4, so it reads alpha
// alone.
int coverage(const Image& img) {
    int covered = 0;
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) covered += img.rgba[i] > 0 ? 1 : 0;
    return covered;
}

class TextFaces : public ::testing::Test {
protected:
    // Cleared before each test so that a value set on the machine cannot change which face is
    // found.
    EnvVar noOverride_{"SHOPLINK_FONT", nullptr};
    testsupport::LogCapture log_;
};

TEST_F(TextFaces, DefaultIsTheSimplifiedChineseFace) {
    TtfFontRenderer font(fonts::locateTextFaces(""));
    ASSERT_TRUE(font.available());
    EXPECT_EQ(font.familyName(), "Noto Sans CJK SC");
    EXPECT_NE(font.faces().bold, font.faces().regular) << "a real bold face, not an emboldened regular";
}

TEST_F(TextFaces, ChineseTextRendersWhiteCoverageAtLineHeight) {
    TtfFontRenderer font(fonts::locateTextFaces(""));
    Image img;
    ASSERT_TRUE(font.render("欢迎光临小店", 32, false, img));
    EXPECT_EQ(img.height, font.lineHeight(32));
    // The measured and the drawn width may differ by up to 2 pixels.
    EXPECT_NEAR(img.width, font.measure("欢迎光临小店", 32, false), 2);
    EXPECT_GT(coverage(img), img.width * img.height / 10);
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
        // Colour is checked only where something is visible; fully transparent pixels may hold any
        // value.
        if (img.rgba[i + 3] > 0) {
            ASSERT_TRUE(img.rgba[i] == 255 && img.rgba[i + 1] == 255 && img.rgba[i + 2] == 255);
        }
    }

    // Real glyphs, not one missing-glyph box repeated: different characters differ.
    Image a, b;
    ASSERT_TRUE(font.render("店", 32, false, a));
    ASSERT_TRUE(font.render("货", 32, false, b));
    EXPECT_NE(a.rgba, b.rgba);
}

TEST_F(TextFaces, MeasureGrowsWithTextSizeAndWeight) {
    TtfFontRenderer font(fonts::locateTextFaces(""));
    // Each run extends the one before it, so widths must rise strictly from one to the next.
    const char* runs[] = {"店", "店铺", "店铺老板", "店铺老板 ok!"};
    int previous = 0;
    for (const char* run : runs) {
        SCOPED_TRACE(run);
        int w = font.measure(run, 24, false);
        EXPECT_GT(w, previous);
        EXPECT_GE(font.measure(run, 24, true), w);
        // Twice the size must give more than one and a half times the width; exact doubling is not
        // required.
        EXPECT_GT(font.measure(run, 48, false), w * 3 / 2);
        previous = w;
    }
    EXPECT_EQ(font.measure("", 24, false), 0);
    EXPECT_GT(font.lineHeight(48), font.lineHeight(24));
    EXPECT_GT(font.ascent(24), 0);
    EXPECT_LT(font.ascent(24), font.lineHeight(24));
}

TEST_F(TextFaces, EmptyTextRendersNothingAtLineHeight) {
    TtfFontRenderer font(fonts::locateTextFaces(""));
    Image img;
    ASSERT_TRUE(font.render("", 20, false, img));
    EXPECT_EQ(img.width, 0);
    // Empty text succeeds with a width of 0, so code using the image must cope with having no
    // pixels.
    EXPECT_EQ(img.height, font.lineHeight(20));
}

TEST_F(TextFaces, FontsBeyondTheOpenLimitAreReopened) {
    // Two fonts may be open while three sizes take turns, so a size used earlier has to work again
    // after others needed its place.
    TtfFontRenderer font(fonts::locateTextFaces(""), 2);
    const int sizes[] = {12, 20, 30, 12, 20, 30, 12};
    for (int px : sizes) {
        SCOPED_TRACE(px);
        Image img;
        ASSERT_TRUE(font.render("价格", px, px == 20, img));
        EXPECT_EQ(img.height, font.lineHeight(px));
    }
}

TEST_F(TextFaces, FaceTakenOverForAnotherSizeMeasuresAsAFreshOne) {
    // Beyond the bound a kept face switches size: its metrics and weight must follow.
    TtfFontRenderer small(fonts::locateTextFaces(""), 2);
    // The list below has six different pairs of size and weight, so a bound of 16 never forces
    // this renderer to reuse a face, and its answers serve as the reference.
    TtfFontRenderer roomy(fonts::locateTextFaces(""), 16);
    if (!roomy.available()) GTEST_SKIP() << "no font on this machine";
    const struct {
        int px;
        bool bold;
    } cases[] = {{12, false}, {30, true}, {20, false}, {12, true}, {44, false}, {20, true}, {12, false}};
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.px) + (c.bold ? " bold" : ""));
        // Size and weight change between steps, so a metric left over from the previous use of a
        // face would differ here.
        EXPECT_EQ(small.measure("价格 123 Ag", c.px, c.bold), roomy.measure("价格 123 Ag", c.px, c.bold));
        EXPECT_EQ(small.lineHeight(c.px), roomy.lineHeight(c.px));
        EXPECT_EQ(small.ascent(c.px), roomy.ascent(c.px));
    }
}

TEST_F(TextFaces, EnvironmentOverridesTheFace) {
    FontFace regular = fonts::locateTextFaces("").regular;
    // Without a default face the path would be empty and the override below would name no file.
    ASSERT_FALSE(regular.empty());
    // Face 7 of the CJK collection is the monospaced SC face: every Latin letter is as wide.
    std::string mono = regular.path + "#7";
    EnvVar env("SHOPLINK_FONT", mono.c_str());
    TtfFontRenderer font(fonts::locateTextFaces(""));
    ASSERT_TRUE(font.available());
    // The number after # ends up as the face index and is removed from the path.
    EXPECT_EQ(font.faces().regular, (FontFace{regular.path, 7}));
    EXPECT_EQ(font.familyName(), "Noto Sans Mono CJK SC");
    EXPECT_EQ(font.measure("iiii", 20, false), font.measure("WWWW", 20, false));

    // The engine config is more specific than the environment.
    EXPECT_EQ(fonts::locateTextFaces(regular.path + "#2").regular, (FontFace{regular.path, 2}));
}

TEST_F(TextFaces, MissingFaceWarnsOnceAndMeasuresBoxes) {
    EnvVar env("SHOPLINK_FONT", "/nonexistent/font.ttf");
    TtfFontRenderer font(fonts::locateTextFaces(""));
    EXPECT_FALSE(font.available());
    // At size 20 that is 20 + 10 = 30. The bold pair below is 10 + 10 = 20, so weight adds nothing
    // to the estimate.
    EXPECT_EQ(font.measure("店A", 20, false), 30) << "one em for the CJK character, half for the letter";
    EXPECT_EQ(font.measure("ab", 20, true), 20);
    EXPECT_GE(font.lineHeight(20), 20);
    Image img;
    EXPECT_FALSE(font.render("店", 20, false, img));
    // Measuring, asking for the line height and rendering all met the missing file, but it is
    // reported once.
    EXPECT_EQ(log_.count("/nonexistent/font.ttf"), 1);
}

TEST_F(TextFaces, HeadlessEngineTakesTheFaceFromItsConfig) {
    FontFace regular = fonts::locateTextFaces("").regular;
    engine::EngineConfig c;
    c.fontPath = regular.path + "#7";
    engine::HeadlessBackend backend(c);
    // The cast to a reference throws if the backend holds another kind of font renderer, which
    // fails the test.
    auto& font = dynamic_cast<TtfFontRenderer&>(backend.fonts());
    EXPECT_EQ(font.familyName(), "Noto Sans Mono CJK SC");
}

TEST(FacePath, CollectionIndexSuffix) {
    struct Case {
        const char* spec;
        FontFace face;
    };
    // A suffix counts as an index only when digits follow the #, and several digits are read as
    // one number. Otherwise the # stays part of the file name and the index is 0.
    const Case cases[] = {
        {"/f/a.ttc#3", {"/f/a.ttc", 3}},
        {"/f/a.ttf", {"/f/a.ttf", 0}},
        {"/f/we#ird.ttf", {"/f/we#ird.ttf", 0}},
        {"/f/a.ttc#", {"/f/a.ttc#", 0}},
        {"/f/a.ttc#12", {"/f/a.ttc", 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        EXPECT_EQ(fonts::parseFacePath(c.spec), c.face);
    }
}

}  // namespace
