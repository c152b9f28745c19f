#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// Kept in order and with repeats: HTTP allows a name more than once (Set-Cookie).
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Header names compare without regard to (ASCII) case.
inline bool sameHeaderName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

enum class HttpMethod { Get, Post, Put };

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    HttpHeaders headers;
    std::string body;  // sent for Post and Put, as application/octet-stream unless a header says otherwise
    // Replaces Http::Config::totalTimeout for this request (large downloads need longer).
    std::optional<std::chrono::milliseconds> totalTimeout;
};

}  // namespace engine
