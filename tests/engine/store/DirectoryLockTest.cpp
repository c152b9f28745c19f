/*
 * Tests a lock that gives a directory to one holder at a time, on the real file system and once
 * against a second process. lock() answers Locked, HeldElsewhere or Failed, with the reason in
 * error().
 */
#include "engine/store/DirectoryLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Result = DirectoryLock::Result;

class DirectoryLockTest : public ::testing::Test {
protected:
    testsupport::TempDir tmp_;
    // Must stay below tmp_, since members are initialised in declaration order.
    const fs::path dir_ = tmp_.path() / "data" / "shoplink";
};

TEST_F(DirectoryLockTest, OneHolderAtATime) {
    DirectoryLock first;
    ASSERT_EQ(first.lock(dir_), Result::Locked) << first.error();
    EXPECT_TRUE(fs::is_directory(dir_)) << "the directory is made when missing";

    DirectoryLock second;
    // Both objects live in one process, so the lock must exclude per object, not just per process.
    EXPECT_EQ(second.lock(dir_), Result::HeldElsewhere);
    EXPECT_FALSE(second.locked());

    DirectoryLock moved = std::move(first);
    EXPECT_EQ(second.lock(dir_), Result::HeldElsewhere) << "a moved lock is still held";
    moved.unlock();
    EXPECT_EQ(second.lock(dir_), Result::Locked) << second.error();
}

// The usual end of a phone game is a kill: the next start must not find the directory taken.
TEST_F(DirectoryLockTest, AKilledHolderLeavesNoStaleLock) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        DirectoryLock lock;
        char state = lock.lock(dir_) == Result::Locked ? 'y' : 'n';
        if (::write(fds[1], &state, 1) != 1) _exit(1);
        for (;;) pause();
    }
    // With this copy open, read() would block for ever if the child died before writing.
    close(fds[1]);
    char state = 0;
    ssize_t n = 0;
    do {
        n = read(fds[0], &state, 1);
    } while (n < 0 && errno == EINTR);
    close(fds[0]);

    DirectoryLock mine;
    // Tried only after the read, when the child has already made its attempt.
    Result whileAlive = mine.lock(dir_);
    kill(child, SIGKILL);
    int status = 0;
    // kill() merely sends the signal; the lock is sure to be gone only once the child has ended.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(state, 'y') << "the child could not lock";
    EXPECT_EQ(whileAlive, Result::HeldElsewhere);
    EXPECT_EQ(mine.lock(dir_), Result::Locked) << mine.error();
}

TEST_F(DirectoryLockTest, AnUnusableDirectoryIsAFailureWithAReason) {
    fs::create_directories(tmp_.path());
    // A plain file takes the name of dir_'s parent, so dir_ cannot be created.
    std::ofstream(tmp_.path() / "data") << "a file where the directory should be";
    DirectoryLock lock;
    EXPECT_EQ(lock.lock(dir_), Result::Failed);
    EXPECT_FALSE(lock.locked());
    EXPECT_NE(lock.error().find((tmp_.path() / "data").string()), std::string::npos) << lock.error();
}

}  // namespace
}  // namespace engine
