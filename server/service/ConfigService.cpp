#include "server/service/ConfigService.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/AccountRecords.h"
#include "protocol/CommConfigBean.h"
#include "protocol/WithdrawRecords.h"
#include "server/service/Guard.h"

namespace server::service {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

std::string_view kindOf(const Json& v) {
    if (v.is_object()) return "an object";
    if (v.is_array()) return "a list";
    if (v.is_string()) return "a text";
    if (v.is_boolean()) return "true or false";
    if (v.is_number()) return "a number";
    return "null";
}

// Where `given` and what the record made of it differ: the first such member, or nothing.
std::optional<std::string> difference(const Json& given, const OrderedJson& kept, const std::string& path) {
    if (given.is_null()) return std::nullopt;  // a null member reads as its default
    auto wrong = [&] { return path + " is " + std::string(kindOf(given)) + " where the record wants another kind or range"; };
    if (given.is_object()) {
        if (!kept.is_object()) return wrong();
        for (auto it = given.begin(); it != given.end(); ++it) {
            auto k = kept.find(it.key());
            std::string sub = path.empty() ? it.key() : path + "." + it.key();
            if (k == kept.end()) return "unknown member " + sub;
            if (auto d = difference(it.value(), *k, sub)) return d;
        }
        return std::nullopt;
    }
    if (given.is_array()) {
        if (!kept.is_array() || kept.size() != given.size()) return wrong();
        for (std::size_t i = 0; i < given.size(); ++i)
            if (auto d = difference(given[i], kept[i], path + "[" + std::to_string(i) + "]")) return d;
        return std::nullopt;
    }
    if (given.is_number()) {
        if (!kept.is_number()) return wrong();
        // long double holds every int64, uint64 and double exactly (x86-64), so this is exact.
        bool same = given.get<long double>() == kept.get<long double>();
        if (!same) return path + " does not fit the record (range or precision)";
        return std::nullopt;
    }
    if (given.is_boolean()) {
        if (!kept.is_boolean() || given.get<bool>() != kept.get<bool>()) return wrong();
        return std::nullopt;
    }
    if (given.is_string()) {
        if (!kept.is_string() || given.get_ref<const std::string&>() != kept.get_ref<const std::string&>()) return wrong();
        return std::nullopt;
    }
    return wrong();
}

template <class R>
std::optional<std::string> checkAs(const Json& given) {
    R record = protocol::fromJson<R>(given);
    return difference(given, protocol::toJson(record), "");
}

}  // namespace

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
        return R::failure(Code::NotFound, "no configuration record for key \"" + std::string(key.substr(0, 64)) +
                                              "\" (known: " + known + ")");
    }
    Json given;
    try {
        given = Json::parse(text);
    } catch (const Json::parse_error& e) {
        return R::failure(Code::BadRequest, std::string("not JSON: ") + e.what());
    }
    if (!given.is_object()) return R::failure(Code::BadRequest, "a configuration must be a JSON object");
    std::optional<std::string> diff;
    switch (*kind) {
    case ConfigRecord::Comm: diff = checkAs<protocol::CommConfigBean>(given); break;
    case ConfigRecord::Update: diff = checkAs<protocol::CommUpdateData>(given); break;
    case ConfigRecord::Withdrawal: diff = checkAs<protocol::WdConfigInfoBean>(given); break;
    }
    if (diff) return R::failure(Code::BadRequest, *diff);
    return R::success(given.dump());
}

Outcome<std::string> ConfigService::get(std::string_view key) {
    using R = Outcome<std::string>;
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
            int n = 0;
            for (const auto& [key, text] : checked) n += q.seedConfig(key, text, now) ? 1 : 0;
            return n;
        });
        return Outcome<int>::success(stored);
    });
}

}  // namespace server::service
