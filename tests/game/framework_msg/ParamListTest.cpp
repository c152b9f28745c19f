// Reading an argument list: exact types only, a wrong read is a logged miss with a fallback.

#include "game/framework/msg/ParamList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/EngineFixture.h"

namespace {

// Checks that an argument list keeps every value under its exact type. Text of whatever form goes
// in as std::string, a matching read hands the value back, and a get with the wrong type or index
// returns a fallback and logs one warning. Reward shows that a plain struct can travel in the list
// too. LogCapture records what is logged, which is how the tests tell get, which reports a miss,
// from find and is, which stay silent.
struct Reward {
    int cents = 0;
    std::string title;
};

TEST(ParamList, TextOfAnyFormIsStoredAsString) {
    std::string owned = "b";
    std::string_view view = "c";
    ParamList list{"a", owned, view, std::string("d")};
    ASSERT_EQ(list.size(), 4u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(list.is<std::string>(i));
    }
    EXPECT_EQ(list.get<std::string>(0), "a");
    EXPECT_EQ(list.get<std::string>(2), "c");
}

TEST(ParamList, ReadsCheckIndexAndExactType) {
    ParamList list{3, std::string("shop"), Reward{250, "red bag"}};
    testsupport::LogCapture log;

    EXPECT_EQ(list.get<int>(0), 3);
    EXPECT_EQ(list.get<std::string>(1), "shop");
    // Asserted rather than expected, because the next line dereferences the same lookup.
    ASSERT_NE(list.find<Reward>(2), nullptr);
    EXPECT_EQ(list.find<Reward>(2)->cents, 250);
    EXPECT_TRUE(log.records().empty());

    struct Miss {
        const char* what;
        std::function<void()> read;
        std::string line;
    };
    // The long row passes no fallback and expects 0. Index 3 is the first one past the end of a
    // list of three.
    const Miss misses[] = {
        {"int read as text", [&] { EXPECT_EQ(list.get<std::string>(0, "none"), "none"); },
         "ParamList>>>>[0] read as std::string, but it holds int"},
        {"text read as int", [&] { EXPECT_EQ(list.get<int>(1, -5), -5); },
         "ParamList>>>>[1] read as int, but it holds std::string"},
        {"int read as long", [&] { EXPECT_EQ(list.get<long>(0), 0); },
         "ParamList>>>>[0] read as long, but it holds int"},
        {"past the end", [&] { EXPECT_EQ(list.get<int>(3, 9), 9); },
         "ParamList>>>>[3] read as int, but the list has 3 values"},
    };
    for (const Miss& m : misses) {
        SCOPED_TRACE(m.what);
        // Without this the count of one below would include the misses of earlier rows.
        log.clear();
        m.read();
        ASSERT_EQ(log.records().size(), 1u);
        EXPECT_EQ(log.records()[0].level, engine::LogLevel::Warning);
        EXPECT_EQ(log.records()[0].line, m.line);
    }
    // The silent accessors never log.
    log.clear();
    EXPECT_EQ(list.find<int>(1), nullptr);
    EXPECT_FALSE(list.is<Reward>(0));
    EXPECT_FALSE(list.is<int>(99));
    EXPECT_TRUE(log.records().empty());
}

TEST(ParamList, CopiesAreIndependent) {
    ParamList a{1};
    ParamList b = a;
    b.add(2);
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(b.size(), 2u);
    ParamList c(a);  // copying a single list is not a one-element list of lists
    EXPECT_TRUE(c.is<int>(0));
}

}  // namespace
