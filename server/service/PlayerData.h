#pragma once
// Per-user key -> value data (last write wins) and the expiring cache: an entry saved with
// hour 0 lapses at the next midnight of the players' day, one saved with hour N > 0 after N
// hours. Values are kept byte for byte.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/service/Clock.h"
#include "server/service/Options.h"
#include "server/service/Status.h"
#include "server/store/Store.h"

namespace server::service {

struct EntryView {
    std::string_view key;
    std::string_view value;
};

class PlayerData {
public:
    static constexpr std::int64_t kMaxHours = 24 * 366 * 10;

    PlayerData(store::Store& store, const Clock& clock, const ServiceOptions& options)
        : store_(store), clock_(clock), options_(options) {}

    // Answers the number of entries written.
    Outcome<int> save(const Caller& caller, std::span<const EntryView> entries);
    // The stored entries among `keys`, in the order asked; keys without a value are left out.
    Outcome<std::vector<store::Entry>> load(const Caller& caller, std::span<const std::string> keys);

    Outcome<int> saveCache(const Caller& caller, std::string_view table, std::int64_t hour,
                           std::span<const EntryView> entries);
    // Every live entry of the table, by key.
    Outcome<std::vector<store::Entry>> loadCache(const Caller& caller, std::string_view table);

private:
    Status checkEntries(std::span<const EntryView> entries) const;

    store::Store& store_;
    const Clock& clock_;
    const ServiceOptions& options_;
};

}  // namespace server::service
