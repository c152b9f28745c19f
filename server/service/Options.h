#pragma once
// The rules' tunables, read from the settings file (server/cli/ServerSettings.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server::service {

struct ServiceOptions {
    int dayUtcOffsetMinutes = 480;              // the players' day: UTC+8
    std::int64_t sessionTtlSeconds = 30 * 86400;
    int sessionsPerUser = 20;                   // a user's older sessions are dropped past twice this
    std::size_t maxKeyBytes = 256;              // user data and cache keys, table names
    std::size_t maxValueBytes = 1u << 20;       // one user data or cache value
    std::size_t maxEntriesPerRequest = 100;
    // Configuration keys that hold a withdrawal configuration (the packages' wd_config).
    std::vector<std::string> withdrawalConfigKeys{"shoplink_wd_1", "shoplink_wd_2"};
};

// Who a user-scoped request says it comes from: the app its header names, the Session-Token
// header, and the user_id member of its body.
struct Caller {
    std::int64_t appId = 0;
    std::string_view sessionToken;
    std::int64_t userId = 0;
    // The request names no user (a WeChat bind sends user_id 0): the session's user is meant.
    bool userFromSession = false;
};

}  // namespace server::service
