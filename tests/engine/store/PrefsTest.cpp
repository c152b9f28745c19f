/*
 * Exercises a key-value store on real files: values must read back with their type, survive
 * closing and a killed process, and a damaged file must not stop the store from working. Where
 * durability matters, a test ends the scope of one store object and opens another on the same
 * path, so the values have to come back from the file. Raw SQLite connections and direct byte
 * edits set up states that normal use would not leave, and captured log lines show whether a
 * problem was reported. Files are overwritten only while no store in the test has them open.
 */
#include "engine/store/Prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error, so a test that depends on the
// content has to check for that.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A linear congruential generator: the same size and seed give the same bytes on every run, so a
// failure can be repeated. Unsigned overflow wraps by definition.
std::string garbage(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so the byte comes from bits 16 to 23.
        // Seed 1 becomes 1103527590, which shifted is 16838, giving 0xC6 as the first byte.
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// Each test gets its own directory (one level deeper than needed, so the store must create its
// parent) and captures log lines so warnings and errors can be checked.
class PrefsTest : public ::testing::Test {
protected:
    // Level and text must match in the same record, and the level exactly: a warning does not
    // satisfy a check for an error.
    bool logged(LogLevel level, std::string_view needle) const {
        for (const LogRecord& r : logs_.records()) {
            if (r.level == level && r.line.find(needle) != std::string::npos) return true;
        }
        return false;
    }

    // The moved-aside copies of the main file (their journals sit beside them).
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> found;
        // The iterator throws if the directory is missing, so call this only once a store or the
        // test has created it.
        for (const auto& entry : fs::directory_iterator(dir_)) {
            std::string name = entry.path().filename().string();
            // A journal moved along with its database has the same prefix and would otherwise be
            // counted as a second damaged file.
            bool journal = name.ends_with("-wal") || name.ends_with("-shm");
            if (name.starts_with("prefs.db.corrupt-") && !journal) found.push_back(entry.path());
        }
        return found;
    }

    // Members are initialised in this order, so tmp_ must stay above the paths derived from it.
    testsupport::TempDir tmp_;
    testsupport::LogCapture logs_;
    const fs::path root_ = tmp_.path();
    const fs::path dir_ = root_ / "data" / "shoplink";
    const fs::path path_ = dir_ / "prefs.db";
};

// The explicit length keeps the zero byte; from the literal alone the string would end after
// "nul". It must stay above kStrings, which copies it during static initialisation.
const std::string kTricky("nul\0inside", 10);

struct IntCase {
    std::string key;
    std::int64_t value;
};
struct FloatCase {
    std::string key;
    double value;
};
struct StringCase {
    std::string key;
    std::string value;
};

// The 64-bit limits expose any narrowing or detour through a double, and the key with SQL in it
// must be taken as plain data. Keys have to differ across all three lists, because they share one
// store and a later write would replace an earlier value of another type.
const std::vector<IntCase> kInts = {
    {"coins", 0},
    {"debt", -1},
    {"min", std::numeric_limits<std::int64_t>::min()},
    {"max", std::numeric_limits<std::int64_t>::max()},
    {"金币", 1'000'000'007},
    {"'; DROP TABLE prefs; --", 42},
    {"", 7},
};
// These are compared exactly, without a tolerance. The smallest denormal would become zero if it
// passed through a float.
const std::vector<FloatCase> kFloats = {
    {"volume", 0.75},
    {"negative", -1.5},
    {"huge", 1e300},
    {"tiny", std::numeric_limits<double>::denorm_min()},
    {"inf", std::numeric_limits<double>::infinity()},
};
// The last value is 1,048,576 bytes, more than any SQLite page can hold, so it has to spread over
// many pages.
const std::vector<StringCase> kStrings = {
    {"empty", ""},
    {"name", "小店老板"},
    {"nul", kTricky},
    {"quote", "it's \"quoted\" ?1 %s"},
    {"big", std::string(1 << 20, 'x')},
};

// A failed ASSERT returns from this helper only; the calling test carries on.
void writeAll(Prefs& prefs) {
    for (const auto& c : kInts) ASSERT_TRUE(prefs.setInt(c.key, c.value)) << c.key;
    for (const auto& c : kFloats) ASSERT_TRUE(prefs.setFloat(c.key, c.value)) << c.key;
    for (const auto& c : kStrings) ASSERT_TRUE(prefs.setString(c.key, c.value)) << c.key;
}

// The defaults 99, 99.0 and "fallback" appear in none of the lists, so a lost key cannot pass for
// a stored value.
void expectAll(const Prefs& prefs) {
    for (const auto& c : kInts) EXPECT_EQ(prefs.getInt(c.key, 99), c.value) << c.key;
    for (const auto& c : kFloats) EXPECT_EQ(prefs.getFloat(c.key, 99.0), c.value) << c.key;
    for (const auto& c : kStrings) EXPECT_EQ(prefs.getString(c.key, "fallback"), c.value) << c.key;
}

TEST_F(PrefsTest, ValuesRoundTripAndSurviveReopen) {
    {
        Prefs prefs(path_);
        ASSERT_TRUE(prefs.isOpen());
        writeAll(prefs);
        expectAll(prefs);
    }
    Prefs reopened(path_);
    expectAll(reopened);

    // Durability rests on WAL, which is a property of the file and must have stuck.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

TEST_F(PrefsTest, MissingKeysGiveTheDefault) {
    Prefs prefs(path_);
    EXPECT_FALSE(prefs.hasKey("absent"));
    EXPECT_EQ(prefs.getInt("absent", -5), -5);
    EXPECT_EQ(prefs.getFloat("absent", 2.5), 2.5);
    EXPECT_EQ(prefs.getString("absent", "none"), "none");
    // This covers the opening of a brand-new store as well, since the log has not been cleared
    // before.
    EXPECT_TRUE(logs_.records().empty()) << "a missing key is normal, not worth a log line";
}

// Nothing is converted, even where it could be: 5, 5.0 and "5" each answer only to their own
// getter.
TEST_F(PrefsTest, ReadingTheWrongTypeGivesTheDefaultAndWarns) {
    Prefs prefs(path_);
    ASSERT_TRUE(prefs.setInt("i", 5));
    ASSERT_TRUE(prefs.setFloat("f", 5.0));
    ASSERT_TRUE(prefs.setString("s", "5"));

    struct Case {
        const char* key;
        char readAs;
    };
    for (Case c : {Case{"i", 'f'}, Case{"i", 's'}, Case{"f", 'i'}, Case{"f", 's'}, Case{"s", 'i'}, Case{"s", 'f'}}) {
        SCOPED_TRACE(std::string(c.key) + " read as " + c.readAs);
        // Each key is read twice, so without clearing, the first warning would satisfy the check
        // for the second read.
        logs_.clear();
        switch (c.readAs) {
        case 'i': EXPECT_EQ(prefs.getInt(c.key, -1), -1); break;
        case 'f': EXPECT_EQ(prefs.getFloat(c.key, -1.0), -1.0); break;
        case 's': EXPECT_EQ(prefs.getString(c.key, "dflt"), "dflt"); break;
        }
        // The quotes are part of the search, as a bare i, f or s would turn up in almost any line.
        EXPECT_TRUE(logged(LogLevel::Warning, std::string("'") + c.key + "'"));
    }
    // A wrong-typed read must not disturb what is stored.
    EXPECT_EQ(prefs.getInt("i"), 5);
    EXPECT_EQ(prefs.getFloat("f"), 5.0);
    EXPECT_EQ(prefs.getString("s"), "5");
}

// A key has one slot whatever the type: the string displaces the integer instead of sitting beside
// it.
TEST_F(PrefsTest, WritingAnotherTypeReplacesTheValue) {
    Prefs prefs(path_);
    ASSERT_TRUE(prefs.setInt("slot", 3));
    ASSERT_TRUE(prefs.setString("slot", "three"));
    EXPECT_EQ(prefs.getString("slot"), "three");
    EXPECT_EQ(prefs.getInt("slot", -1), -1);
}

// SQLite turns a bound NaN into NULL, so it could not be read back as a number. The write has to
// report failure and leave 1.25 alone.
TEST_F(PrefsTest, NaNIsRefusedAndKeepsThePreviousValue) {
    Prefs prefs(path_);
    ASSERT_TRUE(prefs.setFloat("speed", 1.25));
    EXPECT_FALSE(prefs.setFloat("speed", std::nan("")));
    EXPECT_EQ(prefs.getFloat("speed"), 1.25);
}

TEST_F(PrefsTest, DeletesStayDeletedAfterReopen) {
    {
        Prefs prefs(path_);
        writeAll(prefs);
        ASSERT_TRUE(prefs.deleteKey("coins"));
        // Deleting a key that is not there counts as success, because the wanted state already
        // holds.
        ASSERT_TRUE(prefs.deleteKey("never-there"));
        EXPECT_FALSE(prefs.hasKey("coins"));
        EXPECT_TRUE(prefs.hasKey("debt"));
    }
    {
        Prefs prefs(path_);
        EXPECT_FALSE(prefs.hasKey("coins"));
        // The default differs from the stored -1, so this proves that the neighbour of the deleted
        // key is still there.
        EXPECT_EQ(prefs.getInt("debt", 0), -1);
        ASSERT_TRUE(prefs.deleteAll());
        for (const auto& c : kStrings) EXPECT_FALSE(prefs.hasKey(c.key)) << c.key;
        ASSERT_TRUE(prefs.setInt("after", 1)) << "the store stays usable after deleteAll";
    }
    Prefs prefs(path_);
    EXPECT_FALSE(prefs.hasKey("debt"));
    EXPECT_FALSE(prefs.hasKey("volume"));
    EXPECT_EQ(prefs.getInt("after"), 1);
}

// Makes a real store file, then smashes everything after the header page: SQLite still opens it,
// and only a check finds the damage. Its last good copy goes too: these cases have none.
std::string damagedDatabase(const fs::path& path) {
    {
        Prefs prefs(path);
        // The values alone take 20,000 bytes, which guarantees pages beyond the first 4096 bytes
        // to damage.
        for (int i = 0; i < 200; ++i) {
            // An empty result means the set-up failed; the caller asserts against it.
            if (!prefs.setString("key" + std::to_string(i), std::string(100, 'v'))) return {};
        }
    }
    fs::remove(path.string() + ".last-good");
    std::string bytes = readFile(path);
    const std::size_t page = 4096;
    if (bytes.size() <= page) return {};
    std::string tail = garbage(bytes.size() - page, 7);
    // Exactly as many bytes go in as come out, so the file keeps its length and the damage shows
    // only in the page contents.
    bytes.replace(page, tail.size(), tail);
    return bytes;
}

TEST_F(PrefsTest, DamagedFileIsMovedAsideAndReplaced) {
    struct Case {
        const char* name;
        std::string (*make)(const fs::path&);
    };
    const Case cases[] = {
        {"garbage bytes", [](const fs::path&) { return garbage(8192, 1); }},
        {"short garbage", [](const fs::path&) { return std::string("not a database"); }},
        {"damaged pages", damagedDatabase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's moved-aside file, which would upset the count, and its last
        // good copy, from which values could be restored.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::string bytes = c.make(path_);
        ASSERT_FALSE(bytes.empty());
        // The "damaged pages" case has built a real store at this path by now; the other two write
        // to an empty directory.
        writeFile(path_, bytes);
        logs_.clear();

        {
            Prefs prefs(path_);
            ASSERT_TRUE(prefs.isOpen());
            EXPECT_FALSE(prefs.hasKey("key1"));
            ASSERT_TRUE(prefs.setInt("coins", 12));
            EXPECT_EQ(prefs.getInt("coins"), 12);
        }
        EXPECT_TRUE(logged(LogLevel::Error, "moved aside"));

        std::vector<fs::path> aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), bytes) << "the damaged file is kept as it was";

        Prefs again(path_);
        EXPECT_EQ(again.getInt("coins"), 12);
        EXPECT_EQ(asideFiles().size(), 1u) << "a healthy file is not moved";
    }
}

TEST_F(PrefsTest, JournalOfADamagedFileIsKeptWithItAndNotReplayed) {
    // A crash leaves a committed "ghost" key in the WAL only; then the main file gets damaged.
    {
        Prefs prefs(path_);
        ASSERT_TRUE(prefs.setInt("settled", 1));
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
    // With automatic checkpoints off, the insert stays in the WAL for as long as this connection
    // is open.
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA wal_autocheckpoint=0; INSERT INTO prefs(key, value, sum) VALUES('ghost', 1, 0);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const fs::path wal = path_.string() + "-wal";
    // Read before closing: when the last connection closes, SQLite copies the WAL into the main
    // file and deletes it.
    std::string walBytes = readFile(wal);
    sqlite3_close(raw);

    // If the WAL held page 1 it would mask the damaged header and the file would look healthy.
    const std::size_t walHeader = 32, frameHeader = 24, page = 4096;
    ASSERT_GT(walBytes.size(), walHeader);
    // Each frame is a 24-byte header and one page, 4120 bytes together, so frames start at 32,
    // 4152, 8272 and so on.
    for (std::size_t at = walHeader; at + frameHeader <= walBytes.size(); at += frameHeader + page) {
        const auto* b = reinterpret_cast<const unsigned char*>(walBytes.data() + at);
        // A frame header begins with its page number in big-endian order: bytes 0, 0, 0, 2 mean
        // page 2.
        ASSERT_NE((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3], 1) << "test setup: WAL holds page 1";
    }
    writeFile(path_, garbage(4096, 3));
    // Puts the saved journal back beside the damaged file, where opening the store will come
    // across it.
    writeFile(wal, walBytes);

    Prefs prefs(path_);
    ASSERT_TRUE(prefs.isOpen());
    EXPECT_FALSE(prefs.hasKey("ghost"));
    EXPECT_EQ(prefs.getInt("settled"), 1) << "restored from the last good copy, which the ghost never reached";
    std::vector<fs::path> aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0].string() + "-wal"), walBytes) << "the journal belongs with the damaged file";
}

TEST_F(PrefsTest, UnusableLocationDegradesWithoutThrowing) {
    fs::create_directories(root_);
    // A plain file now holds the name of the store's parent directory, so "data/shoplink" cannot
    // be created. Unlike permission bits, this also stops a test run as root.
    writeFile(root_ / "data", "a file where a directory should be");
    Prefs prefs(path_);
    EXPECT_FALSE(prefs.isOpen());
    EXPECT_EQ(prefs.getInt("coins", 3), 3);
    EXPECT_FALSE(prefs.setInt("coins", 4)) << "a write that cannot be kept must say so";
    EXPECT_TRUE(logged(LogLevel::Error, "will not be kept"));
}

// A pipe may hand over a report in pieces, so this reads until all bytes are in and retries after
// a signal. False means the end of the pipe, a report cut short or a read error.
bool readExactly(int fd, void* buffer, std::size_t size) {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t n = read(fd, out, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Cannot be mistaken for a report, as the child's indexes stay below 1,000,000.
constexpr std::uint32_t kWriteFailed = 0xffffffffu;

// The rounds share one file, so the round is part of the key; otherwise a value left by an earlier
// round could hide a lost write. Round 2, index 3 gives "r2-3" with the value 22.
std::string killKey(int round, std::uint32_t i) { return "r" + std::to_string(round) + "-" + std::to_string(i); }
std::int64_t killValue(std::uint32_t i) { return static_cast<std::int64_t>(i) * 7 + 1; }

// A child writes keys in a loop and reports each one after set returned; it is killed at an
// arbitrary point. Whatever it reported must be there afterwards, and the file must be healthy.
TEST_F(PrefsTest, WritesThatReturnedSurviveAKill) {
    const std::uint32_t killAfter[] = {1, 40, 300};
    for (int round = 0; round < static_cast<int>(std::size(killAfter)); ++round) {
        SCOPED_TRACE("killed after " + std::to_string(killAfter[round]) + " reports");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            Prefs prefs(path_);
            for (std::uint32_t i = 0; i < 1'000'000; ++i) {
                std::uint32_t report = prefs.setInt(killKey(round, i), killValue(i)) ? i : kWriteFailed;
                if (write(fds[1], &report, sizeof report) != sizeof report || report == kWriteFailed) _exit(1);
            }
            // _exit ends the child without running destructors or exit handlers, including those
            // of the test framework copied by fork.
            _exit(0);
        }
        // The parent must drop its copy of the write end, or the pipe would never report its end
        // and the loop below would wait forever.
        close(fds[1]);

        std::uint32_t reports = 0;
        std::int64_t last = -1;
        std::uint32_t report = 0;
        bool killed = false;
        // Reading goes on after the kill until the pipe is empty: reports already sent were for
        // writes that had returned, so they count too, and last may pass the index at which the
        // kill was sent.
        while (readExactly(fds[0], &report, sizeof report)) {
            ASSERT_NE(report, kWriteFailed) << "a write failed in the child";
            // last starts at -1, so the first report must be 0 and no index may be skipped.
            ASSERT_EQ(static_cast<std::int64_t>(report), last + 1);
            last = report;
            if (++reports == killAfter[round] && !killed) {
                ASSERT_EQ(kill(child, SIGKILL), 0);
                killed = true;
            }
        }
        close(fds[0]);
        int status = 0;
        // Waiting makes sure the child is gone, and its file locks with it, before the parent
        // opens the same store.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended on its own";

        logs_.clear();
        Prefs prefs(path_);
        ASSERT_TRUE(prefs.isOpen());
        EXPECT_TRUE(asideFiles().empty()) << "the file was damaged by the kill";
        std::int64_t missing = 0;
        // Stops at the last reported index. The next key may be in the file as well, if the kill
        // fell between the write and its report, so nothing is expected of it.
        for (std::uint32_t i = 0; static_cast<std::int64_t>(i) <= last; ++i) {
            if (prefs.getInt(killKey(round, i), -1) != killValue(i)) ++missing;
        }
        EXPECT_EQ(missing, 0) << "of " << last + 1 << " reported writes";
    }
}

}  // namespace
}  // namespace engine
