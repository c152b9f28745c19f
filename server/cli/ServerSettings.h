#pragma once
// The server's settings file: per server kind ("test", "release") the app id, app key and IV
// its clients use (secrets: the file should be the owner's alone), and the limits and rules.
//
//   {
//     "servers": {
//       "test":    {"app_id": 101, "app_key": "<16, 24 or 32 chars>", "iv": "<16 chars>"},
//       "release": [{"app_id": 201, ...}, {"app_id": 202, ..., "header_app_ids": [2]}]
//     },
//     "limits":   {"workers": 8, "max_connections": 512, "max_body_bytes": 4194304,
//                  "read_timeout_ms": 5000, "write_timeout_ms": 5000, "request_timeout_ms": 15000,
//                  "idle_timeout_ms": 30000, "keep_alive_requests": 10000, "keep_alive_grace_us": 2000},
//     "store":    {"busy_timeout_ms": 5000, "connections": 0},
//     "sessions": {"ttl_hours": 720, "per_user": 20},
//     "data":     {"max_key_bytes": 256, "max_value_bytes": 1048576, "max_entries": 100},
//     "day":      {"utc_offset_minutes": 480},
//     "withdrawal_config_keys": ["shoplink_wd_1", "shoplink_wd_2"]
//   }
//
// Every member is optional except the apps a serving server needs. A value of the wrong kind or
// out of range is an error naming the member; key and IV values are never printed.

#include <optional>
#include <string>
#include <vector>

#include "server/http/Api.h"
#include "server/http/Transport.h"
#include "server/service/Options.h"

namespace server::cli {

struct ServerSettings {
    std::vector<http::AppCredentials> apps;
    http::Limits limits;
    service::ServiceOptions service;
    int busyTimeoutMs = 5000;
    int storeConnections = 0;  // 0: one per worker, plus two
};

struct SettingsResult {
    std::optional<ServerSettings> settings;
    std::string error;
    std::vector<std::string> warnings;
};

SettingsResult loadSettings(const std::string& path);
SettingsResult parseSettings(const std::string& text, const std::string& origin);

}  // namespace server::cli
