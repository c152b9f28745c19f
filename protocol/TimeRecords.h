#pragma once
// The server's clock: daily rules follow the server's calendar, not the device's.

#include <cstdint>
#include <string_view>
#include <tuple>

#include "protocol/Fields.h"

namespace protocol {

struct ServerTimeResponse {
    static constexpr std::string_view kName = "ServerTimeResponse";
    std::int64_t servertime = 0;  // Unix seconds

    static constexpr auto wireFields() { return std::tuple{field("servertime", &ServerTimeResponse::servertime)}; }
    bool operator==(const ServerTimeResponse&) const = default;
};
// The main client's name for the same answer.
using TimeModel = ServerTimeResponse;

}  // namespace protocol
