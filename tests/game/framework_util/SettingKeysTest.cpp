// The declared settings against themselves and against README.md: a key the README does not
// name is a setting nobody can find, a folder the README names but the tree lacks misleads.

#include "game/framework/util/SettingKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "tests/support/EngineFixture.h"

namespace {

// Four steps up from this source file: its name, framework_util, game and tests are stripped,
// which leaves the repository root. Moving the file to another depth means changing the number of
// parent_path() calls, or every path below points at the wrong folder.
const std::filesystem::path kRoot = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();

// A file that cannot be opened gives an empty string, not an error. The tests notice because
// section() then finds no heading in it.
std::string readme() {
    std::ifstream in(kRoot / "README.md");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The text under a "## " heading, up to the next one.
std::string section(const std::string& text, const std::string& heading) {
    // The newline on both sides makes this match a whole line, so "Layout" does not match "Layout
    // notes" and a "### " heading is passed over. A heading on the very first line of the text
    // would not be found.
    const auto start = text.find("\n## " + heading + "\n");
    if (start == std::string::npos) return {};
    // Searching from start + 1 skips the newline this heading was matched on; from start itself
    // the search would return the same heading and the section would be empty.
    const auto end = text.find("\n## ", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// `a.{b,c}.d` -> a.b.d, a.c.d (one brace group).
std::vector<std::string> expand(const std::string& token) {
    // Only the first group is opened. A token without a complete pair of braces comes back as it
    // is, as the only element.
    const auto open = token.find('{'), close = token.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open) return {token};
    std::vector<std::string> out;
    std::stringstream alternatives(token.substr(open + 1, close - open - 1));
    // Alternatives are cut at commas and keep their spaces: `a.{b, c}` gives "a.b" and "a. c", and
    // the second would match no key. Empty braces give no names.
    for (std::string alt; std::getline(alternatives, alt, ',');)
        out.push_back(token.substr(0, open) + alt + token.substr(close + 1));
    return out;
}

// Backticks are paired strictly from left to right. The six of an opening and a closing ``` fence
// make three pairs, so the pairing is in step again after a code block that has no backticks
// inside.
std::set<std::string> backtickedKeys(const std::string& text) {
    std::set<std::string> keys;
    for (auto open = text.find('`'); open != std::string::npos; open = text.find('`', open)) {
        const auto close = text.find('`', open + 1);
        if (close == std::string::npos) break;
        for (const std::string& k : expand(text.substr(open + 1, close - open - 1))) keys.insert(k);
        // Continues after the closing backtick, which would otherwise be taken as the opening one
        // of the next pair.
        open = close + 1;
    }
    return keys;
}

// The folder names ("game/ app/") that open a line, up to the first word that is not one.
std::vector<std::string> leadingFolders(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream words(line);
    // A lone "/" also ends the list: it would give an empty name, and joined to a parent that is
    // the parent itself, a folder that exists anyway.
    for (std::string w; words >> w && w.size() > 1 && w.back() == '/';) out.push_back(w.substr(0, w.size() - 1));
    return out;
}

// Engine settings first, then the game's, copied into one list. begin() and end() come from
// separate calls, so both calls must refer to the same stored sequence.
std::vector<engine::SettingDef> declared() {
    std::vector<engine::SettingDef> all(engine::engineSettings().begin(), engine::engineSettings().end());
    all.insert(all.end(), setting::All().begin(), setting::All().end());
    return all;
}

}  // namespace

// Both lists go into one registry, so the second call fails for a key repeated within the game's
// list as well as for one the engine list already holds.
TEST(SettingKeys, EveryKeyIsDeclaredOnce) {
    engine::SettingRegistry registry;
    EXPECT_TRUE(registry.declare(engine::engineSettings()));
    EXPECT_TRUE(registry.declare(setting::All())) << "a game key repeats itself or an engine key";
}

// Three keys are set and exactly one line is expected, which proves that the other two pass
// without a complaint.
TEST(SettingKeys, KeysNobodyDeclaresAreNamedOnce) {
    testsupport::LogCapture log;
    engine::Settings s;
    s.set("server.timout", 9);          // misspelt
    s.set("sys.1.iv", "0123456789abcdef");  // a family member
    s.set("http.total_timeout_ms", 5000);
    setting::WarnUndeclared(s);
    EXPECT_EQ(log.count("no such setting"), 1);
    EXPECT_TRUE(log.contains("no such setting, ignored: server.timout"));
}

// Each of these made the login wait for ever.
TEST(SettingKeys, ALoginTimeoutThatNeverEndsIsRefused) {
    // "nan" and "inf" are given as text because JSON has no such numbers. 1e308 is finite, so a
    // check for infinity alone would let it through.
    const nlohmann::json values[] = {"nan", "inf", 1e308, -1, 0};
    for (const nlohmann::json& v : values) {
        SCOPED_TRACE(v.dump());
        // A new capture for each value, so the count below is of this value alone and does not add
        // up over the loop.
        testsupport::LogCapture log;
        engine::Settings s;
        s.set(std::string(setting::ServerTimeout.key), v);
        EXPECT_EQ(s.get(setting::ServerTimeout), setting::ServerTimeout.fallback);
        EXPECT_EQ(log.count("server.timeout"), 1);
    }
}

// A default its own declaration refuses could never be set back by removing a bad value.
TEST(SettingKeys, DefaultsKeepTheirOwnRules) {
    for (const engine::SettingDef& def : declared()) {
        SCOPED_TRACE(std::string(engine::keyOf(def)));
        // The visitor is instantiated for each alternative of the variant. if constexpr drops the
        // branches that do not fit, so min and max are only looked up on the numeric settings and
        // choices only on the text ones.
        std::visit(
            [](const auto& d) {
                using D = std::decay_t<decltype(d)>;
                EXPECT_FALSE(d.meaning.empty()) << "every key says what it is for";
                if constexpr (std::is_same_v<D, engine::IntSetting> || std::is_same_v<D, engine::DoubleSetting>) {
                    // Both ends of the range are allowed. A NaN default would fail here too, since
                    // comparisons with NaN are false.
                    EXPECT_LE(d.min, d.fallback);
                    EXPECT_LE(d.fallback, d.max);
                } else if constexpr (std::is_same_v<D, engine::StringSetting>) {
                    EXPECT_LE(d.fallback.size(), d.maxLength);
                    // With no choices listed there is nothing to compare the default with, and
                    // only the length limit applies.
                    if (!d.choices.empty()) {
                        EXPECT_NE(std::find(d.choices.begin(), d.choices.end(), d.fallback), d.choices.end());
                    }
                }
            },
            def);
    }
}

// Works in one direction only: a declared key must be in the README, but a backticked word there
// that is no setting is not reported.
TEST(SettingKeys, ReadmeListsEveryDeclaredKey) {
    const std::string settings = section(readme(), "Save data and settings");
    ASSERT_FALSE(settings.empty()) << "README.md has no \"Save data and settings\" section";
    const std::set<std::string> listed = backtickedKeys(settings);
    for (const engine::SettingDef& def : declared()) {
        const std::string key(engine::keyOf(def));
        EXPECT_TRUE(listed.contains(key)) << "README.md does not list the setting `" << key << "`";
    }
}

// Folders at the left margin of the layout block, and the ones indented under them.
TEST(SettingKeys, ReadmeLayoutNamesOnlyFoldersThatExist) {
    const std::string layout = section(readme(), "Layout");
    // Without any fence, fence is npos and fence + 3 wraps round to 2. The second search then
    // finds nothing either, so checking end alone covers both cases.
    const auto fence = layout.find("```"), end = layout.find("```", fence + 3);
    ASSERT_NE(end, std::string::npos) << "README.md's Layout section has no code block";
    std::stringstream lines(layout.substr(fence + 3, end - fence - 3));
    // The cast is needed because isalpha is undefined for negative values, which the bytes of
    // non-ASCII text can be where char is signed.
    auto nameStart = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    std::filesystem::path parent;
    int checked = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && nameStart(line[0])) {
            const auto top = leadingFolders(line);
            // A line at the margin that names no folder, such as a language tag after the fence,
            // leaves the parent as it was.
            if (top.empty()) continue;
            parent = top[0];
            EXPECT_TRUE(std::filesystem::is_directory(kRoot / parent)) << line;
            ++checked;
        } else if (!parent.empty() && line.size() > 2 && line.compare(0, 2, "  ") == 0 && nameStart(line[2])) {
            for (const std::string& name : leadingFolders(line)) {
                EXPECT_TRUE(std::filesystem::is_directory(kRoot / parent / name)) << line;
                ++checked;
            }
        }
    }
    // Without this the test would pass on a block whose format had changed so much that no line
    // was recognised.
    EXPECT_GT(checked, 0) << "no folder found in the layout block";
}
