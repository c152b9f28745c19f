#pragma once
// The update package download. LoadFile fetches an http(s) URL into the persistent data folder
// as "mkt.apk" (replacing an earlier one, never leaving a partial file), reporting progress 0 to
// 1 each frame and 1 at the end, then calls done with that file's path. A failed download is
// logged ("  url:" and the URL) and done is not called. A local URL (file://, which the
// transport refuses to fetch) reads nothing and still calls done with the path.
//
// With isweb false, a package already saved for the URL (PathTools' save path of URL + suffix)
// is loaded from there instead.

#include <functional>
#include <string>

namespace WebUtils {
using Progress = std::function<void(float)>;
using Done = std::function<void(const std::string& path)>;

void LoadFile(const std::string& url, const std::string& suffix, Progress progress, Done done, bool isweb = true);
// <persistent data folder>/mkt.apk, where LoadFile puts the package.
std::string PackagePath();
}  // namespace WebUtils
