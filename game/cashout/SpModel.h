#pragma once
// Per-day withdrawal counters, kept locally as JSON under the server day key (e.g. "2024-3-7").

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

struct SpModel {
    int adCount = 0;  // rewards credited to the piggy bank that day
    int wdNum = 0;    // withdrawal starts that day

    nlohmann::ordered_json toJson() const { return {{"adCount", adCount}, {"wdNum", wdNum}}; }
    std::string toText() const { return toJson().dump(); }
    static std::optional<SpModel> parse(std::string_view text);

    bool operator==(const SpModel&) const = default;
};
