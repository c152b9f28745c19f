/*
 * Checks configuration text against the record its key stands for and keeps it in the store. Both
 * writing paths, set and seed, go through validate first and store the compact text it hands back
 * rather than what the caller passed in. get reads by key alone and does not validate again, so
 * what is stored must already have been checked. Store work runs inside guarded, which turns a
 * thrown store error into a failed result.
 */
#include "server/service/ConfigService.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/AccountRecords.h"
#include "protocol/CommConfigBean.h"
#include "protocol/WithdrawRecords.h"
#include "server/service/Guard.h"
#include "server/service/RecordCheck.h"

namespace server::service {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

template <class R>
std::optional<std::string> checkAs(const Json& given) {
    R record = protocol::fromJson<R>(given);
    return recordDifference(given, protocol::toJson(record), false);
}

}  // namespace

// The two fixed names are tested first, so listing "config" or "update" among the withdrawal keys
// changes nothing.
std::optional<ConfigRecord> ConfigService::recordFor(std::string_view key) const {
    if (key == "config") return ConfigRecord::Comm;
    if (key == "update") return ConfigRecord::Update;
    const auto& wd = options_.withdrawalConfigKeys;
    if (std::find(wd.begin(), wd.end(), key) != wd.end()) return ConfigRecord::Withdrawal;
    return std::nullopt;
}

Outcome<std::string> ConfigService::validate(std::string_view key, std::string_view text) const {
    using R = Outcome<std::string>;
    auto kind = recordFor(key);
    if (!kind) {
        std::string known = "config, update";
        for (const auto& k : options_.withdrawalConfigKeys) known += ", " + k;
        // set and seed pass the key on unchecked, so at most its first 64 bytes are echoed in the
        // message.
        return R::failure(Code::NotFound, "no configuration record for key \"" + std::string(key.substr(0, 64)) +
                                              "\" (known: " + known + ")");
    }
    // nlohmann::json sorts members by name, so this copy serves the checks only. The text to store
    // comes from a second parse into ordered_json, which keeps the order given.
    Json given;
    try {
        given = Json::parse(text);
    } catch (const Json::parse_error& e) {
        return R::failure(Code::BadRequest, std::string("not JSON: ") + e.what());
    }
    // A bare number or an array is valid JSON and gets past the parse, so it has to be turned away
    // here.
    if (!given.is_object()) return R::failure(Code::BadRequest, "a configuration must be a JSON object");
    std::optional<std::string> diff;
    switch (*kind) {
    case ConfigRecord::Comm: diff = checkAs<protocol::CommConfigBean>(given); break;
    case ConfigRecord::Update: diff = checkAs<protocol::CommUpdateData>(given); break;
    case ConfigRecord::Withdrawal: diff = checkAs<protocol::WdConfigInfoBean>(given); break;
    }
    if (diff) return R::failure(Code::BadRequest, *diff);
    // Stored compact, in the operator's member order.
    return R::success(OrderedJson::parse(text).dump());
}

Outcome<std::string> ConfigService::get(std::string_view key) {
    using R = Outcome<std::string>;
    // Unlike set, get does not ask recordFor, so the key is bounded here before it reaches the
    // store.
    if (Status s = checkText("key", key, 128, false); !s.ok()) return R::failure(std::move(s));
    return guarded("configuration", [&] {
        auto value = store_.read([&](store::Queries& q) { return q.config(key); });
        if (!value) return R::failure(Code::NotFound, "no configuration for key \"" + std::string(key) + "\"");
        return R::success(std::move(*value));
    });
}

Status ConfigService::set(std::string_view key, std::string_view text) {
    auto valid = validate(key, text);
    if (!valid.ok()) return valid.status;
    return guarded("configuration", [&] {
        const std::int64_t now = clock_.now();
        store_.write([&](store::Queries& q) { q.putConfig(key, valid.value, now); });
        return Status::success();
    });
}

Outcome<int> ConfigService::seed(std::span<const Seed> seeds) {
    // All seeds are validated before the first write: if the third of three is bad, the first two
    // are not stored either. The keys are views into the caller's seeds, while the checked texts
    // are owned here.
    std::vector<std::pair<std::string_view, std::string>> checked;
    for (const Seed& s : seeds) {
        auto valid = validate(s.key, s.text);
        if (!valid.ok())
            return Outcome<int>::failure(Code::BadRequest,
                                         "seed " + std::string(s.key) + ": " + valid.status.message);
        checked.emplace_back(s.key, std::move(valid.value));
    }
    return guarded("configuration seed", [&] {
        const std::int64_t now = clock_.now();
        int stored = store_.write([&](store::Queries& q) {
            // The counter lives inside the transaction body, so a repeated run starts again from
            // zero.
            int n = 0;
            for (const auto& [key, text] : checked) n += q.seedConfig(key, text, now) ? 1 : 0;
            return n;
        });
        return Outcome<int>::success(stored);
    });
}

}  // namespace server::service
