// Damage SQLite cannot see on its own: a cut or flipped WAL, a main file cut short, flipped bytes
// inside values. Whatever happened, a player's values are either all the latest confirmed ones or
// all those of the last good copy (with an error logged and the damaged file kept), never
// silently something else.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What a player's store holds: the same keys in an older and a newer state. The values are
// chosen so their bytes can be found in the file.
struct State {
    std::string balance;
    std::int64_t level;
    double volume;
    std::optional<std::string> added;  // a key only the newer state has
};

const State kOlder{"500.00", 123456789, 1234.5678, std::nullopt};
const State kNewer{"510.37", 987654321, 8765.4321, "first shop finished"};

bool write(Prefs& p, const State& s) {
    bool ok = p.setString("key_comm_current_money", s.balance) && p.setInt("key_level_nun_pqz", s.level) &&
              p.setFloat("key_current_money_pqz", s.volume);
    if (s.added) ok = ok && p.setString("key_new_shop", *s.added);
    return ok;
}

bool holds(const Prefs& p, const State& s) {
    auto balance = p.readString("key_comm_current_money");
    auto level = p.readInt("key_level_nun_pqz");
    auto volume = p.readFloat("key_current_money_pqz");
    auto added = p.readString("key_new_shop");
    return balance.found() && balance.value == s.balance && level.found() && level.value == s.level && volume.found() &&
           volume.value == s.volume &&
           (s.added ? added.found() && added.value == *s.added : added.status == Prefs::ReadStatus::Absent);
}

std::string describe(const Prefs& p) {
    return "balance " + p.getString("key_comm_current_money", "<none>") + ", level " +
           std::to_string(p.getInt("key_level_nun_pqz", -1)) + ", volume " +
           std::to_string(p.getFloat("key_current_money_pqz", -1)) + ", new shop " +
           p.getString("key_new_shop", "<none>");
}

// Big-endian bytes, as SQLite's records keep numbers.
std::string bigEndian(std::uint64_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
    return out;
}

std::vector<std::size_t> findAll(const std::string& haystack, const std::string& needle) {
    std::vector<std::size_t> at;
    for (std::size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) at.push_back(p);
    return at;
}

// These tests open and close stores by the dozen, each open and close syncing its files: on a
// memory file system where the machine has one, so disk flushes do not dominate the run.
class ScratchDir {
public:
    ScratchDir() {
        static int counter = 0;
        std::error_code ec;
        fs::path root = "/dev/shm";
        if (!fs::is_directory(root, ec) || ::access(root.c_str(), W_OK) != 0) root = fs::temp_directory_path();
        path_ = root / ("shoplink-prefs-damage-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(path_, ec);
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class PrefsDamageTest : public ::testing::Test {
protected:
    bool loggedError(std::string_view needle) const {
        for (const LogRecord& r : logs_.records()) {
            if (r.level == LogLevel::Error && r.line.find(needle) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            std::string name = entry.path().filename().string();
            bool journal = name.ends_with("-wal") || name.ends_with("-shm");
            if (name.starts_with("prefs.db.corrupt-") && !journal) found.push_back(entry.path());
        }
        return found;
    }

    // A clean run that leaves the older state (and its last good copy), then a run that writes
    // the newer state and is killed: no clean close, the files as a crash leaves them.
    void playAndCrash() {
        fs::remove_all(dir_);
        {
            Prefs first(path_);
            ASSERT_TRUE(first.isOpen());
            ASSERT_TRUE(write(first, kOlder));
        }
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            char done = 0;
            {
                Prefs second(path_);
                done = write(second, kNewer) ? 'y' : 'n';
                if (::write(fds[1], &done, 1) != 1) _exit(1);
                for (;;) pause();  // killed here, the store still open
            }
        }
        close(fds[1]);
        char done = 0;
        ssize_t n = 0;
        do {
            n = read(fds[0], &done, 1);
        } while (n < 0 && errno == EINTR);
        close(fds[0]);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_EQ(n, 1);
        ASSERT_EQ(done, 'y') << "the newer state was not written";
        for (const char* suffix : {"", "-wal", "-shm", ".last-good"}) {
            fs::path f = path_.string() + suffix;
            if (fs::exists(f)) crashed_[suffix] = readFile(f);
        }
        ASSERT_TRUE(crashed_.count("") && crashed_.count(".last-good"));
    }

    // Puts the files back as the crash left them.
    void restoreCrash() {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const auto& [suffix, bytes] : crashed_) writeFile(path_.string() + suffix, bytes);
    }

    ScratchDir tmp_;
    testsupport::LogCapture logs_;
    const fs::path dir_ = tmp_.path() / "data";
    const fs::path path_ = dir_ / "prefs.db";
    const fs::path wal_ = path_.string() + "-wal";
    std::map<std::string, std::string> crashed_;
};

TEST_F(PrefsDamageTest, DamagedFilesGiveTheLatestOrTheLastGoodValues) {
    ASSERT_NO_FATAL_FAILURE(playAndCrash());
    enum class Expect { Latest, LastGood };
    auto cut = [](const fs::path& f, double keep) {
        std::string bytes = readFile(f);
        bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * keep));
        writeFile(f, bytes);
    };
    auto flip = [](const fs::path& f, std::size_t at) {
        std::string bytes = readFile(f);
        if (at < bytes.size()) bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
        writeFile(f, bytes);
    };
    struct Case {
        const char* name;
        std::function<void()> damage;
        Expect expect;
    };
    const Case cases[] = {
        // A confirmed write never rests on the WAL alone, so nothing done to it costs one.
        {"WAL cut to nothing", [&] { cut(wal_, 0); }, Expect::Latest},
        {"WAL cut in half", [&] { cut(wal_, 0.5); }, Expect::Latest},
        {"WAL header flipped", [&] { flip(wal_, 20); }, Expect::Latest},
        {"WAL first frame flipped", [&] { flip(wal_, 32 + 24 + 100); }, Expect::Latest},
        {"WAL replaced by garbage", [&] { writeFile(wal_, std::string(40000, '\x5a')); }, Expect::Latest},
        {"main file cut to 0 bytes", [&] { cut(path_, 0); }, Expect::LastGood},
        {"main file cut in half", [&] { cut(path_, 0.5); }, Expect::LastGood},
        {"main file deleted", [&] { fs::remove(path_); }, Expect::LastGood},
        {"main file deleted, journals left", [&] {
             fs::remove(path_);
             writeFile(wal_, crashed_.count("-wal") ? crashed_["-wal"] : std::string());
         },
         Expect::LastGood},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restoreCrash();
        c.damage();
        const bool mainThere = fs::exists(path_);
        const std::string damagedMain = mainThere ? readFile(path_) : std::string();
        logs_.clear();
        {
            Prefs prefs(path_);
            ASSERT_TRUE(prefs.isOpen());
            const State& want = c.expect == Expect::Latest ? kNewer : kOlder;
            EXPECT_TRUE(holds(prefs, want)) << describe(prefs);
            if (c.expect == Expect::LastGood) {
                EXPECT_TRUE(loggedError("restored from its last good copy"));
            } else {
                EXPECT_TRUE(asideFiles().empty());
            }
            if (c.expect == Expect::LastGood && mainThere) {
                std::vector<fs::path> aside = asideFiles();
                ASSERT_EQ(aside.size(), 1u);
                EXPECT_EQ(readFile(aside[0]), damagedMain) << "the damaged file is kept as it was";
            }
            EXPECT_TRUE(prefs.setString("key_comm_current_money", "1.00")) << "the store is usable";
        }
        Prefs again(path_);
        EXPECT_EQ(again.getString("key_comm_current_money"), "1.00");
    }
}

// Every byte of the values (and of some keys) is flipped in turn; further flips land all over
// the pages. None may change a value without a word.
TEST_F(PrefsDamageTest, FlippedBytesNeverChangeAValueSilently) {
    ASSERT_NO_FATAL_FAILURE(playAndCrash());
    const std::string main = crashed_[""];
    struct Target {
        std::size_t at;
        bool mustNotice;  // inside the only copy of a live value or key
    };
    std::vector<Target> targets;
    std::uint64_t volumeBits = 0;
    std::memcpy(&volumeBits, &kNewer.volume, sizeof volumeBits);
    const std::string needles[] = {kNewer.balance, *kNewer.added, "key_new_shop", "key_comm_current_money",
                                   bigEndian(static_cast<std::uint64_t>(kNewer.level), 4), bigEndian(volumeBits, 8)};
    for (const std::string& needle : needles) {
        std::vector<std::size_t> found = findAll(main, needle);
        ASSERT_FALSE(found.empty()) << "test set-up: value bytes not in the main file";
        for (std::size_t start : found) {
            for (std::size_t i = 0; i < needle.size(); ++i) targets.push_back({start + i, found.size() == 1});
        }
    }
    for (std::size_t at = 4096; at < main.size(); at += 97) targets.push_back({at, false});
    for (std::size_t at : {16u, 18u, 28u, 60u, 100u, 200u, 3000u}) targets.push_back({at, false});

    int noticed = 0;
    for (const Target& t : targets) {
        SCOPED_TRACE("byte " + std::to_string(t.at));
        restoreCrash();
        std::string bytes = main;
        bytes[t.at] = static_cast<char>(bytes[t.at] ^ 0x04);
        writeFile(path_, bytes);
        logs_.clear();
        Prefs prefs(path_);
        ASSERT_TRUE(prefs.isOpen()) << "a flipped byte must not lock the player out";
        bool latest = holds(prefs, kNewer);
        bool lastGood = holds(prefs, kOlder);
        EXPECT_TRUE(latest || lastGood) << describe(prefs);
        if (!latest) {
            EXPECT_TRUE(loggedError("restored from its last good copy"));
            EXPECT_EQ(asideFiles().size(), 1u);
            ++noticed;
        }
        if (t.mustNotice) {
            EXPECT_TRUE(lastGood) << "a changed value went unnoticed: " << describe(prefs);
        }
    }
    EXPECT_GT(noticed, 0);
}

// The older layout had no checksums: its values are taken as they are and get one, so damage
// after the move is found like any other.
TEST_F(PrefsDamageTest, AStoreWithoutChecksumsIsMigratedNotLost) {
    fs::create_directories(dir_);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
                           "INSERT INTO prefs VALUES('key_comm_current_money', '500.00'), ('key_level_nun_pqz', 123456789),"
                           " ('key_current_money_pqz', 1234.5678);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    {
        Prefs prefs(path_);
        ASSERT_TRUE(prefs.isOpen());
        EXPECT_TRUE(holds(prefs, kOlder)) << describe(prefs);
        EXPECT_TRUE(asideFiles().empty());
    }
    {
        Prefs prefs(path_);
        EXPECT_TRUE(holds(prefs, kOlder)) << "a second open must not migrate again: " << describe(prefs);
    }
    std::string bytes = readFile(path_);
    std::vector<std::size_t> at = findAll(bytes, "500.00");
    ASSERT_EQ(at.size(), 1u);
    bytes[at[0]] = '9';
    writeFile(path_, bytes);
    fs::remove(path_.string() + ".last-good");
    logs_.clear();
    Prefs prefs(path_);
    EXPECT_EQ(prefs.readString("key_comm_current_money").status, Prefs::ReadStatus::Damaged)
        << "the changed balance reads " << prefs.getString("key_comm_current_money");
    EXPECT_EQ(prefs.getInt("key_level_nun_pqz"), kOlder.level) << "the undamaged values stay";
    EXPECT_TRUE(loggedError("key_comm_current_money"));
}

// With no good copy to fall back on, a damaged value is dropped, its neighbours kept; the game
// sees the damage and cannot write a sum built on the default until it deletes or rewrites it.
TEST_F(PrefsDamageTest, ADamagedValueWithoutAGoodCopyReadsAsDamaged) {
    {
        Prefs prefs(path_);
        ASSERT_TRUE(write(prefs, kNewer));
    }
    fs::remove(path_.string() + ".last-good");
    std::string bytes = readFile(path_);
    std::vector<std::size_t> at = findAll(bytes, kNewer.balance);
    ASSERT_EQ(at.size(), 1u);
    bytes[at[0] + 1] = static_cast<char>(bytes[at[0] + 1] ^ 0x01);
    writeFile(path_, bytes);

    Prefs prefs(path_);
    ASSERT_TRUE(prefs.isOpen());
    auto balance = prefs.readString("key_comm_current_money");
    EXPECT_EQ(balance.status, Prefs::ReadStatus::Damaged);
    EXPECT_EQ(prefs.getString("key_comm_current_money", "0"), "0");
    EXPECT_EQ(prefs.getInt("key_level_nun_pqz"), kNewer.level);
    EXPECT_EQ(prefs.getString("key_new_shop"), *kNewer.added);
    EXPECT_FALSE(prefs.setString("key_comm_current_money", "10.00")) << "a sum built on the default";
    ASSERT_EQ(asideFiles().size(), 1u);
    EXPECT_NE(readFile(asideFiles()[0]).find("key_comm_current_money"), std::string::npos)
        << "the damaged store is kept for support";

    ASSERT_TRUE(prefs.deleteKey("key_comm_current_money"));
    EXPECT_TRUE(prefs.setString("key_comm_current_money", "10.00"));
}

// The account reset empties the store on purpose: the next start must not bring the old
// account back from the copy.
TEST_F(PrefsDamageTest, AResetStoreIsNotRestored) {
    {
        Prefs prefs(path_);
        ASSERT_TRUE(write(prefs, kNewer));
    }
    {
        Prefs prefs(path_);
        ASSERT_TRUE(prefs.deleteAll());
    }
    logs_.clear();
    {
        Prefs prefs(path_);
        EXPECT_FALSE(prefs.hasKey("key_comm_current_money"));
        EXPECT_FALSE(loggedError("restored"));
    }
    fs::remove(path_);
    Prefs prefs(path_);
    EXPECT_FALSE(prefs.hasKey("key_comm_current_money")) << "the copy was refreshed by the reset";
}

}  // namespace
}  // namespace engine
