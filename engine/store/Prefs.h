#pragma once
// Persistent key/value preferences in one SQLite file. The player's money lives here, so every
// setter commits durably (WAL, synchronous=FULL) before it returns; a false return means the
// value is NOT stored and the caller must not act as if it were.
//
// Types are kept apart: a key written as a string and read as an int yields the default (with a
// warning), never a silently converted value.
//
// A file that is not a healthy database is renamed to "<file>.corrupt-<UTC time>" (kept for
// support, never deleted) and replaced by an empty store. Construction never throws; if even a
// fresh file cannot be opened, isOpen() is false, reads return defaults and writes return false.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Prefs {
public:
    explicit Prefs(std::filesystem::path file);
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    [[nodiscard]] bool setInt(std::string_view key, std::int64_t value);
    [[nodiscard]] bool setFloat(std::string_view key, double value);
    [[nodiscard]] bool setString(std::string_view key, std::string_view value);

    std::int64_t getInt(std::string_view key, std::int64_t fallback = 0) const;
    double getFloat(std::string_view key, double fallback = 0.0) const;
    std::string getString(std::string_view key, std::string_view fallback = {}) const;

    bool hasKey(std::string_view key) const;
    [[nodiscard]] bool deleteKey(std::string_view key);
    [[nodiscard]] bool deleteAll();

    bool isOpen() const { return db_ != nullptr; }
    const std::filesystem::path& file() const { return file_; }

private:
    enum class OpenResult { Ok, Corrupt, Failed };

    OpenResult open();
    void close();
    void moveAside();
    // Runs a prepared write statement to completion and resets it; logs on failure (key may be null).
    bool runWrite(sqlite3_stmt* stmt, std::string_view what, const std::string_view* key);
    // Steps the lookup for key; returns the SQLite column type of its value, or 0 if absent.
    int lookUp(std::string_view key) const;
    bool typeMatches(std::string_view key, int stored, int wanted, std::string_view wantedName) const;

    // Every value read or written is kept in memory: the store has one writer (this object), so
    // the copy stays exact and reads cost no query. type 0 caches an absent key.
    struct Cached {
        int type = 0;
        std::int64_t i = 0;
        double f = 0;
        std::string s;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view k) const noexcept { return std::hash<std::string_view>{}(k); }
    };
    const Cached* cached(std::string_view key) const;
    void remember(std::string_view key, Cached value);
    void forget(std::string_view key);

    mutable std::unordered_map<std::string, Cached, KeyHash, std::equal_to<>> cache_;
    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
};

}  // namespace engine
