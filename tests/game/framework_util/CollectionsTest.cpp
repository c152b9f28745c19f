// IEnumerableUtil::ListToString and ReadOnlyDictionary.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/Node.h"
#include "game/framework/util/IEnumerableUtil.h"
#include "game/framework/util/ReadOnlyDictionary.h"
#include "tests/support/EngineFixture.h"

namespace {

// Tests two helpers: ListToString, which joins the items of a list into one text, and
// ReadOnlyDictionary, which shows a map without letting callers change it. Tag is an empty
// component, there to show that a component prints as the name of its node. The dictionary reads
// from the source map on each access, so that map has to outlive the view.
struct Tag : engine::Component {};

TEST(IEnumerableUtil, JoinsTextsNumbersAndNamesBetweenPrefixAndSuffix) {
    EXPECT_EQ(IEnumerableUtil::ListToString(std::vector<int>{1, 2, 3}, "[", "]"), "[1,2,3]");
    // The separator is the fourth argument, after prefix and suffix, and is a comma when left out.
    EXPECT_EQ(IEnumerableUtil::ListToString(std::vector<std::string>{"茶", "咖啡"}, "", "", " | "), "茶 | 咖啡");
    EXPECT_EQ(IEnumerableUtil::ListToString(std::vector<const char*>{"a", "b"}), "a,b");
    EXPECT_EQ(IEnumerableUtil::ListToString(std::vector<int>{}, "<", ">"), "<>");
    EXPECT_EQ(IEnumerableUtil::ListToString(std::vector<int64_t>{-5}, "(", ")"), "(-5)");

    engine::Node a("Coin"), b("Gem");
    Tag& tag = b.addComponent<Tag>();
    // A null pointer prints as "null" and keeps its place in the list.
    EXPECT_EQ(IEnumerableUtil::ListToString(std::vector<engine::Node*>{&a, nullptr, &b}), "Coin,null,Gem");
    EXPECT_EQ(IEnumerableUtil::ListToString(std::vector<Tag*>{&tag}, "{", "}"), "{Gem}");
    std::vector<std::unique_ptr<engine::Node>> owned;
    owned.push_back(std::make_unique<engine::Node>("Box"));
    EXPECT_EQ(IEnumerableUtil::ListToString(owned), "Box");
}

TEST(ReadOnlyDictionary, ReadsThroughToTheSourceAndRefusesChanges) {
    std::map<std::string, int> prices{{"tea", 3}, {"cake", 5}};
    ReadOnlyDictionary<std::string, int> view(prices);
    EXPECT_EQ(view.Count(), 2u);
    EXPECT_EQ(view["tea"], 3);
    int v = 0;
    EXPECT_TRUE(view.TryGetValue("cake", v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(view.TryGetValue("pie", v));
    // A failed lookup leaves the output as it was, here the 5 from "cake".
    EXPECT_EQ(v, 5);
    EXPECT_THROW((void)view.at("pie"), std::out_of_range);
    EXPECT_EQ(view.Keys(), (std::vector<std::string>{"cake", "tea"}));

    prices["pie"] = 7;  // a view, not a copy
    EXPECT_TRUE(view.ContainsKey("pie"));
    // Values come in the key order of std::map: cake 5, pie 7, tea 3.
    EXPECT_EQ(view.Values(), (std::vector<int>{5, 7, 3}));

    EXPECT_THROW(view.Add("x", 1), std::logic_error);
    EXPECT_THROW(view.Set("tea", 1), std::logic_error);
    EXPECT_THROW(view.Remove("tea"), std::logic_error);
    EXPECT_THROW(view.Clear(), std::logic_error);
    EXPECT_EQ(prices.size(), 3u);
    EXPECT_EQ(prices["tea"], 3);

    std::unordered_map<int, std::string> names{{1, "one"}};
    // The third template argument names the source's map type when it is not a std::map.
    ReadOnlyDictionary<int, std::string, std::unordered_map<int, std::string>> hashed(names);
    EXPECT_EQ(hashed[1], "one");
    int seen = 0;
    for (auto& [k, name] : hashed) seen += k + int(name.size());
    // Key 1 plus the three letters of "one" make 4.
    EXPECT_EQ(seen, 4);
}

}  // namespace
