// VectorUtil: vectors from table text.

#include <string>

#include "game/framework/util/Singletons.h"
#include "game/framework/util/VectorUtil.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// The two readers differ in strictness: toVector3 takes two numbers and sets z to 0, so "(3,4)"
// becomes 3, 4, 0, but toVector2 refuses three numbers instead of dropping the last.
TEST(VectorUtil, ReadsThreeOrTwoNumbersOptionallyInParentheses) {
    Singletons::resetAll();
    testsupport::LogCapture log;
    struct Case {
        const char* text;
        Vec3 v3;
        bool v3Bad;
        Vec2 v2;
        bool v2Bad;
    } cases[] = {
        {"1,2,3", {1, 2, 3}, false, {}, true},
        {"(1, 2, 3)", {1, 2, 3}, false, {}, true},
        {"  ( -1.5 ,2, 0.25 ) ", {-1.5f, 2, 0.25f}, false, {}, true},
        {"(3,4)", {3, 4, 0}, false, {3, 4}, false},
        {"3, +4", {3, 4, 0}, false, {3, 4}, false},
        {"1,2,3,4", {}, true, {}, true},
        {"(1,2", {}, true, {}, true},
        {"1,,3", {}, true, {}, true},
        {"a,b,c", {}, true, {}, true},
        {"7", {}, true, {}, true},
        {"", {}, true, {}, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        log.clear();
        EXPECT_EQ(VectorUtil::toVector3(c.text), c.v3);
        EXPECT_EQ(VectorUtil::toVector2(c.text), c.v2);
        // Each reader logs one line for a text it refuses, and both read the same text: "(3,4)"
        // gives 0 lines, "1,2,3" gives 1 and "7" gives 2.
        EXPECT_EQ(log.count("VectorUtil>>>>"), int(c.v3Bad) + int(c.v2Bad));
    }
}

}  // namespace
