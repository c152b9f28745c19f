#pragma once
// The tier lookups of the invitation tables, shared by the client (which decides what to report)
// and the server (which books only what the same lookups allow), so the two cannot drift apart.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/CommConfigBean.h"

namespace protocol::invite {

inline std::int64_t floorOf(const SonNoAddCoin& e) { return e.share_son_buildDayFloor; }
inline std::int64_t floorOf(const ShareBySonCoin& e) { return e.share_sonVidio_timeFloor; }

// The first entry i for which v is below the floor of entry i + 1; else the last entry.
template <class E>
std::optional<std::size_t> floorLookup(const std::vector<E>& list, std::int64_t v) {
    if (list.empty()) return std::nullopt;
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        if (v < floorOf(list[i + 1])) return i;
    return list.size() - 1;
}

// The first entry whose floor is above v, looking at all but the last; else the last entry.
template <class E>
std::optional<std::size_t> nextFloorLookup(const std::vector<E>& list, std::int64_t v) {
    if (list.empty()) return std::nullopt;
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        if (floorOf(list[i]) > v) return i;
    return list.size() - 1;
}

// Whether some count n in [lo, hi] makes `lookup` choose an entry paying `amount`. The choice
// changes only where n crosses a floor, so lo and the floors inside (lo, hi] are the only counts
// that need looking at.
template <class Lookup>
bool amountReachable(const std::vector<ShareBySonCoin>& list, Lookup lookup, std::int64_t lo, std::int64_t hi,
                     std::int64_t amount) {
    if (lo > hi) return false;
    auto pays = [&](std::int64_t n) {
        auto i = lookup(list, n);
        return i && list[*i].share_bySon_coinOnce == amount;
    };
    if (pays(lo)) return true;
    for (const auto& e : list) {
        // nextFloorLookup changes one past a floor, floorLookup at it.
        for (std::int64_t n : {floorOf(e), floorOf(e) + 1})
            if (n > lo && n <= hi && pays(n)) return true;
    }
    return false;
}

}  // namespace protocol::invite
