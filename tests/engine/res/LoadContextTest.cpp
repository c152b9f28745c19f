/*
 * Checks how JSON values become typed engine values. Colours go through a static parser that only
 * reports success or failure, while the other reads go through a context that knows its prefab
 * path and component, returns the caller's default for an unusable value and logs where that value
 * stood.
 */
#include "engine/res/LoadContext.h"

#include <gtest/gtest.h>

#include "tests/support/EngineFixture.h"

namespace {

using engine::Color;
using engine::LoadContext;

TEST(LoadContext, ColourForms) {
    struct Case {
        const char* json;
        bool ok;
        Color expected;
    } cases[] = {
        {R"("#FF8000")", true, Color::rgba8(255, 128, 0)},
        {R"("#ff800040")", true, Color::rgba8(255, 128, 0, 64)},
        {R"([0.5, 0.25, 1])", true, {0.5f, 0.25f, 1, 1}},
        {R"([0, 0, 0, 0.5])", true, {0, 0, 0, 0.5f}},
        {R"("#FF80")", false, {}},
        {R"("FF8000")", false, {}},
        {R"("#FF80G0")", false, {}},
        {R"([1, 1])", false, {}},
        {R"([1, "1", 1])", false, {}},
        {R"(16777215)", false, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.json);
        // No case expects 9s, so a successful parse that wrote nothing would show.
        Color out{9, 9, 9, 9};
        EXPECT_EQ(LoadContext::parseColor(nlohmann::json::parse(c.json), out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

TEST(LoadContext, TypedReadsFallBackAndSayWhereTheValueWas) {
    testsupport::LogCapture log;
    LoadContext ctx(nullptr, "Panel/X");
    ctx.setComponent("Slider");
    auto j = nlohmann::json::parse(R"({"value": "high", "steps": 2.5, "whole": 3.0, "size": 4, "range": [5, 1], "none": null})");
    EXPECT_EQ(ctx.number(j, "value", 0.5f), 0.5f);
    // 2.5 is refused because it has a fraction, while 3.0 below counts as the integer 3.
    EXPECT_EQ(ctx.integer(j, "steps", 7), 7);
    EXPECT_EQ(ctx.integer(j, "whole", 7), 3);
    EXPECT_EQ(ctx.vec2(j, "size", {}), (engine::Vec2{4, 4}));
    EXPECT_EQ(ctx.vec3(j, "size", {}, true), (engine::Vec3{4, 4, 4}));
    // With the last argument false a lone number sets z only; with true it fills all three parts.
    EXPECT_EQ(ctx.vec3(j, "size", {}, false), (engine::Vec3{0, 0, 4}));
    EXPECT_EQ(ctx.range(j, "range", {}), (engine::Vec2{5, 1}));
    EXPECT_EQ(ctx.string(j, "none", "dflt"), "dflt");
    EXPECT_EQ(ctx.boolean(j, "absent", true), true);
    // Only "value" and "steps" warn. The null "none" and the missing "absent" fall back silently.
    EXPECT_EQ(ctx.warningCount(), 2);
    ASSERT_EQ(log.records().size(), 2u);
    EXPECT_EQ(log.records()[0].line, "Resources>>>>\"Panel/X\" Slider.value: expected a number, got \"high\"; using the default");
    EXPECT_NE(log.records()[1].line.find("Slider.steps"), std::string::npos);
}

}  // namespace
