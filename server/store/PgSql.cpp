#include "server/store/PgSql.h"

#include "server/store/WithdrawSql.h"

namespace server::store::pg {

namespace {

// Payout workers in several processes skip the rows another one is taking instead of queueing
// behind its lock and then failing its serialization check: the claim's sub-select locks what
// it picks.
std::string betterForm(std::string_view portable) {
    std::string out(portable);
    if (portable == sql::kClaimWithdrawals) {
        constexpr std::string_view kAt = ") RETURNING ";
        if (std::size_t p = out.find(kAt); p != std::string::npos) out.insert(p, " FOR UPDATE SKIP LOCKED");
    }
    return out;
}

}  // namespace

std::string statement(std::string_view portable, int& count) {
    const std::string text = betterForm(portable);
    std::string out;
    out.reserve(text.size() + 16);
    count = 0;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            // A doubled quote inside a literal closes and reopens it: the state comes out right.
            if (c == quote) quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$';
            out += std::to_string(++count);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace server::store::pg
