#pragma once
// Rich-text markup of Text: <color=#RRGGBB>, <color=#RRGGBBAA>, <color=red> (named colours),
// <size=N>, <b>, each closed by its </tag>. Tags nest. A malformed or unknown tag is kept as
// literal text, as is a closing tag with no opener.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine::ui {

struct TextSpan {
    std::string text;   // UTF-8, may contain '\n'
    Color color;
    bool colorSet = false;  // a colour tag chose the colour (else the Text's colour applies)
    int size = 0;           // font size in canvas units
    bool bold = false;
};

class RichText {
public:
    // Splits `markup` into spans of uniform style starting from the base style. Adjacent spans
    // of equal style are merged.
    static void parse(std::string_view markup, Color baseColor, int baseSize, bool baseBold,
                      std::vector<TextSpan>& out);
    // One span with the text as it is (rich text off).
    static void plain(std::string_view text, Color color, int size, bool bold, std::vector<TextSpan>& out);
    // "#RGB"-style hex (6 or 8 digits) or a colour name (red, green, blue, white, black, yellow,
    // cyan, magenta, grey/gray, orange, purple, brown, lime, navy, maroon, olive, teal, silver).
    static bool parseColor(std::string_view value, Color& out);
};

}  // namespace engine::ui
