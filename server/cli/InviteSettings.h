#pragma once
// The invitation side of the settings file, the "invites" member:
//
//   "invites": {"attribution_window_seconds": 3600, "visits_kept_seconds": 604800,
//               "download_url": "/download/shoplink.apk", "grand_daily_cap": 14,
//               "default_page_size": 50, "max_page_size": 100, "max_days": 366,
//               "config_key": "config"}
//
// The apprentice's own daily caps live in the configuration tables, which the client reads too.

#include <optional>
#include <string>

#include "server/service/Invites.h"

namespace server::cli {

// "" = no file: every default. error names the member on failure.
std::optional<service::InviteOptions> readInviteSettings(const std::string& path, std::string& error);

}  // namespace server::cli
