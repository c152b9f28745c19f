#pragma once
// The server configuration "config". Only the members read so far are here; the rest of the
// record joins with the code that reads it. A member missing from the JSON keeps its default.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// Per distribution channel, the version codes in which ads are hidden.
struct ChannelInfo {
    std::string channel;
    std::vector<int> version;
};

struct CommConfigBean {
    std::optional<std::vector<ChannelInfo>> channels;  // null: no list
    int user_type = 0;                                 // test group: 1 "A", 2 "B", else by user id

    nlohmann::ordered_json toJson() const;
    static CommConfigBean fromJson(const nlohmann::json& obj);
    static std::optional<CommConfigBean> parse(std::string_view text);
};
