/*
 * Stores typed values by key in one SQLite table and mirrors its rows in a map that answers
 * ordinary reads. Opening decides what the file is worth: it is used as it stands, replaced by the
 * last-good copy beside it, stripped of its bad rows, or moved aside for an empty one. A write
 * goes to the table first, then through a checkpoint, and reaches the map only once it succeeded.
 * Keys whose state is in doubt sit in the sets unsure, readFailed and damaged, which decide
 * whether a later read asks the file and whether a later write is accepted. Closing refreshes the
 * last-good copy.
 */
#include "engine/store/Prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTag = "prefs";

// A lock held by a second copy of the game should not stall this one for long.
constexpr int kBusyTimeoutMs = 2000;

// PRAGMA user_version of a store whose rows carry checksums; 0 is the older layout without them.
constexpr int kSchemaVersion = 1;

// An empty string_view may carry a null pointer, which SQLite would bind as NULL.
const char* nonNull(std::string_view text) { return text.data() ? text.data() : ""; }

// SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the text must stay alive and
// unchanged until the statement has been stepped. The prepared statements keep old bindings after
// a reset, which is harmless because each use binds its parameters again before stepping.
int bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    return sqlite3_bind_text64(stmt, index, nonNull(text), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// Extended result codes carry the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and
// 779 & 0xff is 11, SQLITE_CORRUPT. Without the mask such variants would count as ordinary
// failures and the file would not be moved aside.
bool isCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string_view typeName(int sqliteType) {
    switch (sqliteType) {
    case SQLITE_INTEGER: return "int";
    case SQLITE_FLOAT: return "float";
    case SQLITE_TEXT: return "string";
    case SQLITE_BLOB: return "blob";
    default: return "null";
    }
}

// The stamp resolves to one second, so two calls close together can return the same text; callers
// that build file names from it add a counter when the name is taken.
std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

std::string inQuotes(std::string_view key) {
    std::string out;
    out.reserve(key.size() + 2);
    out.append("'").append(key).append("'");
    return out;
}

std::string joinQuoted(const std::vector<std::string>& keys) {
    std::string out;
    for (const std::string& k : keys) {
        // The quotes make even an empty key add two characters, so a non-empty result reliably
        // means that an entry came before.
        if (!out.empty()) out.append(", ");
        out.append(inQuotes(k));
    }
    return out;
}

// Leaves the statement reset whichever way a read returns, so no read transaction stays open
// (an open one would keep the WAL from being checkpointed).
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~ResetOnExit() { sqlite3_reset(stmt_); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* stmt_;
};

// Owns one short-lived statement. Finalizing null does nothing, so it also covers a prepare that
// failed, and the blocks it stands in end the statement before the next step of the work begins.
class Finalize {
public:
    Finalize() = default;
    ~Finalize() { sqlite3_finalize(stmt); }
    Finalize(const Finalize&) = delete;
    Finalize& operator=(const Finalize&) = delete;
    sqlite3_stmt* stmt = nullptr;
};

// One stored value with its SQLite type. Only the member that belongs to the type is filled; the
// others keep their defaults.
struct Value {
    int type = 0;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT or SQLITE_BLOB
    std::int64_t i = 0;
    double f = 0;
    std::string s;  // text or blob bytes
};

Value columnValue(sqlite3_stmt* stmt, int column) {
    Value v;
    // The type is asked before the value is fetched, because fetching a column in another form may
    // convert it and leave its reported type undefined.
    v.type = sqlite3_column_type(stmt, column);
    switch (v.type) {
    case SQLITE_INTEGER: v.i = sqlite3_column_int64(stmt, column); break;
    case SQLITE_FLOAT: v.f = sqlite3_column_double(stmt, column); break;
    case SQLITE_TEXT: {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        // The length is asked after the text pointer, the order in which SQLite guarantees that
        // both describe the same bytes. Using the length also keeps any zero bytes inside the
        // value.
        v.s.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
        break;
    }
    case SQLITE_BLOB: {
        auto bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        // SQLite returns a null pointer for a blob of length zero, hence the substitute.
        v.s.assign(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
        break;
    }
    default: break;
    }
    return v;
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return {text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))};
}

// FNV-1a over the kind, the key and the value: any one changed byte changes the sum, which is
// what a flipped bit on disk or a cut page does.
class Checksum {
public:
    void add(const void* data, std::size_t size) {
        auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t n = 0; n < size; ++n) {
            h_ ^= p[n];
            h_ *= 0x100000001b3ull;
        }
    }
    void add64(std::uint64_t v) {
        unsigned char bytes[8];
        // The bytes are taken lowest first by shifting, so the sum does not depend on the
        // machine's byte order: 258 is fed in as 2, 1 and six zeros.
        for (int n = 0; n < 8; ++n) bytes[n] = static_cast<unsigned char>(v >> (8 * n));
        add(bytes, sizeof bytes);
    }
    // SQLite integers are signed, so the same 64 bits are stored as a signed number; a sum with
    // its top bit set appears as a negative one.
    std::int64_t value() const { return static_cast<std::int64_t>(h_); }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// Computes the sum stored beside each row. The key's length goes in before the key to fix where
// key ends and value begins: key "a" with text "bc" and key "ab" with text "c" would otherwise
// feed the same bytes. Any change to this order or to the widths makes existing rows fail their
// check.
std::int64_t checksum(std::string_view key, const Value& v) {
    Checksum c;
    const auto type = static_cast<unsigned char>(v.type);
    c.add(&type, 1);
    c.add64(key.size());
    c.add(key.data(), key.size());
    switch (v.type) {
    case SQLITE_INTEGER: c.add64(static_cast<std::uint64_t>(v.i)); break;
    case SQLITE_FLOAT: {
        // The raw bits are summed instead of a printed form, so no rounding is involved; 0.0 and
        // -0.0 get different sums.
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v.f, sizeof bits);
        c.add64(bits);
        break;
    }
    default: c.add(v.s.data(), v.s.size()); break;
    }
    return c.value();
}

// The row's stored sum (in column sumColumn) matches its key and value.
bool sumMatches(sqlite3_stmt* stmt, int sumColumn, std::string_view key, const Value& v) {
    // The type is tested first because a NULL sum would read as 0. A migrated table can hold NULL
    // here, as its column was added without NOT NULL.
    return sqlite3_column_type(stmt, sumColumn) == SQLITE_INTEGER && sqlite3_column_int64(stmt, sumColumn) == checksum(key, v);
}

std::string errnoText() { return std::error_code(errno, std::generic_category()).message(); }

// Opens the path just to sync it. Syncing a directory is what makes a rename inside it survive a
// power cut. The descriptor is closed whether or not the sync worked, and an error from either
// makes the result false.
bool syncPath(const fs::path& path, bool directory) {
    int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

// A bare file name such as "store" has an empty parent, which can be neither opened nor created;
// "." stands for the same directory.
fs::path parentOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// Copies from to a new file beside to and renames it into place, each step synced, so to is
// either the old file or the whole copy.
bool copyDurably(const fs::path& from, const fs::path& to, std::string& why) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        why = "cannot read " + from.string() + ": " + errnoText();
        return false;
    }
    // Staying in the target's directory keeps both names on one file system, which rename needs to
    // swap the file in a single step.
    fs::path partial = to;
    partial += ".partial";
    int out = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        why = "cannot write " + partial.string() + ": " + errnoText();
        ::close(in);
        return false;
    }
    char buffer[64 * 1024];
    bool ok = true;
    while (ok) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = "cannot read " + from.string() + ": " + errnoText();
            ok = false;
            break;
        }
        if (n == 0) break;
        for (ssize_t done = 0; ok && done < n;) {
            // write() may take fewer bytes than offered. If 65536 bytes were read and the first
            // call takes 40000, the next one offers the remaining 25536 from offset 40000.
            ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                why = "cannot write " + partial.string() + ": " + errnoText();
                ok = false;
            } else {
                done += w;
            }
        }
    }
    ::close(in);
    // The data must be on disk before the rename; otherwise a power cut could leave the final name
    // pointing at a file with missing contents.
    if (ok && ::fsync(out) != 0) {
        why = "cannot sync " + partial.string() + ": " + errnoText();
        ok = false;
    }
    // Closing can still report a delayed write error, so it counts as a failure. The test of ok
    // comes second: the file is closed in any case, and an earlier reason is not overwritten.
    if (::close(out) != 0 && ok) {
        why = "cannot write " + partial.string() + ": " + errnoText();
        ok = false;
    }
    std::error_code ec;
    if (ok) {
        fs::rename(partial, to, ec);
        if (ec) {
            why = "cannot move " + partial.string() + " to " + to.string() + ": " + ec.message();
            ok = false;
        }
    }
    if (!ok) {
        fs::remove(partial, ec);
        return false;
    }
    syncPath(parentOf(to), true);
    return true;
}

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view k) const noexcept { return std::hash<std::string_view>{}(k); }
};
using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

}  // namespace

// The state behind Prefs. Once open() has returned, a non-null db means that the four statements
// are prepared and that values holds the checked rows; closeDb() ends all of these together.
struct Prefs::Impl {
    enum class Outcome { Ok, Damaged, Failed };
    struct Opened {
        Outcome outcome = Outcome::Ok;
        std::string reason;
        // Rows whose checksum failed in an otherwise sound file; the connection stays open so
        // the caller can either salvage the rest or move the file aside.
        std::vector<std::string> badKeys;
    };

    // What the last-good copy holds, checked at most once per open attempt.
    struct Copy {
        bool checked = false;
        // Zero rows is a usable but empty copy, while nullopt is no copy at all; copyRows()
        // returns 0 for both, since neither offers anything to restore.
        std::optional<std::size_t> rows;  // nullopt: missing or unusable
    };

    fs::path file;
    fs::path lastGood;
    Options options;
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;

    // Every row of the store, checked when it opened. The store has one writer (this object;
    // the game locks its data directory), so the copy stays exact and reads cost no query.
    std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> values;
    // A write to these failed, so the file may hold either value: the next read asks the file.
    KeySet unsure;
    // The last read of these failed: a write would rest on a default, so it is refused.
    KeySet readFailed;
    // Dropped as damaged when the store opened without a good copy to restore from.
    KeySet damaged;
    // The last-good copy holds what the store holds now: nothing written since it was made.
    bool copyCurrent = false;
    // Reads and writes retry the opening while the store is closed, so without this flag each of
    // them would log the same failure. It is cleared when an attempt succeeds.
    bool unavailableLogged = false;

    Impl(fs::path f, Options o) : file(std::move(f)), options(std::move(o)) {
        // The suffix is appended to the whole name: "store" gets "store.last-good" beside it, in
        // the same directory.
        lastGood = file;
        lastGood += ".last-good";
    }

    // A null name makes SQLite use its default file layer.
    const char* vfs() const { return options.vfs.empty() ? nullptr : options.vfs.c_str(); }

    // ------------------------------------------------------------------ opening

    void open();
    Opened attempt(Copy& copy);
    void closeDb();
    bool ensureOpen();
    std::string moveAside();
    bool restore(std::string& why);
    std::size_t copyRows(Copy& copy);
    bool migrate(std::string& why);
    bool verifyFile(std::string& why);
    bool makeLastGood();
    bool keepCopyAside(std::string& where);
    void checkpoint();

    // ------------------------------------------------------------------ values

    struct Lookup {
        ReadStatus status = ReadStatus::Absent;
        // Set only with Found. It points into the values map, so it holds until that key is next
        // changed or erased; callers copy the value out before returning.
        const Value* value = nullptr;
    };
    Lookup lookUp(std::string_view key);
    void readSucceeded(std::string_view key);
    void readFailedFor(std::string_view key, std::string_view why);
    bool write(std::string_view key, Value v);
    bool runWrite(sqlite3_stmt* stmt, std::string_view what, const std::string_view* key);
};

// -------------------------------------------------------------------------- opening

void Prefs::Impl::closeDb() {
    // Also runs after an opening that stopped halfway: finalizing a null statement and closing a
    // null connection both do nothing.
    for (sqlite3_stmt** slot : {&select, &upsert, &remove, &removeAll}) {
        sqlite3_finalize(*slot);
        *slot = nullptr;
    }
    // attempt() can get here while one of its local statements is still alive. The v2 close
    // accepts that and completes once the last statement is finalized, where plain sqlite3_close
    // would refuse.
    sqlite3_close_v2(db);
    db = nullptr;
    // These two describe the connection that just ended. readFailed stays on purpose: a key that
    // read as its default while storage was away must be read successfully before it may be
    // written.
    values.clear();
    unsure.clear();
}

// Each call made while the store is closed runs the whole opening again, so storage that comes
// back is picked up by the next read or write without a restart.
bool Prefs::Impl::ensureOpen() {
    if (db) return true;
    open();
    return db != nullptr;
}

// Brings the store to a usable state or leaves db null. A missing file is first replaced from a
// usable copy. After that attempt() judges the file, and a damaged one is either stripped of its
// bad rows, when no copy has anything better, or moved aside and replaced, followed by one second
// attempt. A mere failure, such as a lock that stays busy, leaves the files where they are.
void Prefs::Impl::open() {
    std::error_code ec;
    fs::create_directories(parentOf(file), ec);
    if (ec && !unavailableLogged) Log::error(kTag, "cannot create " + parentOf(file).string() + ": " + ec.message());

    // Passed to each check below, so the copy is opened and verified once per opening, however
    // many decisions depend on it.
    Copy copy;
    bool restored = false;
    if (!fs::exists(file, ec) && fs::exists(lastGood, ec) && copyRows(copy) > 0) {
        // Journals left without their main file would be replayed into the copy.
        std::string aside = moveAside();
        std::string why;
        if (!restore(why)) {
            if (!unavailableLogged) Log::error(kTag, file.string() + " is missing and its last good copy cannot be put back: " + why);
            // Going on would create an empty store beside a copy that has values. Returning keeps
            // db null, so reads report a failure and the next access tries the restore again.
            unavailableLogged = true;
            return;
        }
        Log::error(kTag, file.string() + " was missing; restored from its last good copy " + lastGood.string() +
                             (aside.empty() ? "" : " (stray journals kept as " + aside + "-wal)"));
        restored = true;
    }

    Opened r = attempt(copy);
    // badKeys is filled only when the file is otherwise sound, and then the connection is still
    // open, which the deletes below need. If the copy does have rows, the other branch replaces
    // the whole file instead.
    if (r.outcome == Outcome::Damaged && !r.badKeys.empty() && copyRows(copy) == 0) {
        // Only some values are damaged and nothing better exists: keep the rest.
        std::string kept;
        // Has to come before the deletes, which remove the damaged rows from the store.
        bool copied = keepCopyAside(kept);
        bool dropped = true;
        for (const std::string& key : r.badKeys) {
            std::string_view k = key;
            bindText(remove, 1, k);
            // runWrite stands to the left of && so that it runs for each key, even after an
            // earlier delete failed. With rows a, b and c and a bad sum on b, a and c stay
            // readable and b is recorded in damaged, which makes it read as Damaged instead of
            // Absent.
            dropped = runWrite(remove, "drop damaged", &k) && dropped;
            damaged.insert(key);
        }
        // attempt() returned early for bad rows, before its own checkpoint and before allowing
        // checkpoints on close again, so both are made up for here.
        checkpoint();
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        Log::error(kTag, file.string() + ": " + joinQuoted(r.badKeys) +
                             " failed their checksum and no good copy exists; they read as damaged until written" +
                             (copied ? ", the damaged store is kept as " + kept : ", and no copy of the damaged store could be kept") +
                             (dropped ? "" : "; they could not all be dropped"));
        r = Opened{};
    } else if (r.outcome == Outcome::Damaged) {
        // The connection has to end before its files are renamed. It may still be open if only row
        // sums failed; in the other cases this does nothing.
        closeDb();
        std::string aside = moveAside();
        // The damaged file still occupies the path, at least in part, so no new store may be
        // opened there.
        if (aside.empty()) {
            if (!unavailableLogged) {
                Log::error(kTag, file.string() + " " + r.reason + "; it stays closed, as it cannot be moved aside");
            }
            unavailableLogged = true;
            return;
        }
        std::string what = "damaged " + file.string() + " moved aside to " + aside + " (" + r.reason + ")";
        std::string why;
        // If this file was itself just put back from the copy, a second restore would bring back
        // the same contents, so the store starts empty.
        if (copyRows(copy) == 0 || restored) {
            Log::error(kTag, what + "; starting empty");
        } else if (restore(why)) {
            Log::error(kTag, what + "; restored from its last good copy " + lastGood.string());
        } else {
            Log::error(kTag, what + "; its last good copy cannot be put back (" + why + "), starting empty");
        }
        // The copy in place now is the one just checked (or nothing): no second restore.
        copy.checked = true;
        // Marked as checked but without rows, copyRows() now returns 0. The second attempt
        // therefore accepts an empty or absent file and creates the table, where the first would
        // have called it damaged.
        copy.rows = std::nullopt;
        r = attempt(copy);
        // Closed again because a failure of row sums alone leaves the connection open.
        if (r.outcome == Outcome::Damaged) {
            closeDb();
            Log::error(kTag, file.string() + " " + r.reason + " again after being replaced");
        }
    }

    if (r.outcome != Outcome::Ok || !db) {
        if (!unavailableLogged) {
            Log::error(kTag, "no preferences storage at " + file.string() + " (" + r.reason + "); values will not be kept");
        }
        unavailableLogged = true;
        return;
    }
    if (unavailableLogged) Log::warn(kTag, "preferences storage at " + file.string() + " is available again");
    unavailableLogged = false;
    // Reached only with a store whose remaining rows all passed their sums, so the copy is brought
    // up to date at each successful opening.
    makeLastGood();
}

// Opens and judges the file in rising order of trust needed: raw size, journal mode, page
// structure, schema, statements, then each row's sum. Ok leaves the connection open with values
// filled. Failed and Damaged leave it closed, except when badKeys is set. Anything that looks
// emptied is compared with the copy, since a store that lost its contents can still be a valid
// database.
Prefs::Impl::Opened Prefs::Impl::attempt(Copy& copy) {
    Opened out;
    // The result code decides what happens to the file: SQLITE_NOTADB gives Damaged and gets it
    // moved aside, while SQLITE_BUSY gives Failed and leaves it alone. The message is copied
    // before closeDb(), because it belongs to the connection. Closing is needed even when the open
    // itself failed, as SQLite usually hands out a handle then too.
    auto fail = [&](int code, std::string_view step) {
        std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        out.outcome = isCorruption(code) ? Outcome::Damaged : Outcome::Failed;
        out.reason = std::string(step) + ": " + detail;
        closeDb();
        return out;
    };
    auto damagedBecause = [&](std::string reason) {
        out.outcome = Outcome::Damaged;
        out.reason = std::move(reason);
        closeDb();
        return out;
    };

    // SQLite takes a 0-byte file for a new database and writes a header into it at once; the
    // file must be kept as it was found.
    std::error_code ec;
    if (fs::exists(file, ec) && fs::file_size(file, ec) == 0 && !ec && copyRows(copy) > 0) {
        return damagedBecause("is empty (0 bytes) while its last good copy is not");
    }

    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs());
    if (rc != SQLITE_OK) return fail(rc, "open");
    // Closing would otherwise checkpoint the WAL into the main file: a damaged file must be moved
    // aside exactly as found, journal included. Switched back on once the file checks out.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    {
        Finalize pragma;
        rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &pragma.stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(pragma.stmt);
        if (rc == SQLITE_ROW) {
            auto mode = reinterpret_cast<const char*>(sqlite3_column_text(pragma.stmt, 0));
            // Some file systems cannot share WAL memory; a rollback journal with FULL sync is
            // still durable, only slower, so this is worth a warning and not a failure.
            if (!mode || std::string_view(mode) != "wal") {
                Log::warn(kTag, "WAL unavailable for " + file.string() + ", journal mode " + (mode ? mode : "?"));
            }
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK) return fail(rc, "journal mode");

    // With WAL, FULL syncs the journal at each commit; under a lower setting a commit that was
    // reported as done could be lost in a power cut.
    rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "synchronous mode");

    // A damaged page may sit in a table no read touches yet; finding it now lets us move the file
    // aside before the game writes money into a broken store.
    {
        Finalize check;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check.stmt, nullptr);
        // One row is enough: a sound file gives the single row "ok", and a damaged one gives its
        // first problem. Damage can also surface as an error code, which fail() sorts out below.
        if (rc == SQLITE_OK) rc = sqlite3_step(check.stmt);
        if (rc == SQLITE_ROW) {
            std::string verdict = columnText(check.stmt, 0);
            if (verdict != "ok") return damagedBecause("fails its check: " + verdict);
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK) return fail(rc, "check");

    int version = -1;
    bool hasTable = false, hasSum = false;
    {
        Finalize info;
        rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &info.stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(info.stmt);
        if (rc != SQLITE_ROW) return fail(rc, "schema version");
        version = sqlite3_column_int(info.stmt, 0);
    }
    {
        Finalize info;
        rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &info.stmt, nullptr);
        if (rc == SQLITE_OK) {
            // table_info gives one row per column, with the name in column 1, and no rows when the
            // table does not exist. One loop thus answers both questions.
            while ((rc = sqlite3_step(info.stmt)) == SQLITE_ROW) {
                hasTable = true;
                hasSum = hasSum || columnText(info.stmt, 1) == "sum";
            }
        }
        if (rc != SQLITE_DONE) return fail(rc, "schema");
    }

    // Four cases follow. No table: create it. A table without sums at version 0: the older layout,
    // migrated in place. A table without sums at any other version, or with sums at a version
    // other than 1: contradictory, so treated as damage.
    if (!hasTable) {
        // A main file cut to 0 bytes (or a WAL that held everything, cut) opens as a new database.
        if (copyRows(copy) > 0) return damagedBecause("holds no preferences while its last good copy does");
        // Table and version are committed together. A crash between two separate commits would
        // leave checksums at version 0, which the next opening would take for damage.
        rc = sqlite3_exec(db,
                          "BEGIN IMMEDIATE;"
                          "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL, sum INTEGER NOT NULL)"
                          " WITHOUT ROWID;"
                          "PRAGMA user_version=1;"
                          "COMMIT;",
                          nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            // Execution stops at the first statement that fails, which can leave the transaction
            // open.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail(rc, "schema");
        }
    } else if (!hasSum) {
        if (version != 0) return damagedBecause("has schema version " + std::to_string(version) + " without checksums");
        std::string why;
        // A failed migration is reported as Failed, not Damaged: it was rolled back, so the old
        // rows are intact and the file must not be moved aside.
        if (!migrate(why)) {
            out.outcome = Outcome::Failed;
            out.reason = "adding checksums: " + why;
            closeDb();
            return out;
        }
    } else if (version != kSchemaVersion) {
        return damagedBecause("has checksums but schema version " + std::to_string(version));
    }

    struct Statement {
        const char* sql;
        sqlite3_stmt** slot;
    };
    const Statement statements[] = {
        {"SELECT value, sum FROM prefs WHERE key = ?1", &select},
        {"INSERT OR REPLACE INTO prefs(key, value, sum) VALUES(?1, ?2, ?3)", &upsert},
        {"DELETE FROM prefs WHERE key = ?1", &remove},
        {"DELETE FROM prefs", &removeAll},
    };
    // Prepared only now, because the statements name the sum column, which may have been added
    // just above. If one fails, closeDb() frees those already made.
    for (const Statement& s : statements) {
        rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.slot, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "statements");
    }

    {
        Finalize scan;
        rc = sqlite3_prepare_v2(db, "SELECT key, value, sum FROM prefs", -1, &scan.stmt, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(scan.stmt)) == SQLITE_ROW) {
                std::string key = columnText(scan.stmt, 0);
                Value v = columnValue(scan.stmt, 1);
                // A bad row is noted and skipped instead of ending the scan, so the caller gets
                // the full list of bad keys and values still receives each good row.
                if (!sumMatches(scan.stmt, 2, key, v)) {
                    out.badKeys.push_back(std::move(key));
                    continue;
                }
                values.insert_or_assign(std::move(key), std::move(v));
            }
        }
        if (rc != SQLITE_DONE) return fail(rc, "reading the values");
    }
    if (!out.badKeys.empty()) {
        out.outcome = Outcome::Damaged;
        out.reason = "has values that fail their checksum: " + joinQuoted(out.badKeys);
        return out;  // still open: the caller decides
    }
    if (values.empty() && copyRows(copy) > 0) return damagedBecause("is empty while its last good copy is not");

    // Whatever a crash left in the WAL goes into the main file before anything relies on it.
    checkpoint();
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return out;
}

// Adds a sum to each row of the older layout in one transaction, so the file ends up either fully
// converted or unchanged. The sums vouch for the values as they are found now; earlier damage
// cannot be recognised.
bool Prefs::Impl::migrate(std::string& why) {
    auto failed = [&](std::string_view step) {
        why = std::string(step) + ": " + sqlite3_errmsg(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    // IMMEDIATE takes the write lock at once, so no other connection can change a row between
    // summing it and storing the sum.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return failed("begin");
    // The sums are gathered first so that the scan is finished before the table is altered and
    // updated.
    std::vector<std::pair<std::string, std::int64_t>> sums;
    {
        Finalize scan;
        int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &scan.stmt, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(scan.stmt)) == SQLITE_ROW) {
                std::string key = columnText(scan.stmt, 0);
                std::int64_t sum = checksum(key, columnValue(scan.stmt, 1));
                sums.emplace_back(std::move(key), sum);
            }
        }
        if (rc != SQLITE_DONE) return failed("reading");
    }
    if (sqlite3_exec(db, "ALTER TABLE prefs ADD COLUMN sum INTEGER", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return failed("adding the column");
    }
    {
        Finalize update;
        if (sqlite3_prepare_v2(db, "UPDATE prefs SET sum = ?2 WHERE key = ?1", -1, &update.stmt, nullptr) != SQLITE_OK) {
            return failed("update");
        }
        for (const auto& [key, sum] : sums) {
            bindText(update.stmt, 1, key);
            sqlite3_bind_int64(update.stmt, 2, sum);
            int rc = sqlite3_step(update.stmt);
            // The reset comes before the test of rc: the statement must be reset to run for the
            // next key, and must not be left active when a failure rolls back.
            sqlite3_reset(update.stmt);
            if (rc != SQLITE_DONE) return failed("update");
        }
    }
    // The version changes inside the transaction, so it cannot say 1 while sums are missing.
    if (sqlite3_exec(db, "PRAGMA user_version=1; COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return failed("commit");
    Log::info(kTag, file.string() + ": " + std::to_string(sums.size()) + " values now carry checksums");
    return true;
}

// Returns how many rows a restore would bring back, and 0 if the copy is missing, unusable or
// empty. The first call does the work and the later ones repeat its answer.
std::size_t Prefs::Impl::copyRows(Copy& copy) {
    if (copy.checked) return copy.rows.value_or(0);
    // Set before any early return, so a missing or unusable copy is remembered too and its problem
    // is not logged again.
    copy.checked = true;
    std::error_code ec;
    if (!fs::exists(lastGood, ec)) return 0;

    sqlite3* c = nullptr;
    // immutable: the copy is only read, and no journal beside it may be replayed into it.
    std::string uri = "file:" + lastGood.string() + "?immutable=1";
    int rc = sqlite3_open_v2(uri.c_str(), &c, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, vfs());
    std::string problem;
    std::size_t rows = 0;
    if (rc == SQLITE_OK) {
        Finalize check;
        rc = sqlite3_prepare_v2(c, "PRAGMA quick_check", -1, &check.stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(check.stmt);
        if (rc == SQLITE_ROW && columnText(check.stmt, 0) != "ok") problem = "fails its check";
    }
    // rc carries the state from stage to stage: SQLITE_ROW with no problem noted means that the
    // stage before passed. An error code skips the remaining stages and is turned into a message
    // at the end.
    if (rc == SQLITE_ROW && problem.empty()) {
        Finalize version;
        rc = sqlite3_prepare_v2(c, "PRAGMA user_version", -1, &version.stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(version.stmt);
        if (rc == SQLITE_ROW && sqlite3_column_int(version.stmt, 0) != kSchemaVersion) problem = "has another schema";
    }
    if (rc == SQLITE_ROW && problem.empty()) {
        Finalize scan;
        rc = sqlite3_prepare_v2(c, "SELECT key, value, sum FROM prefs", -1, &scan.stmt, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(scan.stmt)) == SQLITE_ROW) {
                // One bad row rejects the whole copy, unlike in the store itself, since the copy
                // is what everything else is restored from.
                if (!sumMatches(scan.stmt, 2, columnText(scan.stmt, 0), columnValue(scan.stmt, 1))) {
                    problem = "has values that fail their checksum";
                    break;
                }
                ++rows;
            }
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    // The message is taken before the connection it belongs to is closed.
    if (problem.empty() && rc != SQLITE_OK) problem = c ? sqlite3_errmsg(c) : sqlite3_errstr(rc);
    sqlite3_close_v2(c);
    if (!problem.empty()) {
        if (!unavailableLogged) Log::error(kTag, "last good copy " + lastGood.string() + " is not usable: " + problem);
        return 0;
    }
    copy.rows = rows;
    return rows;
}

// Moves committed pages from the WAL into the main file. A failure is only a warning, because the
// commit is already in the journal and a later checkpoint can move it. With a rollback journal the
// call has nothing to do and succeeds.
void Prefs::Impl::checkpoint() {
    // TRUNCATE leaves an empty WAL: no frame that a cut or a flipped bit could take from a
    // confirmed write, and no stale frame that could shadow a newer page after a crash.
    int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK) Log::warn(kTag, "checkpoint of " + file.string() + " failed: " + sqlite3_errmsg(db));
}

// Renames the file and its journals to a free name and returns that name. An empty result means
// either that nothing was there to move or that a rename failed, and the log tells which.
std::string Prefs::Impl::moveAside() {
    const std::string base = file.string() + ".corrupt-" + utcStamp();
    std::string aside = base;
    std::error_code ec;
    // The "-wal" name is tested as well, because an earlier call may have moved stray journals
    // without a main file. Further names in the same second end in -2, -3 and so on.
    for (int n = 2; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++n) aside = base + "-" + std::to_string(n);

    bool moved = false;
    if (fs::exists(file, ec)) {
        fs::rename(file, aside, ec);
        if (ec) {
            Log::error(kTag, "cannot move damaged " + file.string() + " aside: " + ec.message());
            return {};
        }
        moved = true;
    }
    // The journal files belong to the damaged file: left behind, SQLite would replay them into
    // the fresh one. Kept next to it so the pair can still be opened when investigating.
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path companion = file.string() + suffix;
        if (!fs::exists(companion, ec)) continue;
        // The companion keeps its suffix after the new base name, which is how SQLite finds the
        // journal of a database.
        fs::rename(companion, aside + suffix, ec);
        if (ec) {
            Log::error(kTag, "cannot move " + companion.string() + " aside: " + ec.message());
            return {};
        }
        moved = true;
    }
    syncPath(parentOf(file), true);
    return moved ? aside : std::string();
}

// Copies instead of renaming, so the last-good copy stays in place if the restored file turns out
// to be unusable.
bool Prefs::Impl::restore(std::string& why) { return copyDurably(lastGood, file, why); }

// Reads the file itself and not the values map, which would hide damage that happened after the
// store opened. Both passes are needed: quick_check covers the page structure, while a changed
// byte inside a value may be visible only through its sum.
bool Prefs::Impl::verifyFile(std::string& why) {
    Finalize check;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check.stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check.stmt);
    if (rc != SQLITE_ROW) {
        why = sqlite3_errmsg(db);
        return false;
    }
    if (std::string verdict = columnText(check.stmt, 0); verdict != "ok") {
        why = "fails its check: " + verdict;
        return false;
    }
    Finalize scan;
    rc = sqlite3_prepare_v2(db, "SELECT key, value, sum FROM prefs", -1, &scan.stmt, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(scan.stmt)) == SQLITE_ROW) {
            std::string key = columnText(scan.stmt, 0);
            if (!sumMatches(scan.stmt, 2, key, columnValue(scan.stmt, 1))) {
                why = inQuotes(key) + " fails its checksum";
                return false;
            }
        }
    }
    if (rc != SQLITE_DONE) {
        why = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

// Replaces the last-good copy with the present contents. It does not check them, so callers run it
// on a store they have just opened and checked, verified or emptied. On failure copyCurrent stays
// false and a later refresh tries again.
bool Prefs::Impl::makeLastGood() {
    std::error_code ec;
    // An empty map alone does not prove an empty store: after a failed write or delete the file
    // may still hold the keys listed in unsure.
    if (values.empty() && unsure.empty()) {
        // An empty store needs no copy, and an older copy beside it would bring back what was
        // deleted (the account reset) when the store next looks emptied.
        fs::remove(lastGood, ec);
        if (ec) {
            Log::error(kTag, "cannot remove the outdated last good copy " + lastGood.string() + ": " + ec.message());
            return false;
        }
        copyCurrent = true;
        return true;
    }
    fs::path partial = lastGood;
    partial += ".partial";
    // A partial file left by an interrupted run has to go, as VACUUM INTO refuses a target that
    // already has contents.
    fs::remove(partial, ec);
    bool ok = false;
    {
        Finalize vacuum;
        std::string target = partial.string();
        // VACUUM INTO writes a complete database in one file, with what the WAL holds included, so
        // the copy needs no journal beside it.
        if (sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &vacuum.stmt, nullptr) == SQLITE_OK) {
            bindText(vacuum.stmt, 1, target);
            ok = sqlite3_step(vacuum.stmt) == SQLITE_DONE;
        }
    }
    std::string why = ok ? std::string() : std::string(sqlite3_errmsg(db));
    if (ok && !syncPath(partial, false)) {
        ok = false;
        why = "cannot sync " + partial.string() + ": " + errnoText();
    }
    if (ok) {
        // The old copy stays in place until its synced successor takes the name, so a crash at any
        // earlier step still leaves one usable copy.
        fs::rename(partial, lastGood, ec);
        if (ec) {
            ok = false;
            why = ec.message();
        }
    }
    if (!ok) {
        fs::remove(partial, ec);
        Log::warn(kTag, "cannot refresh the last good copy " + lastGood.string() + ": " + why);
        return false;
    }
    syncPath(parentOf(lastGood), true);
    copyCurrent = true;
    return true;
}

bool Prefs::Impl::keepCopyAside(std::string& where) {
    where = file.string() + ".corrupt-" + utcStamp();
    std::error_code ec;
    for (int n = 2; fs::exists(where, ec); ++n) where = file.string() + ".corrupt-" + utcStamp() + "-" + std::to_string(n);
    // Made through the open connection, unlike moveAside(), so the store can stay in use. The bad
    // rows are copied along with their failing sums, and the result counts only once it is synced.
    Finalize vacuum;
    if (sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &vacuum.stmt, nullptr) != SQLITE_OK) return false;
    bindText(vacuum.stmt, 1, where);
    return sqlite3_step(vacuum.stmt) == SQLITE_DONE && syncPath(where, false);
}

// -------------------------------------------------------------------------- values

void Prefs::Impl::readSucceeded(std::string_view key) {
    // Leaving this set does two things: write() accepts the key again, and its next failed read is
    // logged anew.
    if (auto it = readFailed.find(key); it != readFailed.end()) readFailed.erase(it);
}

void Prefs::Impl::readFailedFor(std::string_view key, std::string_view why) {
    // Logged once per key until it reads again, so a caller polling it does not flood the log.
    if (readFailed.insert(std::string(key)).second) {
        Log::error(kTag, "read " + inQuotes(key) + " failed: " + std::string(why) + "; it reads as the default");
    }
}

// Answers from memory where it can. With the store open, a key in neither damaged nor values is
// Absent without a query, because values holds each checked row; only a key in unsure is looked up
// in the file. Each outcome also updates readFailed, so reading a key influences whether it can be
// written.
Prefs::Impl::Lookup Prefs::Impl::lookUp(std::string_view key) {
    if (!ensureOpen()) {
        readFailedFor(key, "no preferences storage");
        return {ReadStatus::Failed, nullptr};
    }
    if (damaged.find(key) != damaged.end()) {
        readFailedFor(key, "its value was damaged");
        return {ReadStatus::Damaged, nullptr};
    }
    if (auto it = values.find(key); it != values.end()) {
        readSucceeded(key);
        return {ReadStatus::Found, &it->second};
    }
    auto doubt = unsure.find(key);
    if (doubt == unsure.end()) {
        readSucceeded(key);
        return {ReadStatus::Absent, nullptr};
    }

    ResetOnExit reset(select);
    bindText(select, 1, key);
    int rc = sqlite3_step(select);
    // The file has answered that there is no such row, so the doubt is settled and later reads
    // need no query.
    if (rc == SQLITE_DONE) {
        unsure.erase(doubt);
        readSucceeded(key);
        return {ReadStatus::Absent, nullptr};
    }
    if (rc != SQLITE_ROW) {
        readFailedFor(key, sqlite3_errmsg(db));
        return {ReadStatus::Failed, nullptr};
    }
    Value v = columnValue(select, 0);
    // Neither this failure nor the one above removes the key from unsure, so the next read asks
    // the file again.
    if (!sumMatches(select, 1, key, v)) {
        readFailedFor(key, "the stored value fails its checksum");
        return {ReadStatus::Damaged, nullptr};
    }
    unsure.erase(doubt);
    readSucceeded(key);
    auto placed = values.insert_or_assign(std::string(key), std::move(v)).first;
    return {ReadStatus::Found, &placed->second};
}

// Runs a statement whose parameters the caller has bound; key is null for a statement that
// concerns no single key. The error text is read before the reset, while it still belongs to the
// failed step, and the reset makes the statement ready for its next use.
bool Prefs::Impl::runWrite(sqlite3_stmt* stmt, std::string_view what, const std::string_view* key) {
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) {
        std::string subject(what);
        if (key) subject.append(" ").append(inQuotes(*key));
        Log::error(kTag, subject + " failed: " + sqlite3_errmsg(db));
    }
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
}

bool Prefs::Impl::write(std::string_view key, Value v) {
    if (!ensureOpen()) return false;
    // A key enters readFailed when a read of it fails, and leaves by a successful read,
    // deleteKey() or deleteAll(). Example: a balance of 500 cannot be read, the caller sees its
    // default 0, adds 10 and stores 10; refusing that write keeps the 500.
    if (readFailed.find(key) != readFailed.end()) {
        Log::error(kTag, "not writing " + inQuotes(key) +
                             ": its stored value could not be read, so the new value may rest on a default");
        return false;
    }
    bindText(upsert, 1, key);
    switch (v.type) {
    case SQLITE_INTEGER: sqlite3_bind_int64(upsert, 2, v.i); break;
    case SQLITE_FLOAT: sqlite3_bind_double(upsert, 2, v.f); break;
    // The bytes are not copied, so v must stay untouched until runWrite() returns; it is moved
    // into the map only at the very end.
    default: bindText(upsert, 2, v.s); break;
    }
    sqlite3_bind_int64(upsert, 3, checksum(key, v));
    // Cleared before the attempt and not after it, since even a write reported as failed may have
    // changed the file.
    copyCurrent = false;
    if (!runWrite(upsert, "write", &key)) {
        // A failed commit may still have reached the disk: ask the file next time.
        if (auto it = values.find(key); it != values.end()) values.erase(it);
        unsure.insert(std::string(key));
        return false;
    }
    checkpoint();
    // The new row replaces whatever was damaged or in doubt, so the key becomes an ordinary one.
    // Memory follows only after the commit, so the map does not show a value the table refused.
    if (auto it = damaged.find(key); it != damaged.end()) damaged.erase(it);
    if (auto it = unsure.find(key); it != unsure.end()) unsure.erase(it);
    values.insert_or_assign(std::string(key), std::move(v));
    return true;
}

// -------------------------------------------------------------------------- Prefs

Prefs::Prefs(std::filesystem::path file) : Prefs(std::move(file), Options{}) {}

Prefs::Prefs(std::filesystem::path file, Options options)
    : impl_(std::make_unique<Impl>(std::move(file), std::move(options))) {
    // A store that cannot be opened does not stop construction: isOpen() then returns false, and
    // later reads and writes try again.
    impl_->open();
}

Prefs::~Prefs() {
    // A clean close is a good moment to move the copy forward: the next damage then costs only
    // what was written after this run.
    if (impl_->db) (void)refreshLastGood();
    impl_->closeDb();
}

bool Prefs::isOpen() const { return impl_->db != nullptr; }
const std::filesystem::path& Prefs::file() const { return impl_->file; }
std::filesystem::path Prefs::lastGoodFile() const { return impl_->lastGood; }

// The table's value column has no declared type, so SQLite keeps the kind as bound: the integer 5
// and the text "5" stay distinct. Storing under an existing key replaces the row and may change
// its kind.
bool Prefs::setInt(std::string_view key, std::int64_t value) {
    Value v;
    v.type = SQLITE_INTEGER;
    v.i = value;
    return impl_->write(key, std::move(v));
}

bool Prefs::setFloat(std::string_view key, double value) {
    // SQLite turns NaN into NULL, which would read back as a different type.
    if (std::isnan(value)) {
        Log::warn(kTag, "refusing to store NaN under " + inQuotes(key));
        return false;
    }
    Value v;
    v.type = SQLITE_FLOAT;
    v.f = value;
    return impl_->write(key, std::move(v));
}

bool Prefs::setString(std::string_view key, std::string_view value) {
    Value v;
    v.type = SQLITE_TEXT;
    v.s.assign(value.data() ? value.data() : "", value.size());
    return impl_->write(key, std::move(v));
}

namespace {

// Turns a lookup into a typed result, with field naming the member of Value to copy. Kinds are not
// converted: a 5 stored by setInt() and read by readFloat() gives OtherType and not 5.0. v may be
// null unless the status is Found, so the status is tested first.
template <class T>
Prefs::Read<T> typed(std::string_view key, Prefs::ReadStatus status, const Value* v, int wanted, std::string_view wantedName,
                     T Value::*field) {
    Prefs::Read<T> out;
    out.status = status;
    if (status != Prefs::ReadStatus::Found) return out;
    if (v->type != wanted) {
        Log::warn(kTag, inQuotes(key) + " holds a " + std::string(typeName(v->type)) + ", read as " +
                            std::string(wantedName) + "; using the default");
        out.status = Prefs::ReadStatus::OtherType;
        return out;
    }
    out.value = v->*field;
    return out;
}

}  // namespace

// Const for the caller only: the lookup may open the store, query it and update the sets behind
// impl_.
Prefs::Read<std::int64_t> Prefs::readInt(std::string_view key) const {
    auto [status, v] = impl_->lookUp(key);
    return typed<std::int64_t>(key, status, v, SQLITE_INTEGER, "int", &Value::i);
}

Prefs::Read<double> Prefs::readFloat(std::string_view key) const {
    auto [status, v] = impl_->lookUp(key);
    return typed<double>(key, status, v, SQLITE_FLOAT, "float", &Value::f);
}

Prefs::Read<std::string> Prefs::readString(std::string_view key) const {
    auto [status, v] = impl_->lookUp(key);
    return typed<std::string>(key, status, v, SQLITE_TEXT, "string", &Value::s);
}

// The fallback stands in for an absent, damaged, unreadable or differently typed value alike;
// readInt() tells them apart. After an unreadable one, write() refuses the key until a read
// succeeds or it is deleted.
std::int64_t Prefs::getInt(std::string_view key, std::int64_t fallback) const {
    auto r = readInt(key);
    return r.found() ? r.value : fallback;
}

double Prefs::getFloat(std::string_view key, double fallback) const {
    auto r = readFloat(key);
    return r.found() ? r.value : fallback;
}

std::string Prefs::getString(std::string_view key, std::string_view fallback) const {
    auto r = readString(key);
    return r.found() ? std::move(r.value) : std::string(fallback);
}

// False also covers a key that is damaged or cannot be read, so it does not prove that nothing is
// stored. The kind of the value plays no part.
bool Prefs::hasKey(std::string_view key) const { return impl_->lookUp(key).status == ReadStatus::Found; }

// Accepted even for a key whose read failed, unlike a write, because removing a value does not
// depend on what it was. Deleting a key that does not exist succeeds.
bool Prefs::deleteKey(std::string_view key) {
    Impl& m = *impl_;
    if (!m.ensureOpen()) return false;
    m.copyCurrent = false;
    bindText(m.remove, 1, key);
    if (!m.runWrite(m.remove, "delete", &key)) {
        if (auto it = m.values.find(key); it != m.values.end()) m.values.erase(it);
        // The row may or may not be gone, so the key moves from the map to unsure and the next
        // read asks the file.
        m.unsure.insert(std::string(key));
        return false;
    }
    m.checkpoint();
    // A confirmed delete settles all doubts: the key now reads as Absent and can be written again.
    for (KeySet* set : {&m.unsure, &m.readFailed, &m.damaged}) {
        if (auto it = set->find(key); it != set->end()) set->erase(it);
    }
    if (auto it = m.values.find(key); it != m.values.end()) m.values.erase(it);
    return true;
}

bool Prefs::deleteAll() {
    Impl& m = *impl_;
    if (!m.ensureOpen()) return false;
    m.copyCurrent = false;
    if (!m.runWrite(m.removeAll, "delete all", nullptr)) {
        // The keys must be noted before the map is cleared; a key in neither place would read as
        // Absent although its row may still exist.
        for (const auto& entry : m.values) m.unsure.insert(entry.first);
        m.values.clear();
        return false;
    }
    m.checkpoint();
    m.values.clear();
    m.unsure.clear();
    m.readFailed.clear();
    m.damaged.clear();
    // At once: an empty store beside a full copy would be restored at the next start.
    (void)m.makeLastGood();
    return true;
}

// Moves the last-good copy forward if something was written since it was made. It does not try to
// open a closed store.
bool Prefs::refreshLastGood() {
    Impl& m = *impl_;
    if (!m.db) return false;
    if (m.copyCurrent) return true;
    std::string why;
    // Checked first so that a file damaged while in use cannot replace a copy that is still good.
    if (!m.verifyFile(why)) {
        Log::error(kTag, "not refreshing the last good copy: " + m.file.string() + " " + why);
        return false;
    }
    return m.makeLastGood();
}

}  // namespace engine
