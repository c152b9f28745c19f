// LogUtil's switch and long-text pieces; DebugUtil ignores the switch.

#include <string>
#include <vector>

#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/LogUtil.h"
#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::LogLevel;

// Checks what reaches the engine log through LogUtil, which has an on/off switch, and DebugUtil,
// which writes regardless of it. The switch is static and would carry over from one test to the
// next, so SetUp and TearDown both reset the singletons, which turns it on again. log_ captures
// the records, and lines() reduces them to their text for comparison.
class LogUtilTest : public ::testing::Test {
protected:
    void SetUp() override { Singletons::resetAll(); }
    void TearDown() override { Singletons::resetAll(); }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (auto& r : log_.records()) out.push_back(r.line);
        return out;
    }
    testsupport::LogCapture log_;
};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_F(LogUtilTest, WritesOneLinePerCallAtItsLevelWhileSwitchedOn) {
    LogUtil::Log("Shop", "open");
    LogUtil::Warn("Shop", "slow");
    LogUtil::Error("Shop", "gone");
    ASSERT_EQ(log_.records().size(), 3u);
    EXPECT_EQ(log_.records()[0].line, "Shop>>>>open");
    EXPECT_EQ(log_.records()[0].level, LogLevel::Info);
    EXPECT_EQ(log_.records()[1].level, LogLevel::Warning);
    EXPECT_EQ(log_.records()[2].level, LogLevel::Error);
}

TEST_F(LogUtilTest, SwitchedOffSilencesLogUtilButNotDebugUtil) {
    LogUtil::setLogDebug(false);
    LogUtil::Log("a", "1");
    LogUtil::Warn("a", "2");
    LogUtil::Error("a", "3");
    // The long-text call obeys the switch as well.
    LogUtil::eLength("a", "4");
    DebugUtil::Log("d", "1");
    DebugUtil::LogWarn("d", "2");
    DebugUtil::LogError("d", "3");
    // Only the DebugUtil calls got through, so records 1 and 2 below are its warning and its
    // error.
    EXPECT_EQ(lines(), (std::vector<std::string>{"d>>>>1", "d>>>>2", "d>>>>3"}));
    EXPECT_EQ(log_.records()[1].level, LogLevel::Warning);
    EXPECT_EQ(log_.records()[2].level, LogLevel::Error);

    LogUtil::setLogDebug(true);
    LogUtil::Log("a", "back");
    EXPECT_EQ(lines().back(), "a>>>>back");
}

TEST_F(LogUtilTest, ResetAllSwitchesLoggingBackOn) {
    LogUtil::setLogDebug(false);
    Singletons::resetAll();
    EXPECT_TRUE(LogUtil::isLog);
}

TEST_F(LogUtilTest, ELengthCutsAtThreeHundredCharactersWithoutSplittingOne) {
    // The limit counts characters, not bytes: 300 of the three-byte ones still make one piece,
    // though they take 900 bytes. In the last row 150 emoji and 150 letters fill the first piece,
    // so an emoji counts as one.
    const std::string a = "a", zh = "中", emoji = "\xF0\x9F\x98\x80";  // 1, 3 and 4 bytes
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"empty", "", {""}},
        {"short", "abc", {"abc"}},
        {"exactly one piece", repeat(a, 300), {repeat(a, 300)}},
        {"one over", repeat(a, 301), {repeat(a, 300), "a"}},
        {"exactly two pieces", repeat(a, 600), {repeat(a, 300), repeat(a, 300)}},
        {"three-byte characters", repeat(zh, 301), {repeat(zh, 300), zh}},
        {"boundary inside a multi-byte character", repeat(a, 299) + "中文",
         {repeat(a, 299) + "中", "文"}},
        {"four-byte characters", repeat(emoji, 150) + repeat(a, 151), {repeat(emoji, 150) + repeat(a, 150), "a"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        LogUtil::eLength("T", c.text);
        std::vector<std::string> expected;
        // Each piece is a line of its own with the tag in front, and the tag does not count
        // towards the 300. Empty text still writes one line, "T>>>>".
        for (auto& p : c.pieces) expected.push_back("T>>>>" + p);
        EXPECT_EQ(lines(), expected);
        for (auto& r : log_.records()) EXPECT_EQ(r.level, LogLevel::Info);
    }
}

}  // namespace
