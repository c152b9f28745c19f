#include "game/net/CommConfigBean.h"

#include "game/data/JsonFields.h"

nlohmann::ordered_json CommConfigBean::toJson() const {
    nlohmann::ordered_json j;
    if (channels) {
        j["channels"] = nlohmann::ordered_json::array();
        for (const ChannelInfo& c : *channels) j["channels"].push_back({{"channel", c.channel}, {"version", c.version}});
    } else {
        j["channels"] = nullptr;
    }
    j["user_type"] = user_type;
    return j;
}

CommConfigBean CommConfigBean::fromJson(const nlohmann::json& obj) {
    using jsonfields::read;
    constexpr std::string_view r = "CommConfigBean";
    CommConfigBean b;
    if (const auto* list = jsonfields::array(obj, r, "channels")) {
        b.channels.emplace();
        for (const auto& entry : *list) {
            if (!entry.is_object()) continue;
            ChannelInfo c;
            read(entry, "ChannelInfo", "channel", c.channel);
            read(entry, "ChannelInfo", "version", c.version);
            b.channels->push_back(std::move(c));
        }
    }
    read(obj, r, "user_type", b.user_type);
    return b;
}

std::optional<CommConfigBean> CommConfigBean::parse(std::string_view text) {
    auto obj = jsonfields::parseObject(text, "CommConfigBean");
    if (!obj) return std::nullopt;
    return fromJson(*obj);
}
