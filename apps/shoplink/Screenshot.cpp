/*
 * Replaces a picture file in steps that each must succeed before the next: check the target, draw
 * into a temporary file beside it, sync that file, read it back, rename it over the target, sync
 * the directory. One helper does both syncs. Until the rename succeeds, failures after the first
 * checks go through one lambda that deletes the temporary file and passes on the reason.
 */
#include "apps/shoplink/Screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "engine/loop/Engine.h"
#include "engine/render/Image.h"

namespace shoplink {
namespace {
namespace fs = std::filesystem;

std::string errnoText() { return std::error_code(errno, std::generic_category()).message(); }

bool syncPath(const fs::path& path, int flags, std::string& why) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot open " + path.string() + ": " + errnoText();
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    if (!ok) why = "cannot write " + path.string() + ": " + errnoText();
    // A close error counts only after a good fsync, so the first reason is kept.
    if (::close(fd) != 0 && ok) {
        why = "cannot write " + path.string() + ": " + errnoText();
        ok = false;
    }
    return ok;
}
}  // namespace

bool writeScreenshot(engine::Engine& engine, const std::string& path, std::string& error) {
    std::error_code ec;
    const fs::path target(path);
    const fs::file_status status = fs::status(target, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        error = path + " is not a regular file";
        return false;
    }
    // A bare name such as "shot.png" has no parent path, so the current directory stands in.
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(dir, ec)) {
        error = "there is no directory " + dir.string();
        return false;
    }
    // Same directory, so the rename cannot cross file systems; hidden, so nobody picks it up.
    const fs::path partial = dir / ("." + target.filename().string() + ".partial-" + std::to_string(::getpid()));
    auto fail = [&](std::string why) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        error = std::move(why);
        return false;
    };

    if (!engine.screenshot(partial.string())) return fail("cannot draw the frame or write it to " + partial.string());
    std::string why;
    // Synced before the rename, so a crash cannot leave the final name on data that never reached
    // the disk.
    if (!syncPath(partial, O_RDONLY, why)) return fail(why);
    // The encoder does not report every failed write (a full disk can leave a short file that
    // it calls a success): the picture must read back.
    engine::Image check;
    if (!engine::loadImageFile(partial.string(), check) || check.empty()) {
        return fail("the written picture does not read back whole (is the disk full?)");
    }
    fs::rename(partial, target, ec);
    if (ec) return fail("cannot move " + partial.string() + " to " + path + ": " + ec.message());
    // The rename changes the directory, which needs its own fsync to survive a power cut.
    if (!syncPath(dir, O_RDONLY | O_DIRECTORY, why)) {
        error = why;
        return false;
    }
    return true;
}

}  // namespace shoplink
