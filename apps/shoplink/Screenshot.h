#pragma once
// The --screenshot file: either left as it was or replaced by the whole picture, never a torn or
// empty one reported as written.

#include <string>

namespace engine {
class Engine;
}

namespace shoplink {

// Draws the engine's frame into a temporary file beside path, checks that it was written and
// reads back as a picture, then renames it over path. False, with the reason, otherwise; path is
// then untouched and no temporary file is left. A path that exists and is not a regular file
// (a device such as /dev/full, a directory) is refused.
[[nodiscard]] bool writeScreenshot(engine::Engine& engine, const std::string& path, std::string& error);

}  // namespace shoplink
