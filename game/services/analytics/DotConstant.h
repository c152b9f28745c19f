/*
 * Holds event names as compile-time strings, grouped by ads, level flow, red envelopes and
 * withdrawal. Being inline, the constants can be included in many source files without clashing
 * definitions. The text is the event's identity: editing a value makes senders that use the
 * constant report under a different name, while senders with a literal keep the old one.
 */
#pragma once
// Names of analytics events the game sends, for senders that prefer a constant to a literal.

namespace DotConstant {

// Ads.
inline constexpr const char* AD_RV_SHOW = "ad_rv_show";
inline constexpr const char* AD_RV_CLICK = "ad_rv_click";
inline constexpr const char* AD_RV_FILL_FAILED = "ad_rv_fill_failed";
inline constexpr const char* AD_RV_SHOW_FAILED = "ad_rv_show_failed";
inline constexpr const char* AD_INTER_SHOW = "ad_inter_show";
inline constexpr const char* AD_INTER_CLICK = "ad_inter_click";
inline constexpr const char* AD_INTER_FILL_FAILED = "ad_inter_fill_failed";
inline constexpr const char* AD_INTER_SHOW_FAILED = "ad_inter_show_failed";
// The native group has a show name only, whereas the rv and inter groups have four names each.
inline constexpr const char* AD_NATIVE_SHOW = "ad_native_show";
inline constexpr const char* AD_COUNT = "ad_count";
// Starts with a capital, unlike the ad names above; letter case is part of the name.
inline constexpr const char* VANTOR_ILRD = "Vantor_ilrd";

// Level flow.
inline constexpr const char* LEVEL_START = "Level_Start";
inline constexpr const char* LEVEL_FINISH = "Level_Finish";

// Red envelopes.
inline constexpr const char* RED_CASH_DIALOG_SHOW = "red_cash_dialog_show";
inline constexpr const char* RED_CASH_FIRST_SHOW = "red_cash_first_show";
inline constexpr const char* RED_CASH_DIALOG_CLICK_OPEN = "red_cash_dialog_click_open";
inline constexpr const char* RED_CASH_DIALOG_CLICK_GET = "red_cash_dialog_click_get";
inline constexpr const char* RED_CASH_DIALOG_CLICK_GIVEUP = "red_cash_dialog_click_giveup";
inline constexpr const char* RED_ENVELOPE_CLICK_OPEN = "red_envelope_click_open";

// Withdrawal.
inline constexpr const char* WITHDRAW_PAGE_SHOW = "withdraw_page_show";
inline constexpr const char* WITHDRAW_SUCCESS = "withdraw_success";
inline constexpr const char* WITHDRAW_FAILED = "withdraw_failed";

}  // namespace DotConstant
