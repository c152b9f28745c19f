#pragma once
// Configuration by key, as the client asks for it: "config" (the game's switches), "update" (the
// update notice) and the withdrawal configuration keys. A value is refused unless it reads back
// unchanged as its record: no unknown member, no member of the wrong kind or out of range.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "server/service/Clock.h"
#include "server/service/Options.h"
#include "server/service/Seeds.h"
#include "server/service/Status.h"
#include "server/store/Store.h"

namespace server::service {

enum class ConfigRecord { Comm, Update, Withdrawal };

class ConfigService {
public:
    ConfigService(store::Store& store, const Clock& clock, const ServiceOptions& options)
        : store_(store), clock_(clock), options_(options) {}

    std::optional<ConfigRecord> recordFor(std::string_view key) const;
    // The compact JSON text to store, or why it is refused.
    Outcome<std::string> validate(std::string_view key, std::string_view text) const;

    Outcome<std::string> get(std::string_view key);
    Status set(std::string_view key, std::string_view text);
    // Stores each seed whose key has no value yet; answers how many were stored. A seed that
    // does not validate is an error (and nothing is stored).
    Outcome<int> seed(std::span<const Seed> seeds);

private:
    store::Store& store_;
    const Clock& clock_;
    const ServiceOptions& options_;
};

}  // namespace server::service
