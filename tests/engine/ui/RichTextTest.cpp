/*
 * Checks how markup is split into styled spans and how colour values are read. A table pairs each
 * markup string with the spans it should give, and one loop parses and compares them. Tags that
 * are understood disappear and change the style, while anything not understood stays in the text
 * as typed.
 */
#include "engine/ui/RichText.h"

#include <gtest/gtest.h>

namespace {
using engine::Color;
using engine::ui::RichText;
using engine::ui::TextSpan;

// The expected form of one span. The colour is compared when colorSet is true; otherwise it is
// just a filler.
struct Expect {
    std::string text;
    bool colorSet;
    Color color;
    int size;
    bool bold;
};
struct Case {
    const char* name;
    const char* markup;
    std::vector<Expect> spans;
};

const Color kBase = Color::white();
const Color kRed = Color::rgba8(255, 0, 0);

// Closing a tag returns to the style around it, not to the base: after the inner blue ends, \"c\"
// is red again. An alpha of 80 in hex is 128.
const Case kCases[] = {
    {"plain text", "你好 world", {{"你好 world", false, kBase, 30, false}}},
    {"hex colour", "a<color=#ff0000>红</color>b",
     {{"a", false, kBase, 30, false}, {"红", true, kRed, 30, false}, {"b", false, kBase, 30, false}}},
    {"hex colour with alpha", "<color=#00ff0080>x</color>", {{"x", true, Color::rgba8(0, 255, 0, 128), 30, false}}},
    {"named colour, any case", "<color=Red>x</color>", {{"x", true, kRed, 30, false}}},
    {"quoted value", "<color=\"#FF0000\">x</color>", {{"x", true, kRed, 30, false}}},
    {"size and bold nest", "<size=50>A<b>B</b></size>C",
     {{"A", false, kBase, 50, false}, {"B", false, kBase, 50, true}, {"C", false, kBase, 30, false}}},
    {"inner colour wins, outer comes back", "<color=red>a<color=#0000ff>b</color>c</color>",
     {{"a", true, kRed, 30, false}, {"b", true, Color::rgba8(0, 0, 255), 30, false}, {"c", true, kRed, 30, false}}},
    {"unknown colour stays literal", "<color=nope>x", {{"<color=nope>x", false, kBase, 30, false}}},
    {"unmatched closing tag stays literal", "x</b>", {{"x</b>", false, kBase, 30, false}}},
    {"bad size stays literal", "<size=abc>x", {{"<size=abc>x", false, kBase, 30, false}}},
    {"unclosed bracket", "a < b", {{"a < b", false, kBase, 30, false}}},
    {"unknown tag stays literal", "<i>x</i>", {{"<i>x</i>", false, kBase, 30, false}}},
    {"tag left open runs to the end", "<b>x", {{"x", false, kBase, 30, true}}},
};
}  // namespace

TEST(RichText, TagsSplitTheTextIntoStyledSpans) {
    std::vector<TextSpan> spans;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The same vector is reused for every case, so parse has to replace the old spans and not
        // append to them.
        RichText::parse(c.markup, kBase, 30, false, spans);
        // A wrong count ends the test here, before the loop could index past the shorter list.
        ASSERT_EQ(spans.size(), c.spans.size());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(spans[i].text, c.spans[i].text);
            EXPECT_EQ(spans[i].colorSet, c.spans[i].colorSet);
            if (c.spans[i].colorSet) {
                EXPECT_EQ(spans[i].color, c.spans[i].color);
            }
            EXPECT_EQ(spans[i].size, c.spans[i].size);
            EXPECT_EQ(spans[i].bold, c.spans[i].bold);
        }
    }
}

TEST(RichText, ColourValues) {
    Color c;
    EXPECT_TRUE(RichText::parseColor("#336699", c));
    EXPECT_EQ(c, Color::rgba8(0x33, 0x66, 0x99));
    // Four digits are refused, and so is a value of the right length with a letter that is not
    // hex.
    EXPECT_FALSE(RichText::parseColor("#3369", c));
    EXPECT_FALSE(RichText::parseColor("#33669G", c));
    EXPECT_FALSE(RichText::parseColor("", c));
    EXPECT_TRUE(RichText::parseColor("yellow", c));
    EXPECT_EQ(c, Color::rgba8(255, 255, 0));
}
