#pragma once
// One process per data directory. Two games on one store would make every write of the first
// wait for the second's busy time-out, and each would keep a copy of values the other changes.
// The lock is an flock on "<dir>/.lock", so the kernel drops it when the holder ends, however it
// ends: a killed game leaves nothing stale behind.

#include <filesystem>
#include <string>

namespace engine {

class DirectoryLock {
public:
    enum class Result {
        Locked,
        HeldElsewhere,  // another process (or another lock in this one) holds it
        Failed,         // the directory or its lock file cannot be used; see error()
    };

    DirectoryLock() = default;
    ~DirectoryLock();
    DirectoryLock(DirectoryLock&& other) noexcept;
    DirectoryLock& operator=(DirectoryLock&& other) noexcept;
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // Creates the directory if needed and tries once, without waiting.
    Result lock(const std::filesystem::path& dir);
    void unlock();

    bool locked() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    static std::filesystem::path lockFile(const std::filesystem::path& dir) { return dir / ".lock"; }

private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace engine
