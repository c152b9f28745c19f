#pragma once
// Persistent key/value preferences in one SQLite file. The player's money lives here, so every
// setter commits durably (WAL, synchronous=FULL) and folds the commit into the main file before
// it returns: a confirmed value never depends on the WAL, which a crash or a damaged disk can cut.
// A false return means the value is NOT stored and the caller must not act as if it were.
//
// Reads never guess. A value that could not be read (I/O error, busy or damaged page) or whose
// checksum does not match reads as the default with a failed() status, is logged, and is never
// remembered as absent; its key refuses writes until a read of it succeeds, so an add to a
// balance that could not be read is refused instead of being applied to 0.
//
// Types are kept apart: a key written as a string and read as an int yields the default (with a
// warning), never a silently converted value.
//
// Damage: every value carries a checksum, and the whole store is checked when it opens (SQLite's
// quick_check, then every checksum). A healthy open leaves a copy beside the file,
// "<file>.last-good" (none for an empty store), refreshed on a clean close and by deleteAll. A
// store that is missing (while that copy exists), empty while the copy is not, or fails its
// check is moved aside as "<file>.corrupt-<UTC time>" (kept, never deleted) and replaced by the
// copy, with an error log line; without a usable copy a damaged file starts empty, except that a
// file whose only damage is some values keeps the others (those read as damaged for the run).
//
// Construction never throws. If the file cannot be opened, isOpen() is false, reads fail and
// writes return false; every later call tries to open it again, so a moment of failing I/O does
// not cost the whole run.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Prefs {
public:
    enum class ReadStatus {
        Found,
        Absent,
        OtherType,  // the key holds a value of another kind (warned)
        Failed,     // the store could not be read: the key's real value is unknown
        Damaged,    // the stored value does not match its checksum
    };

    template <class T>
    struct Read {
        ReadStatus status = ReadStatus::Absent;
        T value{};
        bool found() const { return status == ReadStatus::Found; }
        // True when the stored value is unknown; anything computed from a default is then wrong.
        bool failed() const { return status == ReadStatus::Failed || status == ReadStatus::Damaged; }
    };

    struct Options {
        std::string vfs;  // SQLite VFS to open the files through; empty: the default one
    };

    explicit Prefs(std::filesystem::path file);
    Prefs(std::filesystem::path file, Options options);
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    [[nodiscard]] bool setInt(std::string_view key, std::int64_t value);
    [[nodiscard]] bool setFloat(std::string_view key, double value);
    [[nodiscard]] bool setString(std::string_view key, std::string_view value);

    Read<std::int64_t> readInt(std::string_view key) const;
    Read<double> readFloat(std::string_view key) const;
    Read<std::string> readString(std::string_view key) const;

    // The value, or fallback when it is absent, of another kind or could not be read.
    std::int64_t getInt(std::string_view key, std::int64_t fallback = 0) const;
    double getFloat(std::string_view key, double fallback = 0.0) const;
    std::string getString(std::string_view key, std::string_view fallback = {}) const;

    // False also when the key could not be read (see readInt and friends to tell the two apart).
    bool hasKey(std::string_view key) const;
    [[nodiscard]] bool deleteKey(std::string_view key);
    [[nodiscard]] bool deleteAll();

    // Checks the store and writes a fresh last-good copy of it, unless nothing was written since
    // the last one; false (logged) if either fails.
    [[nodiscard]] bool refreshLastGood();

    bool isOpen() const;
    const std::filesystem::path& file() const;
    std::filesystem::path lastGoodFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
