/*
 * Converts the play record to JSON and back. toJson() and fromJson() must agree on every key,
 * since a field renamed on one side only would no longer be read back. parse() puts the step from
 * raw text in front of fromJson() and returns nothing when the text yields no object.
 */
#include "game/data/UserNetInfo.h"

#include "protocol/JsonFields.h"

// The object is an ordered one, so the members are written in the order listed here.
nlohmann::ordered_json UserNetInfo::toJson() const {
    return {
        {"isNewUser", isNewUser}, {"needAsync", needAsync},
        {"rewardIndex", rewardIndex}, {"has100", has100},
        {"isYd", isYd}, {"shopId", shopId},
        {"levelId", levelId}, {"passLevel", passLevel},
        {"adCount", adCount}, {"wdIndex", wdIndex},
        {"totalMoney", jsonfields::number(totalMoney)}, {"withDrawCount", jsonfields::number(withDrawCount)},
    };
}

UserNetInfo UserNetInfo::fromJson(const nlohmann::json& obj) {
    using jsonfields::read;
    constexpr std::string_view r = "UserNetInfo";
    // Starts from the record's defaults; read() is then handed each field to fill in place.
    UserNetInfo u;
    read(obj, r, "isNewUser", u.isNewUser);
    read(obj, r, "needAsync", u.needAsync);
    read(obj, r, "rewardIndex", u.rewardIndex);
    read(obj, r, "has100", u.has100);
    read(obj, r, "isYd", u.isYd);
    read(obj, r, "shopId", u.shopId);
    read(obj, r, "levelId", u.levelId);
    read(obj, r, "passLevel", u.passLevel);
    read(obj, r, "adCount", u.adCount);
    read(obj, r, "wdIndex", u.wdIndex);
    read(obj, r, "totalMoney", u.totalMoney);
    read(obj, r, "withDrawCount", u.withDrawCount);
    return u;
}

std::optional<UserNetInfo> UserNetInfo::parse(std::string_view text) {
    auto obj = jsonfields::parseObject(text, "UserNetInfo");
    if (!obj) return std::nullopt;
    return fromJson(*obj);
}
