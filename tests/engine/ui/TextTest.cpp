/*
 * Checks text in two stages: the computed layout, then the pixels drawn from it. The layout tests
 * create a text under a shared canvas, change one setting at a time and inspect lines, runs, sizes
 * and positions in canvas units. The drawing tests render frames and count lit pixels or how often
 * the text was rasterised. The canvas is shown at scale 0.5, so font sizes and tolerances have to
 * be converted between canvas units and screen pixels.
 */
#include "engine/ui/Text.h"

#include <numeric>

#include "tests/engine/ui/UiRendererFixture.h"

namespace uitest {
using engine::ui::HorizontalOverflow;
using engine::ui::Text;
using engine::ui::TextAnchor;
using engine::ui::TextLayout;
using engine::ui::VerticalOverflow;

class TextLayoutTest : public UiHeadless {
protected:
    void SetUp() override {
        UiHeadless::SetUp();
        // GTEST_SKIP returns from SetUp at once and the test body does not run, so canvas_ may
        // stay null here.
        if (!engine().backend().fonts().available()) GTEST_SKIP() << "no font on this machine";
        canvas_ = &makeCanvas();
    }
    // Each call adds another text node to the canvas, so a test can compare two texts side by
    // side.
    Text& text(const std::string& s, Vec2 size, int fontSize = 40) {
        auto& rt = rect(*canvas_, "Text", size);
        auto& t = rt.node().addComponent<Text>();
        t.setFontSize(fontSize);
        t.setText(s);
        return t;
    }
    // Puts the wrapped lines back together so they can be compared with the source. `sep` stands
    // for what wrapping removed at a break: a space between words, nothing inside a word or
    // between Chinese characters.
    static std::string joined(const TextLayout& l, const char* sep) {
        std::string out;
        for (std::size_t i = 0; i < l.lines.size(); ++i) {
            if (i) out += sep;
            for (auto& r : l.lines[i].runs) out += r.text;
        }
        return out;
    }
    // Width in canvas units of a run as the font measures it at the on-screen size.
    float measure(const std::string& s, int size) {
        // Size 40 is measured at 20 px, rounded to whole pixels, and the result is divided by 0.5
        // to return to canvas units. Measuring at 40 directly could differ through rounding in the
        // font.
        return engine().backend().fonts().measure(s, int(std::lround(size * 0.5f)), false) / 0.5f;
    }
    Node* canvas_ = nullptr;
};

TEST_F(TextLayoutTest, WrapsAtSpacesAndKeepsLinesInsideTheRect) {
    Text& t = text("one two three four five six seven", {260, 1000});
    const TextLayout& l = t.layout();
    ASSERT_GT(l.lines.size(), 1u);
    // Half a unit of slack allows for rounding in the measured widths.
    for (auto& line : l.lines) EXPECT_LE(line.width, 260.5f);
    EXPECT_EQ(joined(l, " "), "one two three four five six seven");
    // Lines stack down by one line height each.
    for (std::size_t i = 1; i < l.lines.size(); ++i)
        EXPECT_NEAR(l.lines[i].top - l.lines[i - 1].top, l.lines[i - 1].height, 2.0);

    // Horizontal overflow turns wrapping off, so the same text becomes one line wider than the
    // rect.
    t.setHorizontalOverflow(HorizontalOverflow::Overflow);
    EXPECT_EQ(t.layout().lines.size(), 1u);
    EXPECT_GT(t.layout().width, 260.f);
}

TEST_F(TextLayoutTest, ChineseWrapsBetweenCharactersButNotBeforeClosingPunctuation) {
    const std::string s = "今天的顾客很多，生意兴隆。明天继续加油！";
    Text& t = text(s, {330, 2000});
    const TextLayout& l = t.layout();
    ASSERT_GT(l.lines.size(), 1u);
    // Joined without a separator, the lines must give the source back, so a break drops no
    // character.
    EXPECT_EQ(joined(l, ""), s);
    for (auto& line : l.lines) {
        EXPECT_LE(line.width, 330.5f);
        ASSERT_FALSE(line.runs.empty());
        const std::string& first = line.runs.front().text;
        // rfind with position 0 tests only the start of the string, so a result of 0 means the
        // line begins with that mark. It compares whole UTF-8 sequences, so multi-byte punctuation
        // works.
        for (const char* p : {"，", "。", "！"}) EXPECT_NE(first.rfind(p, 0), 0u) << "line starts with " << p;
    }
}

TEST_F(TextLayoutTest, LongWordBreaksInsideWhenNothingElseFits) {
    // The word has no space to break at, so the only way to stay within 150 units is to split it.
    Text& t = text("abcdefghijklmnopqrstuvwxyz", {150, 1000});
    const TextLayout& l = t.layout();
    ASSERT_GT(l.lines.size(), 1u);
    EXPECT_EQ(joined(l, ""), "abcdefghijklmnopqrstuvwxyz");
    for (auto& line : l.lines) EXPECT_LE(line.width, 150.5f);
}

TEST_F(TextLayoutTest, NineAlignmentsPlaceTheBlock) {
    Text& t = text("Hi\nthere", {600, 400});
    for (int a = 0; a < 9; ++a) {
        SCOPED_TRACE(a);
        // The anchors count row by row from the upper left. For a = 5 the column is 2 and the row
        // 1: lines end at the right edge and the block is centred vertically.
        t.setAlignment(TextAnchor(a));
        const TextLayout& l = t.layout();
        ASSERT_EQ(l.lines.size(), 2u);
        int col = a % 3, row = a / 3;
        for (auto& line : l.lines) {
            // Each line is aligned by its own width, so the short and the long line get different
            // x values. One screen pixel is 2 canvas units, hence the tolerance of 2.1.
            float want = col == 0 ? 0 : col == 1 ? (600 - line.width) / 2 : 600 - line.width;
            EXPECT_NEAR(line.x, want, 2.1);
        }
        float top = row == 0 ? 0 : row == 1 ? (400 - l.height) / 2 : 400 - l.height;
        EXPECT_NEAR(l.lines[0].top, top, 2.1);
    }
}

TEST_F(TextLayoutTest, RichRunsCarryTheirColourAndSize) {
    Text& t = text("价格<color=#ff0000>99</color>元<size=80>大</size>", {1000, 400});
    const TextLayout& l = t.layout();
    ASSERT_EQ(l.lines.size(), 1u);
    auto& runs = l.lines[0].runs;
    // The tags split the text into four runs: before the colour, coloured, between the tags, and
    // enlarged.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "价格");
    EXPECT_FALSE(runs[0].colorSet);
    EXPECT_EQ(runs[1].text, "99");
    EXPECT_TRUE(runs[1].colorSet);
    EXPECT_EQ(runs[1].color, Color::rgba8(255, 0, 0));
    EXPECT_EQ(runs[3].size, 80);
    // Runs follow each other; the big run makes the line taller.
    for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_NEAR(runs[i].x, runs[i - 1].x + runs[i - 1].width, 0.01);
    Text& plain = text("价格99元大", {1000, 400});
    // The size 80 run raises the height of the whole line above that of the same text at size 40.
    EXPECT_GT(l.lines[0].height, plain.layout().lines[0].height + 20);

    t.setRichText(false);
    // With rich text off the tags are ordinary characters, so one run holds them all.
    EXPECT_EQ(t.layout().lines[0].runs.size(), 1u);
    EXPECT_NE(t.layout().lines[0].runs[0].text.find("<color="), std::string::npos);
}

TEST_F(TextLayoutTest, VerticalTruncateDropsLinesBelowTheRect) {
    Text& t = text("a\nb\nc\nd\ne", {300, 130});
    const TextLayout& cut = t.layout();
    EXPECT_TRUE(cut.truncated);
    ASSERT_FALSE(cut.lines.empty());
    EXPECT_LT(cut.lines.size(), 5u);
    // Lines are dropped whole: the last one kept has to end inside the rect.
    EXPECT_LE(cut.lines.back().top + cut.lines.back().height, 130.5f);
    t.setVerticalOverflow(VerticalOverflow::Overflow);
    EXPECT_EQ(t.layout().lines.size(), 5u);
    EXPECT_FALSE(t.layout().truncated);
}

TEST_F(TextLayoutTest, BestFitPicksTheLargestSizeThatFits) {
    Text& t = text("满五十元可以提现到微信零钱", {300, 200}, 40);
    t.setBestFit(true, 10, 120);
    const TextLayout& l = t.layout();
    // The size is copied out because the second text below is built one step larger.
    int fit = l.fontSize;
    EXPECT_GE(fit, 10);
    EXPECT_LT(fit, 120);
    EXPECT_LE(l.height, 200.5f);
    for (auto& line : l.lines) EXPECT_LE(line.width, 300.5f);
    // One size more does not fit.
    Text& bigger = text("满五十元可以提现到微信零钱", {300, 200}, fit + 1);
    // Truncation would drop the lines below the rect and hide that the larger size does not fit.
    // With overflow the full height is counted.
    bigger.setVerticalOverflow(VerticalOverflow::Overflow);
    EXPECT_GT(bigger.layout().height, 200.f);

    // Short text grows to the maximum.
    Text& shortText = text("好", {300, 200}, 20);
    // The font size of 20 gives way to the best-fit range, and one character fits even at its
    // upper limit of 60.
    shortText.setBestFit(true, 10, 60);
    EXPECT_EQ(shortText.layout().fontSize, 60);
}

TEST_F(TextLayoutTest, PreferredSizeMeasuresAtTheOnScreenSize) {
    Text& t = text("金币 12345", {300, 100}, 40);
    EXPECT_NEAR(t.preferredWidth(), measure("金币 12345", 40), 0.01);
    // Rasterised at design size x canvas scale (20 px here), reported in canvas units.
    auto& fonts = engine().backend().fonts();
    EXPECT_NEAR(t.layout().lines[0].height, fonts.lineHeight(20) / 0.5f, 0.01);
    float one = t.preferredHeight();
    t.setText("金币 12345 金币 12345 金币 12345");
    // At 300 units wide the longer text wraps, and it must need more than two and a half times the
    // height of one line. With horizontal overflow it returns to a single line.
    EXPECT_GT(t.preferredHeight(), 2.5f * one);
    t.setHorizontalOverflow(HorizontalOverflow::Overflow);
    EXPECT_NEAR(t.preferredHeight(), one, 0.01);
}

TEST_F(TextLayoutTest, LineSpacingStretchesTheBlock) {
    Text& t = text("a\nb", {300, 1000});
    float h1 = t.layout().height;
    t.setLineSpacing(2);
    float h2 = t.layout().height;
    // Spacing applies to the gap between lines only: two lines at double spacing grow by one line
    // height, not two.
    EXPECT_NEAR(h2 - h1, t.layout().lines[0].height, 0.01);
}

// ---------------------------------------------------------------- drawing

class TextDrawTest : public UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        // Only the setup is left early here; the skipped test's body does not run.
        if (!engine().backend().fonts().available()) GTEST_SKIP() << "no font on this machine";
    }
};

TEST_F(TextDrawTest, ChineseTextSetsPixelsInsideItsRect) {
    Node& canvas = makeCanvas();
    auto& rt = rect(canvas, "Label", {600, 200});
    auto& t = rt.node().addComponent<Text>();
    t.setText("欢迎光临小店");
    t.setFontSize(80);
    t.setColor({1, 1, 0, 1});
    t.setAlignment(TextAnchor::MiddleCenter);
    auto f = frame();
    // Rect on screen: x 120..420, y 430..530.
    int inside = countLit(f, 120, 430, 420, 530, 0);
    // At scale 0.5 the 600 x 200 label covers 300 x 100 px around the screen centre. Channel 0 is
    // red, which yellow glyphs light up.
    EXPECT_GT(inside, 2000);
    // Counting the whole 540 x 960 frame gives the same number, so no glyph pixel falls outside
    // the rect.
    EXPECT_EQ(countLit(f, 0, 0, 540, 960, 0), inside);
    EXPECT_EQ(countLit(f, 120, 430, 420, 530, 2), 0) << "yellow glyphs have no blue";
}

TEST_F(TextDrawTest, PictureIsCachedUntilSomethingVisibleChanges) {
    Node& canvas = makeCanvas();
    auto& t = rect(canvas, "Label", {600, 200}).node().addComponent<Text>();
    t.setText("缓存");
    t.setFontSize(60);
    engine().stepFrames(3);
    // Three frames share one rasterised picture.
    EXPECT_EQ(t.rasterCount(), 1);
    t.setColor({1, 1, 1, 0.5f});   // a fade only changes the tint
    engine().stepFrames(1);
    EXPECT_EQ(t.rasterCount(), 1);
    // Alpha is unchanged and only the colour differs, so this one needs a new picture, as do the
    // new string and the new rect size below.
    t.setColor({1, 0, 0, 0.5f});
    engine().stepFrames(1);
    EXPECT_EQ(t.rasterCount(), 2);
    t.setText("缓存2");
    engine().stepFrames(1);
    EXPECT_EQ(t.rasterCount(), 3);
    t.rectTransform().setSizeDelta({500, 200});
    engine().stepFrames(2);
    EXPECT_EQ(t.rasterCount(), 4);
}

TEST_F(TextDrawTest, OutlineDrawsAroundTheGlyphs) {
    Node& canvas = makeCanvas();
    auto& t = rect(canvas, "Label", {600, 200}).node().addComponent<Text>();
    t.setText("描边");
    t.setFontSize(80);
    t.setColor({1, 1, 1, 1});
    t.setAlignment(TextAnchor::MiddleCenter);
    auto plain = frame();
    // White glyphs light red and blue alike, so this red count also measures how much blue they
    // contribute.
    int white = countLit(plain, 0, 0, 540, 960, 0);
    t.setOutline({0, 0, 1, 1}, {4, 4});
    auto outlined = frame();
    // The blue channel sees both the white glyphs and the outline, so it must exceed the glyphs
    // alone.
    EXPECT_GT(countLit(outlined, 0, 0, 540, 960, 2), white) << "blue ring wider than the glyphs";
}

}  // namespace uitest
