/*
 * Wraps SQLite's default VFS in a second, named one whose file methods look at two process-wide
 * flags before passing a call on. Opening a file places the default VFS's handle in the same
 * allocation as ours; from then on SQLite calls the wrappers, which find that handle and forward
 * to it. While a flag is set, the matching wrappers return an SQLite error code and leave the real
 * file alone. The name has to come from the registering function, because the default VFS that
 * opening relies on is looked up there.
 */
#include "tests/engine/store/FaultyVfs.h"

#include <sqlite3.h>

#include <mutex>

namespace testsupport {

std::atomic<bool> FaultyVfs::failReads{false};
std::atomic<bool> FaultyVfs::failWrites{false};

// Both flags are overwritten, not added to: Faults(false, true) also turns failing reads off.
FaultyVfs::Faults::Faults(bool reads, bool writes) {
    failReads = reads;
    failWrites = writes;
}

// Clears both flags instead of restoring earlier values, so the end of an inner Faults also ends
// an outer one's faults.
FaultyVfs::Faults::~Faults() {
    failReads = false;
    failWrites = false;
}

namespace {

// Our handle, with the default VFS's handle placed right behind it.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
};

// The cast holds because base is the first member of File, so both share one address.
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
const sqlite3_io_methods* io(sqlite3_file* f) { return real(f)->pMethods; }

// A real handle without methods has nothing to close, and calling through it would dereference
// null.
int xClose(sqlite3_file* f) { return io(f) ? io(f)->xClose(real(f)) : SQLITE_OK; }

int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    if (FaultyVfs::failReads) return SQLITE_IOERR_READ;
    return io(f)->xRead(real(f), buffer, amount, offset);
}

int xWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    if (FaultyVfs::failWrites) return SQLITE_IOERR_WRITE;
    return io(f)->xWrite(real(f), buffer, amount, offset);
}

int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (FaultyVfs::failWrites) return SQLITE_IOERR_TRUNCATE;
    return io(f)->xTruncate(real(f), size);
}

int xSync(sqlite3_file* f, int flags) {
    if (FaultyVfs::failWrites) return SQLITE_IOERR_FSYNC;
    return io(f)->xSync(real(f), flags);
}

int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return io(f)->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int level) { return io(f)->xLock(real(f), level); }
int xUnlock(sqlite3_file* f, int level) { return io(f)->xUnlock(real(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return io(f)->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return io(f)->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return io(f)->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return io(f)->xDeviceCharacteristics(real(f)); }

int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return io(f)->xShmMap(real(f), region, size, extend, out);
}

int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    // Releasing a lock or taking an exclusive one is still forwarded, so a connection can let go
    // of what it holds while reads fail.
    bool takingShared = (flags & SQLITE_SHM_LOCK) && (flags & SQLITE_SHM_SHARED);
    if (FaultyVfs::failReads && takingShared) return SQLITE_IOERR_SHMLOCK;
    return io(f)->xShmLock(real(f), offset, n, flags);
}

void xShmBarrier(sqlite3_file* f) { io(f)->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return io(f)->xShmUnmap(real(f), deleteFlag); }

// No memory map while reads fail, so every page comes through xRead.
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    if (FaultyVfs::failReads) {
        *out = nullptr;
        // Success with a null pointer means "no mapping here"; SQLite then falls back to xRead,
        // which reports the error.
        return SQLITE_OK;
    }
    return io(f)->xFetch(real(f), offset, amount, out);
}

int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) { return io(f)->xUnfetch(real(f), offset, p); }

const sqlite3_io_methods kMethods = {
    3,         xClose,      xRead,       xWrite,      xTruncate, xSync,       xFileSize,          xLock,
    xUnlock,   xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock,
    xShmBarrier, xShmUnmap, xFetch,     xUnfetch,
};

sqlite3_vfs* defaultVfs = nullptr;
sqlite3_vfs faulty;

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    int rc = defaultVfs->xOpen(defaultVfs, name, file->real, flags, outFlags);
    // Null methods tell SQLite that no file is open, so it will not call xClose on this handle.
    file->base.pMethods = rc == SQLITE_OK ? &kMethods : nullptr;
    return rc;
}

}  // namespace

const char* FaultyVfs::name() {
    static std::once_flag once;
    std::call_once(once, [] {
        defaultVfs = sqlite3_vfs_find(nullptr);
        // The default VFS's other methods keep working on the copy: they read only its app data.
        faulty = *defaultVfs;
        faulty.zName = "shoplink-faulty";
        // SQLite allocates this many bytes per handle, so it must cover both parts: a File of 16
        // bytes before a default handle of 120 needs 136.
        faulty.szOsFile = static_cast<int>(sizeof(File)) + defaultVfs->szOsFile;
        faulty.pNext = nullptr;
        faulty.xOpen = xOpen;
        sqlite3_vfs_register(&faulty, 0);
    });
    return faulty.zName;
}

}  // namespace testsupport
