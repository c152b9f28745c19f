#pragma once
// Every message name the game sends or registers, each with the shape of its argument list.
// "[]" is an empty list. Names are compared exactly (case-sensitive); spellings are as the
// senders and receivers use them.

#include <cstddef>
#include <string_view>

namespace msg {

inline constexpr std::string_view EventFlyMoney = "event_fly_money";                // []
inline constexpr std::string_view EventRefreshMoney = "event_refresh_money";        // []
inline constexpr std::string_view EventRefreshLevePro = "event_refresh_leve_pro";   // []
inline constexpr std::string_view EventShowAnimation = "event_show_animation";      // []
inline constexpr std::string_view EventLogin = "event_login";                       // []
inline constexpr std::string_view UpdateMoney = "UpdateMoney";                      // []
inline constexpr std::string_view MoneyTipMerge = "MoneyTipMerge";                  // []
inline constexpr std::string_view MoneyTip = "MoneyTip";                            // [] (nobody listens)
inline constexpr std::string_view EventFlyCgg = "EVENT_FLY_CGG";                    // []
inline constexpr std::string_view EventChangeOffline = "event_change_offline";      // []
inline constexpr std::string_view EventShopChange = "event_shop_change";            // [int shopId, std::string shopName]
inline constexpr std::string_view MsgLoginCode = "msg_login_code";                  // [WxModel result, isSuccess set]

// Slots of the "event_shop_change" list.
namespace shop_change {
inline constexpr std::size_t ShopId = 0;
inline constexpr std::size_t ShopName = 1;
inline constexpr std::size_t Size = 2;
}  // namespace shop_change

}  // namespace msg
