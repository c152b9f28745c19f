#pragma once
// File downloads for the game: LoadFile fetches a URL into the local download cache
// (<data dir>/download/), named after the URL's hash with the given suffix. Progress reports run
// from 0 to 1; done gets the file's path once the whole file is there. A failed download is
// logged and reports nothing more (the caller's progress stays where it was).

#include <functional>
#include <string>

namespace WebUtils {
using Progress = std::function<void(float)>;
using Done = std::function<void(const std::string& path)>;

void LoadFile(const std::string& url, const std::string& suffix, Progress progress, Done done);
// Where LoadFile puts that URL.
std::string CachePath(const std::string& url, const std::string& suffix);
}  // namespace WebUtils
