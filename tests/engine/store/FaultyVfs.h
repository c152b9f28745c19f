#pragma once
// A SQLite VFS that passes everything to the default one but fails on demand, so tests can show
// what the store does when the disk does. Open a store through it with
// Prefs::Options{FaultyVfs::name()}; switch faults with a FaultyVfs::Faults in scope.

#include <atomic>

namespace testsupport {

class FaultyVfs {
public:
    // Registers the VFS once (not as the default) and returns its name.
    static const char* name();

    // Reads fail: xRead of any file, and taking a reader's lock on the WAL index, which every
    // read transaction does even when its pages are cached.
    static std::atomic<bool> failReads;
    // Writes fail: xWrite, xTruncate and xSync.
    static std::atomic<bool> failWrites;

    // Faults on for the lifetime of the object.
    class Faults {
    public:
        Faults(bool reads, bool writes);
        ~Faults();
        Faults(const Faults&) = delete;
        Faults& operator=(const Faults&) = delete;
    };
};

}  // namespace testsupport
