// What the store does while the disk fails: a value that could not be read must never turn into
// a default that a later write makes permanent.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "tests/engine/store/FaultyVfs.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testsupport::FaultyVfs;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One way of keeping a number, as the game keeps its balance (text), counters (int) and the
// older float balance.
struct Kind {
    const char* name;
    const char* key;
    std::function<bool(Prefs&, std::int64_t)> set;
    // What the game's getters do: the value, or the default when it cannot have it.
    std::function<std::int64_t(const Prefs&)> getOrZero;
    std::function<bool(const Prefs&)> readFailed;
};

const Kind kKinds[] = {
    {"text", "key_comm_current_money",
     [](Prefs& p, std::int64_t v) { return p.setString("key_comm_current_money", std::to_string(v)); },
     [](const Prefs& p) { return std::stoll(p.getString("key_comm_current_money", "0")); },
     [](const Prefs& p) { return p.readString("key_comm_current_money").failed(); }},
    {"int", "key_rv_count", [](Prefs& p, std::int64_t v) { return p.setInt("key_rv_count", v); },
     [](const Prefs& p) { return p.getInt("key_rv_count", 0); },
     [](const Prefs& p) { return p.readInt("key_rv_count").failed(); }},
    {"float", "key_current_money_pqz",
     [](Prefs& p, std::int64_t v) { return p.setFloat("key_current_money_pqz", static_cast<double>(v)); },
     [](const Prefs& p) { return static_cast<std::int64_t>(p.getFloat("key_current_money_pqz", 0.0)); },
     [](const Prefs& p) { return p.readFloat("key_current_money_pqz").failed(); }},
};

class PrefsReadFailureTest : public ::testing::Test {
protected:
    void TearDown() override {
        FaultyVfs::failReads = false;
        FaultyVfs::failWrites = false;
    }

    bool logged(LogLevel level, std::string_view needle) const {
        for (const LogRecord& r : logs_.records()) {
            if (r.level == level && r.line.find(needle) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<std::string> strayFiles() const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir_)) {
            std::string name = e.path().filename().string();
            if (name.find(".corrupt-") != std::string::npos || name.ends_with(".partial")) found.push_back(name);
        }
        return found;
    }

    Prefs::Options faulty() const { return Prefs::Options{FaultyVfs::name()}; }

    testsupport::TempDir tmp_;
    testsupport::LogCapture logs_;
    const fs::path dir_ = tmp_.path() / "data";
    const fs::path path_ = dir_ / "prefs.db";
};

// The game adds to a value by reading it with a default and writing the sum back. With reads
// failing for a moment, 500 must end as 500 (the add refused) or 510 (the add applied to the
// real value), never as 10.
TEST_F(PrefsReadFailureTest, AnAddToAValueThatCouldNotBeReadIsRefused) {
    struct Moment {
        const char* name;
        bool whileOpening;  // else: after the store opened healthy
    };
    for (Moment moment : {Moment{"reads fail while the store opens", true}, Moment{"reads fail after it opened", false}}) {
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(std::string(moment.name) + ", " + kind.name);
            fs::remove_all(dir_);
            {
                Prefs seed(path_);
                ASSERT_TRUE(kind.set(seed, 500));
            }
            logs_.clear();

            std::int64_t expected = 0;
            {
                FaultyVfs::failReads = moment.whileOpening;
                Prefs prefs(path_, faulty());
                EXPECT_EQ(prefs.isOpen(), !moment.whileOpening);
                FaultyVfs::failReads = true;

                // The game's add, while reads fail.
                std::int64_t seen = kind.getOrZero(prefs);
                bool failed = kind.readFailed(prefs);
                EXPECT_TRUE(seen == 500 || failed) << "a default must not pass for the stored value";
                FaultyVfs::failReads = false;
                bool stored = kind.set(prefs, seen + 10);

                if (failed) {
                    EXPECT_FALSE(stored) << "an add to a value that could not be read must be refused";
                    EXPECT_TRUE(logged(LogLevel::Error, kind.key)) << "the failed read is logged";
                    expected = 500;
                } else {
                    EXPECT_TRUE(stored);
                    expected = 510;
                }
                // The failure was not remembered: the real value reads back now.
                EXPECT_EQ(kind.getOrZero(prefs), expected);
                EXPECT_FALSE(kind.readFailed(prefs));
                ASSERT_TRUE(kind.set(prefs, kind.getOrZero(prefs) + 1)) << "a read that worked lifts the refusal";
                expected += 1;
            }
            EXPECT_TRUE(strayFiles().empty()) << "failing reads are not damage: nothing is moved or replaced";
            EXPECT_FALSE(logged(LogLevel::Error, "moved aside"));

            Prefs reopened(path_);
            EXPECT_EQ(kind.getOrZero(reopened), expected);
        }
    }
}

// A write whose commit failed may or may not be on disk; the store must not answer from its
// memory of either value, and must read the file again once it can.
TEST_F(PrefsReadFailureTest, AFailedWriteIsReadBackFromTheFile) {
    {
        Prefs seed(path_);
        ASSERT_TRUE(seed.setInt("coins", 500));
    }
    Prefs prefs(path_, faulty());
    ASSERT_TRUE(prefs.isOpen());
    {
        FaultyVfs::Faults writes(false, true);
        EXPECT_FALSE(prefs.setInt("coins", 600));
    }
    {
        FaultyVfs::Faults reads(true, false);
        auto r = prefs.readInt("coins");
        EXPECT_TRUE(r.failed()) << "read " << r.value;
        EXPECT_FALSE(prefs.hasKey("coins"));
        EXPECT_FALSE(prefs.setInt("coins", r.value + 1)) << "written from a read that failed";
    }
    auto r = prefs.readInt("coins");
    ASSERT_TRUE(r.found());
    EXPECT_EQ(r.value, 500) << "the failed write was rolled back";
    EXPECT_TRUE(prefs.setInt("coins", 600));
    EXPECT_EQ(prefs.getInt("coins"), 600);
}

// The store could not open at all (every read failing): nothing is kept, nothing is replaced,
// and it opens by itself on a later call once the disk answers again.
TEST_F(PrefsReadFailureTest, AStoreThatCouldNotOpenOpensOnALaterCall) {
    {
        Prefs seed(path_);
        ASSERT_TRUE(seed.setString("name", "小店老板"));
        ASSERT_TRUE(seed.setInt("level", 7));
    }
    const std::string before = readFile(path_);
    const std::string copyBefore = readFile(path_.string() + ".last-good");
    logs_.clear();

    FaultyVfs::failReads = true;
    Prefs prefs(path_, faulty());
    EXPECT_FALSE(prefs.isOpen());
    EXPECT_TRUE(logged(LogLevel::Error, "will not be kept"));
    EXPECT_FALSE(prefs.hasKey("level"));
    EXPECT_EQ(prefs.getInt("level", -1), -1);
    EXPECT_FALSE(prefs.setInt("other", 1)) << "nothing can be kept while the store is closed";
    EXPECT_EQ(readFile(path_), before);
    EXPECT_EQ(readFile(path_.string() + ".last-good"), copyBefore);
    EXPECT_TRUE(strayFiles().empty());

    FaultyVfs::failReads = false;
    EXPECT_EQ(prefs.getString("name"), "小店老板");
    EXPECT_TRUE(prefs.isOpen());
    EXPECT_TRUE(logged(LogLevel::Warning, "available again"));
    EXPECT_FALSE(prefs.setInt("level", 8)) << "level was read while it could not be";
    EXPECT_EQ(prefs.getInt("level"), 7);
    EXPECT_TRUE(prefs.setInt("level", 8));
}

}  // namespace
}  // namespace engine
