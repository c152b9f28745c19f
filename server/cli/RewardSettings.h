#pragma once
// The reward side of the settings file, the "rewards" member:
//
//   "rewards": {"callback_keys": {"net-1": "<the ad network's HMAC key>"},
//               "callback_max_age_seconds": 3600, "callback_max_ahead_seconds": 300,
//               "check_wait_ms": 3000, "check_poll_ms": 20, "max_waiting_checks": 2,
//               "test_mode": false, "revenue_percent": 50, "video_min": "0.01",
//               "video_max": "0.50", "max_revenue": "100",
//               "new_user": {"red_envelope_id": 2, "money": "0.30"},
//               "sign_in": {"red_envelope_id": 3, "money": "0.01"}, "piggy_red_envelope_id": 1,
//               "config_key": "config", "withdrawal_config_key": "shoplink_wd_1"}
//
// Amounts are yuan as text. Without callback_keys no impression verifies, so none is paid.

#include <optional>
#include <string>

#include "server/service/Rewards.h"

namespace server::cli {

// "" = no file: every default. error set on failure (key values are never part of it).
std::optional<service::RewardOptions> readRewardSettings(const std::string& path, std::string& error);

}  // namespace server::cli
