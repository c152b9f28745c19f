#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/net/HttpRequest.h"

namespace engine {

struct HttpResponse {
    // 0 when no HTTP answer arrived in time: refused, unreachable, timed out, broken off.
    int status = 0;
    std::string body;  // raw bytes; empty for downloadToFile
    HttpHeaders headers;
    // Why the request failed (network or local file); empty when it went through.
    std::string error;
    // The failure was a connect or total time-out: the network may be slow rather than absent.
    bool timedOut = false;

    [[nodiscard]] bool ok() const { return status >= 200 && status < 300 && error.empty(); }

    // First header of that name.
    [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const {
        for (const auto& [key, value] : headers) {
            if (sameHeaderName(key, name)) return std::string_view(value);
        }
        return std::nullopt;
    }
};

}  // namespace engine
