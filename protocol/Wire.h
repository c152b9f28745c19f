#pragma once
// The fixed words of the game-server wire: endpoint paths (relative to the base URL, no leading
// "/"), header names and values, table names and the wrapper's success codes. The client and the
// server both spell them from here.

#include <string_view>

namespace protocol::wire {

// Login, configuration and user data.
inline constexpr std::string_view kLogin = "en/user/login";  // device login and WeChat binding
inline constexpr std::string_view kConfig = "en/user/config";  // GET with "?en="; also the update notice
inline constexpr std::string_view kUpdateUserInfo = "en/update/userinfo";
inline constexpr std::string_view kResetUser = "en/reset/user";
inline constexpr std::string_view kSaveUserData = "en/user/data";
inline constexpr std::string_view kGetUserData = "en/get/userdata";
inline constexpr std::string_view kSaveUserCache = "en/user/cache";
inline constexpr std::string_view kGetUserCache = "en/get/usercache";

// Server time: plain GET from the main client, GET with "?en=" from the withdrawal client.
inline constexpr std::string_view kServerTime = "en/get/servertime";

// Rewards and ad checks.
inline constexpr std::string_view kCheckAd = "en/check/imp_callback";
inline constexpr std::string_view kServerReward = "en/get/server_reward";

// Withdrawals (the configuration, user data and time paths are the ones above).
inline constexpr std::string_view kWithdrawList = "en/get/userwithdraw";
inline constexpr std::string_view kWithdrawApply = "en/set/userwithdraw";

// Invitations.
inline constexpr std::string_view kDiscipleList = "en/disciple/list";
inline constexpr std::string_view kSetContribution = "en/set/contribution";
inline constexpr std::string_view kIsUserWithdraw = "en/is/userwithdraw";
inline constexpr std::string_view kGetContribution = "en/get/contribution";
inline constexpr std::string_view kContributionRanking = "en/contribution/ranking";
inline constexpr std::string_view kBindMaster = "en/bind/master";

// The encrypted query of a GET that names the app: path + "?" + kQueryName + "=" + value.
inline constexpr std::string_view kQueryName = "en";

// Request headers.
inline constexpr std::string_view kHeaderLang = "lang";
inline constexpr std::string_view kHeaderIv = "iv";
inline constexpr std::string_view kHeaderPackage = "Pkg-Name";
inline constexpr std::string_view kHeaderContentType = "Content-Type";
inline constexpr std::string_view kHeaderAppId = "app_id";
inline constexpr std::string_view kLangValue = "cn";
inline constexpr std::string_view kContentTypeValue = "application/json;charset=utf-8";

// Ours: the login and bind answers carry the session token as the last member of the user
// record; every later request of that user sends it back in this header.
inline constexpr std::string_view kHeaderSessionToken = "Session-Token";
inline constexpr std::string_view kSessionTokenMember = "session_token";

// The server cache table the client keeps its counters in.
inline constexpr std::string_view kCacheTable = "cache_mkt";

// Wrapper codes: 0 is success; the legacy client also takes 200.
inline constexpr int kCodeOk = 0;
inline constexpr int kCodeLegacyOk = 200;

}  // namespace protocol::wire
