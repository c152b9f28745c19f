/*
 * Wraps the platform's default SQLite file layer: writes to a log file collect in memory, while
 * writes to other files go straight through. Calls that could observe the log's content, size or
 * durability run flushPending first, so the delay stays hidden from SQLite. The shared index is
 * reached through the database file but the pending frames belong to the log, so vfsOpen links the
 * two wrappers as partners and walClose unlinks them. An error met where none can be returned
 * waits in the log's failed field for the next write or flush. walBufferVfsName registers the
 * layer once and returns the name to open with.
 */
#include "server/store/SqliteWalBuffer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace server::store {

namespace walbuffer {
namespace {

// Bounds the memory a large transaction can take. The size is tested after an append, so the
// buffer may exceed this by part of one write.
constexpr std::size_t kWalBufferMax = 8u << 20;  // written out at once beyond this
// The system's file layer takes at most 128 KiB in one write.
constexpr std::size_t kWriteMax = 120u << 10;

// Looked up once, first during registration and before this layer is in SQLite's list, so it
// cannot find itself and forward in a circle.
sqlite3_vfs* realVfs() {
    static sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    return real;
}

// Lives in raw memory that SQLite allocates, with the real layer's file object directly behind it.
// No constructor or destructor runs: vfsOpen sets the fields one by one and walClose deletes
// pending.
struct WalBufferedFile {
    sqlite3_file base;  // first: SQLite sees this struct as its file
    sqlite3_file* real;
    bool wal;
    int failed;  // a write that failed where no error could be returned, reported next
    // File offset of the first pending byte; pending covers start up to start + size without gaps.
    // It may change only while pending is empty.
    sqlite3_int64 start;
    std::vector<char>* pending;  // appends not yet handed to the system
    // The log of a database file and the database file of a log: the index readers look at is
    // kept through the database file, so its changes wait for the log's pending bytes.
    WalBufferedFile* partner;
};

WalBufferedFile& self(sqlite3_file* f) { return *reinterpret_cast<WalBufferedFile*>(f); }
sqlite3_file* real(sqlite3_file* f) { return self(f).real; }

// Hands what is pending to the system; SQLITE_OK, or the error of the write.
int flushPending(WalBufferedFile& f) {
    // A parked error is handed out once and cleared. Nothing is pending at this point: the failed
    // flush emptied the buffer, and walWrite reports the error before it appends again.
    if (f.failed != SQLITE_OK) return std::exchange(f.failed, SQLITE_OK);
    // pending is null for files that are not logs, so the wrappers can call this without asking
    // what kind of file they hold.
    if (!f.pending || f.pending->empty()) return SQLITE_OK;
    int rc = SQLITE_OK;
    // 300 KiB pending go out as 120, 120 and 60 KiB, at start, start + 120 KiB and start + 240
    // KiB. The first error ends the loop.
    for (std::size_t at = 0; at < f.pending->size() && rc == SQLITE_OK; at += kWriteMax) {
        const std::size_t n = std::min(kWriteMax, f.pending->size() - at);
        rc = f.real->pMethods->xWrite(f.real, f.pending->data() + at, static_cast<int>(n),
                                      f.start + static_cast<sqlite3_int64>(at));
    }
    // Emptied after a failure too: the caller gets the error and these bytes are not tried again.
    // clear() keeps the capacity for the next commit.
    f.pending->clear();
    return rc;
}

int walClose(sqlite3_file* file) {
    WalBufferedFile& f = self(file);
    int flushed = flushPending(f);
    // Whichever of the pair closes first cuts the link on both sides, or the other would follow a
    // pointer into released memory.
    if (f.partner) f.partner->partner = nullptr;
    f.partner = nullptr;
    int rc = f.real->pMethods ? f.real->pMethods->xClose(f.real) : SQLITE_OK;
    delete f.pending;
    f.pending = nullptr;
    // The real file is closed even when the flush failed; the flush error wins, because it means
    // log bytes were lost.
    return flushed != SQLITE_OK ? flushed : rc;
}

// The bytes asked for may still be pending, so they must reach the file before it is read.
int walRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    if (int rc = flushPending(self(file)); rc != SQLITE_OK) return rc;
    return real(file)->pMethods->xRead(real(file), out, amount, offset);
}

int walWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    WalBufferedFile& f = self(file);
    if (!f.wal) return f.real->pMethods->xWrite(f.real, data, amount, offset);
    if (f.failed != SQLITE_OK) return std::exchange(f.failed, SQLITE_OK);
    std::vector<char>& p = *f.pending;
    const sqlite3_int64 end = f.start + static_cast<sqlite3_int64>(p.size());
    // Inside or right after what is pending (a frame written again in the same transaction
    // lands in place); anywhere else the pending bytes go first.
    if (p.empty() || offset < f.start || offset > end) {
        // Must come before start moves, or the old bytes would be written at the new offset.
        if (int rc = flushPending(f); rc != SQLITE_OK) return rc;
        f.start = offset;
    }
    // With start 1000 and 200 bytes pending, a write of 100 at 1200 gives at = 200 and grows the
    // buffer to 300; a write of 24 at 1000 gives at = 0 and replaces bytes in place.
    const auto at = static_cast<std::size_t>(offset - f.start);
    if (at + static_cast<std::size_t>(amount) > p.size()) p.resize(at + static_cast<std::size_t>(amount));
    std::memcpy(p.data() + at, data, static_cast<std::size_t>(amount));
    return p.size() >= kWalBufferMax ? flushPending(f) : SQLITE_OK;
}

// Pending bytes written after the cut could make the file longer again, so they go first.
int walTruncate(sqlite3_file* file, sqlite3_int64 size) {
    if (int rc = flushPending(self(file)); rc != SQLITE_OK) return rc;
    return real(file)->pMethods->xTruncate(real(file), size);
}

// The sync covers just what the system already has; without the flush a commit would return with
// its frames still in memory.
int walSync(sqlite3_file* file, int flags) {
    if (int rc = flushPending(self(file)); rc != SQLITE_OK) return rc;
    return real(file)->pMethods->xSync(real(file), flags);
}

int walFileSize(sqlite3_file* file, sqlite3_int64* size) {
    if (int rc = flushPending(self(file)); rc != SQLITE_OK) return rc;
    return real(file)->pMethods->xFileSize(real(file), size);
}

int walLock(sqlite3_file* file, int level) {
    if (int rc = flushPending(self(file)); rc != SQLITE_OK) return rc;
    return real(file)->pMethods->xLock(real(file), level);
}

int walUnlock(sqlite3_file* file, int level) {
    if (int rc = flushPending(self(file)); rc != SQLITE_OK) return rc;
    return real(file)->pMethods->xUnlock(real(file), level);
}

// Needs no flush: the answer depends on locks, not on the file's bytes.
int walCheckReservedLock(sqlite3_file* file, int* out) {
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}

int walFileControl(sqlite3_file* file, int op, void* arg) {
    if (int rc = flushPending(self(file)); rc != SQLITE_OK) return rc;
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}

int walSectorSize(sqlite3_file* file) { return real(file)->pMethods->xSectorSize(real(file)); }

int walDeviceCharacteristics(sqlite3_file* file) {
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}

int walShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    sqlite3_file* r = real(file);
    // kMethods announces version 3 for every file, so SQLite does not check what the real file
    // supports. Below version 2 its table has no shared-memory entries to call.
    if (r->pMethods->iVersion < 2) return SQLITE_IOERR;
    return r->pMethods->xShmMap(r, region, size, extend, out);
}

int walShmLock(sqlite3_file* file, int offset, int n, int flags) {
    // SQLite makes the shared-memory calls on the database file, whose own pending is null; the
    // log's bytes are reached through partner.
    if (WalBufferedFile* log = self(file).partner; log && log->wal)
        if (int rc = flushPending(*log); rc != SQLITE_OK) return rc;
    sqlite3_file* r = real(file);
    if (r->pMethods->iVersion < 2) return SQLITE_IOERR;
    return r->pMethods->xShmLock(r, offset, n, flags);
}

void walShmBarrier(sqlite3_file* file) {
    // The shared index is about to change: the frames it will point at are written first.
    WalBufferedFile& f = self(file);
    // The barrier returns nothing, so an error is parked on the log. One already parked there is
    // left as it is.
    if (WalBufferedFile* log = f.partner; log && log->wal && log->failed == SQLITE_OK) log->failed = flushPending(*log);
    if (f.real->pMethods->iVersion >= 2) f.real->pMethods->xShmBarrier(f.real);
}

int walShmUnmap(sqlite3_file* file, int deleteFlag) {
    sqlite3_file* r = real(file);
    // walShmMap refused such a file, so there is nothing to unmap.
    if (r->pMethods->iVersion < 2) return SQLITE_OK;
    return r->pMethods->xShmUnmap(r, deleteFlag);
}

int walFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    if (int rc = flushPending(self(file)); rc != SQLITE_OK) return rc;
    sqlite3_file* r = real(file);
    // A null page with SQLITE_OK is no error: SQLite then reads the page through xRead.
    if (r->pMethods->iVersion < 3) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return r->pMethods->xFetch(r, offset, amount, out);
}

int walUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    sqlite3_file* r = real(file);
    if (r->pMethods->iVersion < 3) return SQLITE_OK;
    return r->pMethods->xUnfetch(r, offset, page);
}

// Entries are matched by position with sqlite3_io_methods. The table's address also marks a file
// as one of this layer's, which vfsOpen tests before it casts.
const sqlite3_io_methods kMethods = {
    3,           walClose,    walRead,       walWrite,      walTruncate,     walSync,
    walFileSize, walLock,     walUnlock,     walCheckReservedLock, walFileControl, walSectorSize,
    walDeviceCharacteristics, walShmMap,     walShmLock,    walShmBarrier,   walShmUnmap,
    walFetch,    walUnfetch,
};

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    WalBufferedFile& f = self(file);
    // SQLite calls xClose on a file whose pMethods is set, so it stays null until there is
    // something to close.
    f.base.pMethods = nullptr;
    f.real = reinterpret_cast<sqlite3_file*>(&f + 1);
    f.wal = (flags & SQLITE_OPEN_WAL) != 0;
    f.failed = SQLITE_OK;
    f.start = 0;
    f.pending = nullptr;
    f.partner = nullptr;
    int rc = realVfs()->xOpen(realVfs(), name, f.real, flags, outFlags);
    if (!f.real->pMethods) return rc;  // nothing to close
    if (f.wal) {
        // An exception must not pass through SQLite's C code. On failure the real file is closed
        // here, as SQLite sees no methods and will not do it.
        try {
            f.pending = new std::vector<char>();  // grows with the first commit: readers never write
        } catch (...) {
            f.real->pMethods->xClose(f.real);
            return SQLITE_NOMEM;
        }
        // The database file is open before its log. Its method table is compared first, because
        // self() on a file of another layer would read foreign memory.
        if (sqlite3_file* db = sqlite3_database_file_object(name); db && db->pMethods == &kMethods) {
            f.partner = &self(db);
            self(db).partner = &f;
        }
    }
    // Set even when rc is an error but the real file has methods: SQLite then calls walClose,
    // which closes the real file.
    f.base.pMethods = &kMethods;
    return rc;
}

// This and the following calls pass the real layer's own pointer, since its functions may read
// their settings from it.
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) { return realVfs()->xDelete(realVfs(), name, syncDir); }
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return realVfs()->xAccess(realVfs(), name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return realVfs()->xFullPathname(realVfs(), name, size, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return realVfs()->xDlOpen(realVfs(), name); }
void vfsDlError(sqlite3_vfs*, int size, char* out) { realVfs()->xDlError(realVfs(), size, out); }
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return realVfs()->xDlSym(realVfs(), handle, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* handle) { realVfs()->xDlClose(realVfs(), handle); }
int vfsRandomness(sqlite3_vfs*, int size, char* out) { return realVfs()->xRandomness(realVfs(), size, out); }
int vfsSleep(sqlite3_vfs*, int micros) { return realVfs()->xSleep(realVfs(), micros); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return realVfs()->xCurrentTime(realVfs(), out); }
int vfsGetLastError(sqlite3_vfs*, int size, char* out) {
    return realVfs()->xGetLastError ? realVfs()->xGetLastError(realVfs(), size, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    if (realVfs()->iVersion >= 2 && realVfs()->xCurrentTimeInt64)
        return realVfs()->xCurrentTimeInt64(realVfs(), out);
    // Older layers give days as a floating-point number; 2.5 days become 216000000 milliseconds.
    double days = 0;
    int rc = realVfs()->xCurrentTime(realVfs(), &days);
    *out = static_cast<sqlite3_int64>(days * 86400000.0);
    return rc;
}

}  // namespace
}  // namespace walbuffer

const char* walBufferVfsName() {
    using namespace walbuffer;
    static constexpr const char* kName = "shoplink-walbuffer";
    // Connections may be opened from several threads at once; later callers wait until the
    // registration is done.
    static std::once_flag registered;
    std::call_once(registered, [] {
        // SQLite keeps the pointer after registration, so the struct must be static.
        static sqlite3_vfs vfs{};
        sqlite3_vfs* r = realVfs();
        vfs.iVersion = 2;
        // SQLite allocates this much for each file: the wrapper, then the real layer's object that
        // vfsOpen places at &f + 1.
        vfs.szOsFile = static_cast<int>(sizeof(WalBufferedFile)) + r->szOsFile;
        vfs.mxPathname = r->mxPathname;
        vfs.zName = kName;
        vfs.xOpen = vfsOpen;
        vfs.xDelete = vfsDelete;
        vfs.xAccess = vfsAccess;
        vfs.xFullPathname = vfsFullPathname;
        vfs.xDlOpen = vfsDlOpen;
        vfs.xDlError = vfsDlError;
        vfs.xDlSym = vfsDlSym;
        vfs.xDlClose = vfsDlClose;
        vfs.xRandomness = vfsRandomness;
        vfs.xSleep = vfsSleep;
        vfs.xCurrentTime = vfsCurrentTime;
        vfs.xGetLastError = vfsGetLastError;
        vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        sqlite3_vfs_register(&vfs, /*makeDflt=*/0);
    });
    return kName;
}

}  // namespace server::store
