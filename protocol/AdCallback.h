#pragma once
// The ad network's server-to-server confirmation of a rewarded impression: a GET on our path
// whose query names the impression, the user, the placement, the revenue and the time, and is
// signed with HMAC-SHA256 under a key both sides hold in their settings (named by key_id).
//
// The signature covers the canonical query: every member but "sig", sorted by name, each
// "name=value" with the value percent-encoded (RFC 3986 unreserved characters kept, everything
// else %XX), joined with "&". Both the sender and the verifier build it from decoded values, so
// an encoding difference on the way cannot make a valid callback fail or a forged one pass.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "protocol/Decimal.h"

namespace protocol::adcallback {

inline constexpr std::string_view kPath = "ads/imp_callback";

inline constexpr std::string_view kImpId = "imp_id";
inline constexpr std::string_view kUserId = "user_id";
inline constexpr std::string_view kPlacement = "placement";
inline constexpr std::string_view kRevenue = "revenue";
inline constexpr std::string_view kTime = "ts";
inline constexpr std::string_view kKeyId = "key_id";
inline constexpr std::string_view kIsTest = "is_test";
inline constexpr std::string_view kSig = "sig";

struct Callback {
    std::string impId;  // the uniq_id the client later sends with its check
    std::int64_t userId = 0;
    std::string placement;
    Decimal revenue;    // yuan, as the network reports it
    std::int64_t time = 0;  // Unix seconds at the network
    bool isTest = false;
};

std::string percentEncode(std::string_view text);
// Members by name, "sig" excluded.
std::string canonicalQuery(const std::map<std::string, std::string, std::less<>>& members);
// Lower-case hex of HMAC-SHA256(key, text).
std::string sign(std::string_view key, std::string_view text);
// The members of a callback (without "sig").
std::map<std::string, std::string, std::less<>> membersOf(const Callback& c, std::string_view keyId);
// The signed query text (without "?").
std::string signedQuery(const Callback& c, std::string_view keyId, std::string_view key);
// Equal-length texts compared in time that does not depend on where they differ.
bool sameSignature(std::string_view a, std::string_view b);

}  // namespace protocol::adcallback
