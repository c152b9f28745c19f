/*
 * Claims a data directory by holding an exclusive flock on a file inside it. lock() keeps the open
 * descriptor in fd_, and that descriptor is the claim: unlock() and the destructor close it, and a
 * move hands it on.
 */
#include "engine/store/DirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace engine {
namespace {
std::string errnoText(int code) { return std::error_code(code, std::generic_category()).message(); }
}  // namespace

DirectoryLock::~DirectoryLock() { unlock(); }

// The moved-from object is left with -1, so its destructor does not close the descriptor now held
// here.
DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(std::move(other.error_)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
    if (this != &other) {
        unlock();
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::move(other.error_);
    }
    return *this;
}

DirectoryLock::Result DirectoryLock::lock(const std::filesystem::path& dir) {
    // Letting go first means that a failed call leaves this object holding nothing, whatever it
    // held before.
    unlock();
    error_.clear();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error_ = "cannot create " + dir.string() + ": " + ec.message();
        return Result::Failed;
    }
    const std::filesystem::path file = lockFile(dir);
    // Close-on-exec: a program the game starts must not keep the directory locked after it quits.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = "cannot open " + file.string() + ": " + errnoText(errno);
        return Result::Failed;
    }
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // close() may change errno, so the code is saved first.
        int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK) return Result::HeldElsewhere;
        error_ = "cannot lock " + file.string() + ": " + errnoText(code);
        return Result::Failed;
    }
    // The holder's process id, for a person looking; the lock itself is the flock.
    std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied before writing, so a shorter number leaves no digits of an older one behind.
    if (::ftruncate(fd, 0) == 0) {
        ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
        (void)written;
    }
    fd_ = fd;
    return Result::Locked;
}

void DirectoryLock::unlock() {
    if (fd_ < 0) return;
    ::close(fd_);  // releases the flock
    fd_ = -1;
}

}  // namespace engine
