/*
 * Checks how settings are loaded, judged and read back. Values come from a JSON file, from
 * environment variables or from set(), and each read passes them through a declaration that holds
 * the key, the type, a fallback and limits. A value that breaks its declaration yields the
 * fallback and a warning that names the key. The later tests cover keys with a variable part, the
 * registry that finds declarations and reports unknown keys, and saving to disk.
 */
#include "engine/core/Settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "tests/support/EngineFixture.h"

using engine::BoolSetting;
using engine::DoubleSetting;
using engine::IntSetting;
using engine::Settings;
using engine::StringSetting;

namespace {

// The unnamed stream closes at the end of its statement, so the text is completely on disk when
// the returned path is opened.
std::string writeFile(const testsupport::TempDir& dir, const std::string& text) {
    std::string path = dir.str() + "/settings.json";
    std::ofstream(path) << text;
    return path;
}

// Each fallback differs from the value the first test puts in its file, so a read shows whether
// the file or the fallback supplied it.
constexpr StringSetting kUrl{.key = "server.url", .fallback = "http://default"};
constexpr IntSetting kTimeoutMs{.key = "timeout", .fallback = 3, .min = 1, .max = 100};
constexpr DoubleSetting kRatio{.key = "ratio", .fallback = 0.25, .min = 0, .max = 1};
constexpr BoolSetting kOn{.key = "on", .fallback = false};

}  // namespace

TEST(SettingsFile, ReadsDeclaredValuesWithTheirDefaults) {
    testsupport::TempDir dir;
    Settings s(writeFile(dir, R"({"server.url":"http://127.0.0.1:1","timeout":7,"ratio":0.5,"on":true})"));
    EXPECT_EQ(s.get(kUrl), "http://127.0.0.1:1");
    EXPECT_EQ(s.get(kTimeoutMs), 7);
    EXPECT_DOUBLE_EQ(s.get(kRatio), 0.5);
    EXPECT_TRUE(s.get(kOn));
    constexpr StringSetting missing{.key = "missing", .fallback = "dflt"};
    EXPECT_EQ(s.get(missing), "dflt");
    // get() hides whether a key was set, as it returns the fallback; find() answers with an empty
    // optional instead.
    EXPECT_FALSE(s.find(missing).has_value());
}

TEST(SettingsFile, EnvironmentOverridesTheFileAndIsCheckedAlike) {
    testsupport::TempDir dir;
    Settings s(writeFile(dir, R"({"ad.unit-id":"file","ratio":0.5})"));
    constexpr StringSetting unit{.key = "ad.unit-id"};
    // The variable's name is a prefix plus the key in capitals, with dots and dashes turned into
    // underscores. The settings object already exists at this point, so the environment is looked
    // up when a value is read, not when the file is loaded.
    setenv("SHOPLINK_AD_UNIT_ID", "env", 1);
    EXPECT_EQ(s.get(unit), "env");
    unsetenv("SHOPLINK_AD_UNIT_ID");
    EXPECT_EQ(s.get(unit), "file");

    // Environment values are text: numbers and flags are parsed from it, under the same rules.
    testsupport::LogCapture log;
    setenv("SHOPLINK_RATIO", "0.75", 1);
    EXPECT_DOUBLE_EQ(s.get(kRatio), 0.75);
    setenv("SHOPLINK_RATIO", "nan", 1);
    // A refused environment value leads to the declaration's fallback of 0.25, not to the 0.5 that
    // the file holds.
    EXPECT_DOUBLE_EQ(s.get(kRatio), 0.25);
    // The environment belongs to the whole process, so a variable left set would reach the tests
    // that run later.
    unsetenv("SHOPLINK_RATIO");
    EXPECT_TRUE(log.contains("ratio: not a finite number"));
}

// A file the reader must not trust: each is ignored with a warning, and start-up goes on.
TEST(SettingsFile, UnsafeFilesAreIgnoredWithAWarning) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        const char* warning;
    } cases[] = {
        // Opening a FIFO for reading would wait for a writer for ever.
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); }, "not a regular file"},
        {"over the size limit",
         [](const std::string& p) {
             // Valid JSON, one byte too many.
             std::string filler(engine::kSettingsFileLimit - 8, 'x');
             // The text before the filler has 6 bytes and the text after it 3, so the file is
             // limit - 8 + 9 = limit + 1 bytes long. The extra byte is a space, which JSON allows
             // there, so only the size can be the reason for refusing it.
             std::ofstream(p) << R"({"a":")" << filler << R"("} )";
             ASSERT_EQ(std::filesystem::file_size(p), engine::kSettingsFileLimit + 1);
         },
         "larger than 1048576 bytes"},
        {"malformed", [](const std::string& p) { std::ofstream(p) << "{not json"; }, "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string path = dir.str() + "/settings.json";
        c.make(path);
        // Has to exist before the Settings object, whose constructor is given the path, or a
        // warning logged while loading would be missed.
        testsupport::LogCapture log;
        Settings s(path);
        // The oversized file does contain the key "a", so an empty result shows that its content
        // was dropped and not just cut short.
        EXPECT_FALSE(s.find(StringSetting{.key = "a"}).has_value());
        EXPECT_EQ(log.count(c.warning), 1);
    }
}

TEST(SettingsFile, AFileAtTheSizeLimitIsRead) {
    testsupport::TempDir dir;
    const std::string path = dir.str() + "/settings.json";
    // The frame around the filler is 6 + 2 = 8 bytes, which brings the file exactly to the limit.
    std::ofstream(path) << R"({"a":")" << std::string(engine::kSettingsFileLimit - 8, 'x') << R"("})";
    ASSERT_EQ(std::filesystem::file_size(path), engine::kSettingsFileLimit);
    Settings s(path);
    // The declaration has to raise maxLength, because the usual limit for a text is 4096 bytes and
    // would refuse this value even though the file itself is accepted.
    EXPECT_EQ(s.get(StringSetting{.key = "a", .maxLength = engine::kSettingsFileLimit}).size(),
              engine::kSettingsFileLimit - 8);
}

// Values that break their declaration: each gives the default and one warning naming the key,
// never the value (it may be a secret).
TEST(SettingsValues, RefusedValuesGiveTheDefaultWithOneWarning) {
    // The declarations share the key "t", so the loop below can set one key and look for one log
    // prefix whichever type a case reads.
    constexpr DoubleSetting timeout{.key = "t", .fallback = 5, .min = 0.1, .max = 120};
    constexpr IntSetting count{.key = "t", .fallback = 3, .min = 0, .max = 10};
    constexpr StringSetting text{.key = "t", .fallback = "dflt"};
    // Static because a constexpr declaration may refer only to objects with static storage.
    static constexpr std::string_view kModes[] = {"fast", "slow"};
    constexpr StringSetting mode{.key = "t", .fallback = "fast", .choices = kModes};
    constexpr BoolSetting flag{.key = "t", .fallback = true};
    using Read = std::function<std::string(const Settings&)>;
    // Each reader turns its result into text, so one table can hold cases of every type. Doubles
    // go through std::to_string on both sides, where 5.0 becomes "5.000000".
    const Read asDouble = [&](const Settings& s) { return std::to_string(s.get(timeout)); };
    const Read asInt = [&](const Settings& s) { return std::to_string(s.get(count)); };
    const Read asText = [&](const Settings& s) { return s.get(text); };
    const Read asMode = [&](const Settings& s) { return s.get(mode); };
    const Read asFlag = [&](const Settings& s) { return std::string(s.get(flag) ? "true" : "false"); };
    // The value is JSON, so "nan" goes through text parsing while the bare infinity is already a
    // number. Nothing is rounded or converted to make it fit: 2.5 is no integer, true is no number
    // and 2 is no flag. The 20-digit text does not fit in 64 bits, yet it is reported as out of
    // range and not as malformed.
    struct Case {
        const char* name;
        nlohmann::json value;
        const Read* read;
        std::string expected;
        const char* warning;
    } cases[] = {
        {"nan as text", "nan", &asDouble, std::to_string(5.0), "not a finite number"},
        {"infinity as text", "inf", &asDouble, std::to_string(5.0), "not a finite number"},
        {"infinity", std::numeric_limits<double>::infinity(), &asDouble, std::to_string(5.0), "not a finite number"},
        {"1e308", 1e308, &asDouble, std::to_string(5.0), "outside [0.1, 120.0]"},
        {"below the range", 0.05, &asDouble, std::to_string(5.0), "outside [0.1, 120.0]"},
        {"a word for a number", "soon", &asDouble, std::to_string(5.0), "not a number"},
        {"a number with a tail", "12s", &asDouble, std::to_string(5.0), "not a number"},
        {"a flag for a number", true, &asDouble, std::to_string(5.0), "not a number"},
        {"a fraction for an integer", 2.5, &asInt, "3", "not an integer"},
        {"integer past the range", 11, &asInt, "3", "outside [0, 10]"},
        {"integer past 64 bits", "99999999999999999999", &asInt, "3", "outside [0, 10]"},
        {"text for an integer", "seven", &asInt, "3", "not an integer"},
        {"a number for text", 42, &asText, "dflt", "not a string"},
        {"an object for text", nlohmann::json{{"a", 1}}, &asText, "dflt", "not a string"},
        {"over-long text", std::string(engine::kSettingTextLimit + 1, 'c'), &asText, "dflt", "longer than 4096 bytes"},
        {"not one of the choices", "medium", &asMode, "fast", "not one of fast, slow"},
        {"a word for a flag", "maybe", &asFlag, "true", "not a boolean"},
        {"a count for a flag", 2, &asFlag, "true", "not a boolean"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        Settings s;
        s.set("t", c.value);
        // Read three times on purpose: the fallback has to come back each time, while the count
        // below shows that the warning is given only for the first read.
        for (int i = 0; i < 3; ++i) EXPECT_EQ((*c.read)(s), c.expected);
        EXPECT_EQ(log.count("t: "), 1) << "one warning however often it is read";
        EXPECT_TRUE(log.contains(std::string("t: ") + c.warning + "; the default is used"));
        // A text of three bytes or fewer, such as "inf", could turn up by chance inside other
        // words of the log, so only longer ones are searched for.
        if (c.value.is_string() && c.value.get<std::string>().size() > 3) {
            EXPECT_FALSE(log.contains(c.value.get<std::string>())) << "the value itself is never logged";
        }
    }
}

TEST(SettingsValues, AcceptedEdgeValues) {
    // Static so that the lambdas in the table can name it without capturing it.
    static constexpr std::string_view kModes[] = {"fast", "slow"};
    // The counterpart of the refused values: 4096 bytes pass where 4097 did not, 7.0 passes as an
    // integer where 2.5 did not, and 0 passes as a flag where 2 did not. The flag case has true as
    // its fallback, so reading false shows that the 0 was used.
    struct Case {
        const char* name;
        nlohmann::json value;
        std::function<bool(const Settings&)> holds;
    } cases[] = {
        {"integer as text", "12", [](const Settings& s) { return s.get(IntSetting{.key = "v"}) == 12; }},
        {"integral double as integer", 7.0, [](const Settings& s) { return s.get(IntSetting{.key = "v"}) == 7; }},
        {"number as text", "0.5", [](const Settings& s) { return s.get(DoubleSetting{.key = "v"}) == 0.5; }},
        {"range ends included", 120,
         [](const Settings& s) { return s.get(DoubleSetting{.key = "v", .min = 0.1, .max = 120}) == 120; }},
        {"text at the limit", std::string(engine::kSettingTextLimit, 'c'),
         [](const Settings& s) { return s.get(StringSetting{.key = "v"}).size() == engine::kSettingTextLimit; }},
        {"longer text a declaration allows", std::string(10'000, 'c'),
         [](const Settings& s) { return s.get(StringSetting{.key = "v", .maxLength = 10'000}).size() == 10'000; }},
        {"an object where any JSON is taken", nlohmann::json{{"a", 1}},
         [](const Settings& s) { return s.get(StringSetting{.key = "v", .anyJson = true}) == R"({"a":1})"; }},
        {"one of the choices", "slow",
         [](const Settings& s) { return s.get(StringSetting{.key = "v", .choices = kModes}) == "slow"; }},
        {"flag as text", "Yes", [](const Settings& s) { return s.get(BoolSetting{.key = "v"}); }},
        {"flag as 0", 0, [](const Settings& s) { return !s.get(BoolSetting{.key = "v", .fallback = true}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        Settings s;
        s.set("v", c.value);
        EXPECT_TRUE(c.holds(s));
        // An accepted value must not log anything, even when it had to be converted from text.
        EXPECT_TRUE(log.records().empty());
    }
}

TEST(SettingsValues, ANewValueIsJudgedAfresh) {
    testsupport::LogCapture log;
    Settings s;
    s.set("ratio", 7);
    EXPECT_EQ(s.get(kRatio), 0.25);
    s.set("ratio", 0.5);
    EXPECT_EQ(s.get(kRatio), 0.5);
    s.set("ratio", -1);
    EXPECT_EQ(s.get(kRatio), 0.25);
    // Both 7 and -1 lie outside 0..1. The warning is held back only for repeated reads of one
    // value, so setting a new one makes a second warning possible.
    EXPECT_EQ(log.count("ratio: outside"), 2);
}

TEST(SettingFamilies, MembersAreReadByTheirPart) {
    // The part in angle brackets stands for one segment of the key, which the reader passes as the
    // second argument: "3" makes this "sys.3.iv". Fallback and limits then hold for each member.
    constexpr StringSetting iv{.key = "sys.<id>.iv", .fallback = "none"};
    constexpr IntSetting appId{.key = "sys.<id>.appID", .min = 0, .max = 1000};
    Settings s;
    s.set("sys.3.iv", "abc");
    s.set("sys.3.appID", 4000);
    EXPECT_EQ(s.get(iv, "3"), "abc");
    EXPECT_EQ(s.get(iv, "4"), "none");
    // 4000 is above the maximum of 1000. The declaration names no fallback, and the read gives 0.
    EXPECT_EQ(s.get(appId, "3"), 0) << "range applies to members";
    EXPECT_EQ(s.get(iv, "3.x"), "none") << "a part never spans segments";
    EXPECT_EQ(s.get(iv, ""), "none");

    // The variable part needs at least one character and ends at the next dot, and the fixed text
    // around it has to match to the very end, so "ivx" and "urls" fail.
    struct Case {
        std::string_view declared, key;
        bool matches;
    } cases[] = {
        {"sys.<id>.iv", "sys.3.iv", true},     {"sys.<id>.iv", "sys..iv", false},
        {"sys.<id>.iv", "sys.3.4.iv", false},  {"sys.<id>.iv", "sys.3.ivx", false},
        {"native.<key>", "native.channel", true}, {"native.<key>", "native.", false},
        {"server.url", "server.url", true},    {"server.url", "server.urls", false},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::keyMatches(c.declared, c.key), c.matches) << c.declared << " " << c.key;
}

TEST(SettingRegistry, KeysAreDeclaredOnceAndFoundByFamily) {
    testsupport::LogCapture log;
    engine::SettingRegistry r;
    EXPECT_TRUE(r.declare(engine::engineSettings()));
    // Both declarations fit "native.channel", which does not count as declaring it twice. The
    // family comes first in the list, yet the lookup below returns the exact key, so this order
    // does not decide.
    const engine::SettingDef mine[] = {StringSetting{.key = "native.<key>"}, StringSetting{.key = "native.channel"}};
    EXPECT_TRUE(r.declare(mine));
    // The engine's own settings already contain this key, so declare() returns false and logs the
    // key.
    const engine::SettingDef again[] = {IntSetting{.key = "http.total_timeout_ms"}};
    EXPECT_FALSE(r.declare(again));
    EXPECT_TRUE(log.contains("setting declared twice: http.total_timeout_ms"));
    ASSERT_NE(r.find("http.total_timeout_ms"), nullptr);
    EXPECT_EQ(engine::typeNameOf(*r.find("http.total_timeout_ms")), "integer") << "the first declaration stays";
    EXPECT_EQ(engine::keyOf(*r.find("native.channel")), "native.channel") << "an exact key before a family";
    EXPECT_EQ(engine::keyOf(*r.find("native.brand")), "native.<key>");
    // The family's fixed text ends in a dot and needs a part after it, so the bare word finds
    // nothing.
    EXPECT_EQ(r.find("native"), nullptr);

    Settings s;
    s.set("http.total_timeout_ms", 5000);
    s.set("native.brand", "x");
    s.set("htpp.total_timeout_ms", 5000);
    // Of the three keys only the misspelt one is reported: "native.brand" is covered by its
    // family. Reading a declared key would never reveal such a typing error, as it would just give
    // the fallback.
    EXPECT_EQ(s.undeclaredKeys(r), std::vector<std::string>{"htpp.total_timeout_ms"});
}

TEST(SettingsFile, SaveWritesOwnerOnlyAndRoundTrips) {
    testsupport::TempDir dir;
    // The folder "sub" does not exist yet, so save() has to create it before it can write the
    // file.
    std::string path = dir.str() + "/sub/settings.json";
    Settings s(path);
    s.set("key", "secret");
    ASSERT_TRUE(s.save());
    auto perms = std::filesystem::status(path).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::group_read, std::filesystem::perms::none);
    // A second object reads the file from disk, so the value cannot come from the memory of the
    // one that saved it.
    EXPECT_EQ(Settings(path).get(StringSetting{.key = "key"}), "secret");
}
