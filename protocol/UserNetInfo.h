#pragma once
// The play record mirrored to the game server (user data "user_info") and kept in the local
// store. Decimals are JSON numbers.

#include <string_view>
#include <tuple>

#include "protocol/Decimal.h"
#include "protocol/Fields.h"

namespace protocol {

struct UserNetInfo {
    static constexpr std::string_view kName = "UserNetInfo";
    bool isNewUser = true;
    bool needAsync = true;  // the next save also uploads the record
    int rewardIndex = 0;
    bool has100 = false;
    bool isYd = false;
    int shopId = 0;
    int levelId = 0;
    int passLevel = 0;
    int adCount = 0;
    int wdIndex = 0;
    Decimal totalMoney;
    Decimal withDrawCount;

    static constexpr auto wireFields() {
        using R = UserNetInfo;
        return std::tuple{field("isNewUser", &R::isNewUser),     field("needAsync", &R::needAsync),
                          field("rewardIndex", &R::rewardIndex), field("has100", &R::has100),
                          field("isYd", &R::isYd),               field("shopId", &R::shopId),
                          field("levelId", &R::levelId),         field("passLevel", &R::passLevel),
                          field("adCount", &R::adCount),         field("wdIndex", &R::wdIndex),
                          field("totalMoney", &R::totalMoney),   field("withDrawCount", &R::withDrawCount)};
    }
    bool operator==(const UserNetInfo&) const = default;
};

}  // namespace protocol
