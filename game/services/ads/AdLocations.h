#pragma once
// Every location string the game shows an ad at; each reaches analytics as "rv_location",
// "inter_location" or "native_location".

namespace adloc {

// Rewarded videos.
inline constexpr const char* OpenRed = "location_open_red";           // an ordinary red envelope
inline constexpr const char* FlyRed = "location_fly_red";             // from the flying envelope
inline constexpr const char* OpenRedPass = "location_open_red_pass";  // the level-pass envelope
inline constexpr const char* SigninBig = "signin_big";
inline constexpr const char* LuckLottery = "luckLottery";
inline constexpr const char* AddFoot = "add_foot";                    // extra moves after a loss
inline constexpr const char* Wd = "location_wd";
inline constexpr const char* NewWd = "location_new_wd";

// Classic interstitial.
inline constexpr const char* GiveUpRed = "give_up_red";
inline constexpr const char* SigninSmall = "signin_small";

// New interstitial.
inline constexpr const char* NewInterRed = "location_new_inter_red";
inline constexpr const char* InterNewRedOpen = "location_inter_new_red_open";
inline constexpr const char* InterNewWin = "location_inter_new_win";
inline constexpr const char* InterNewWd = "location_inter_new_wd";
inline constexpr const char* InterNewWdNew = "location_inter_new_wd_new";
inline constexpr const char* InterNewLevel = "location_inter_new_level";

// Native.
inline constexpr const char* RedBag = "location_red_bag";
inline constexpr const char* Signin = "signin";
inline constexpr const char* NativeBase = "";

}  // namespace adloc
