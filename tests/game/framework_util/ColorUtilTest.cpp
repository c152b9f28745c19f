// ColorUtil: colours from HTML-style text and names.

#include <string>

#include "game/framework/util/ColorUtil.h"
#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Color;

// Runs a table of texts through getHaxColor and compares both the colour and the number of
// warnings logged. Hex text needs a leading "#" and 3, 4, 6 or 8 digits, and names match in any
// letter case. Whatever cannot be read comes back as white with exactly one line logged.
TEST(ColorUtil, ReadsHexFormsAndNamesAndFallsBackToWhite) {
    Singletons::resetAll();
    testsupport::LogCapture log;
    // In the short forms each digit stands for a doubled pair, so the 8 in "#0F08" is hex 88, an
    // alpha of 136. Without alpha digits the colour is opaque.
    struct Case {
        const char* text;
        Color color;
        bool bad;
    } cases[] = {
        {"#FF0000", {1, 0, 0, 1}, false},
        {"#ff8000", Color::rgba8(255, 128, 0), false},
        {"#00FF0080", Color::rgba8(0, 255, 0, 128), false},
        {"#F00", {1, 0, 0, 1}, false},
        {"#0F08", Color::rgba8(0, 255, 0, 136), false},
        {"red", {1, 0, 0, 1}, false},
        {"Green", {0, 1, 0, 1}, false},
        {"BLUE", {0, 0, 1, 1}, false},
        {"black", {0, 0, 0, 1}, false},
        {"yellow", {1, 1, 0, 1}, false},
        {"cyan", {0, 1, 1, 1}, false},
        {"magenta", {1, 0, 1, 1}, false},
        {"gray", {0.5f, 0.5f, 0.5f, 1}, false},
        {"grey", {0.5f, 0.5f, 0.5f, 1}, false},
        {"clear", {0, 0, 0, 0}, false},
        {"#GG0000", Color::white(), true},
        {"#12345", Color::white(), true},
        {"FF0000", Color::white(), true},  // no "#"
        {"bad", Color::white(), true},     // looks like hex, is not a name
        {"orange", Color::white(), true},
        {"", Color::white(), true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        log.clear();
        EXPECT_EQ(ColorUtil::getHaxColor(c.text), c.color);
        EXPECT_EQ(log.count("ColorUtil>>>>"), c.bad ? 1 : 0);
    }
}

}  // namespace
