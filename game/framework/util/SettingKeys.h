/*
 * Ties each key to a typed compile-time descriptor, with a fallback and limits where they are
 * given, so that code names a constant and the key's text stands in one place. The descriptors
 * hold no configured values; those stay in the engine::Settings object. All() lists the same
 * descriptors for a registry, and WarnUndeclared uses that list to find keys nobody declared.
 * Designated initializers must follow the field order of the engine's structs, which is why
 * .meaning comes last.
 */
#pragma once
// Every setting the game reads, each once: key, type, default, allowed values and meaning. Code
// reads them as engine()->settings().get(setting::ServerTimeout); a value of the wrong type or
// outside its range is refused with one warning and the default used (engine/core/Settings.h).
// "<id>" is a system configuration row (the package type), "<key>" the name the host is asked
// for. README.md lists them all; a test holds the two together.

#include <span>
#include <string_view>

#include "engine/core/Settings.h"

namespace setting {

using engine::BoolSetting;
using engine::DoubleSetting;
using engine::IntSetting;
using engine::StringSetting;

// ---- server and network ----
inline constexpr StringSetting ServerUrl{.key = "server.url", .meaning = "base URL of the game server"};
// The descriptor carries no link to server.url, so the code that reads this key has to make the
// substitution itself.
inline constexpr StringSetting ServerReleaseUrl{
    .key = "server.releaseUrl", .meaning = "base URL for the release server type; server.url when empty"};
// The lower limit keeps out a time-out of 0, which would leave no time for an answer. A value of 0
// or 300 is refused and 5.0 used.
inline constexpr DoubleSetting ServerTimeout{
    .key = "server.timeout", .fallback = 5.0, .min = 0.1, .max = 120, .meaning = "login time-out, seconds"};
// Takes effect once a login has failed, while network.offline below acts as if there were no
// network in the first place.
inline constexpr BoolSetting LoginAutoOffline{
    .key = "login.autoOffline", .meaning = "a failed login plays offline at once (demos, screenshots)"};
inline constexpr BoolSetting NetworkOffline{.key = "network.offline", .meaning = "forces \"no network\""};
// The default is the Linux kernel's IPv4 routing table, which systems without procfs do not have.
// Another path lets a prepared table take its place.
inline constexpr StringSetting NetworkRouteFile{
    .key = "network.routeFile", .fallback = "/proc/net/route",
    .meaning = "routing table read to tell whether a network is up"};

// ---- the program ----
inline constexpr DoubleSetting LotteryQuitSaveWait{
    .key = "lottery.quitSaveWait", .fallback = 2.0, .min = 0, .max = 30,
    .meaning = "seconds the game waits at quit for the lottery record to reach the server"};
// Text rather than a number, since a version such as "1.0.0" has more than one dot.
inline constexpr StringSetting AppVersion{
    .key = "app.version", .fallback = "1.0.0", .maxLength = 32, .meaning = "version told to the server and analytics"};
// Separate from sys.<id>.appName: changing one leaves the other as it is.
inline constexpr StringSetting AppProductName{
    .key = "app.productName", .fallback = "ShopLink", .maxLength = 64,
    .meaning = "product name in the subject of the feedback mail"};
// Has no tie here to the debug server, whose key and app id are the rows sys.<id>.debugKey and
// sys.<id>.debugID.
inline constexpr BoolSetting Debug{.key = "debug", .meaning = "shows the debug controls of the main scene"};
// Two installations given the same value report the same id, so a copied settings file should not
// carry it along.
inline constexpr StringSetting DeviceId{
    .key = "device.id", .maxLength = 128, .meaning = "this installation's device id, instead of the stored one"};
inline constexpr StringSetting Channel{
    .key = "channel", .fallback = "desktop", .maxLength = 64, .meaning = "distribution channel the desktop host reports"};

// ---- the desktop host ----
inline constexpr StringSetting HostWxCode{
    .key = "host.wxCode", .maxLength = 256,
    .meaning = "code the desktop host's WeChat login hands over (a random one when unset)"};
inline constexpr StringSetting HostWxAccount{
    .key = "host.wxAccount", .maxLength = 64,
    .meaning = "test account the desktop host's WeChat login asks the open-platform stand-in a code for"};
inline constexpr StringSetting HostUdd{
    .key = "host.udd", .maxLength = 128, .meaning = "anti-fraud device id the desktop host reports"};
inline constexpr StringSetting WxApiUrl{
    .key = "wx.apiUrl", .meaning = "base URL of the WeChat open platform (token exchange, authorization stand-in)"};
inline constexpr StringSetting DeviceCheckUrl{
    .key = "device.checkUrl", .meaning = "base URL of the device check service"};
// One descriptor for a whole family of keys: "<key>" is a placeholder, so the native value
// "region" is answered by the setting "native.region".
inline constexpr StringSetting NativeValue{
    .key = "native.<key>", .meaning = "the desktop host's answer for native value <key> (resource values: <key> itself)"};
// The prefix keeps this family apart from native.<key>, so the same name can have a different
// answer in each.
inline constexpr StringSetting ManifestValue{
    .key = "manifest.<key>", .meaning = "the desktop host's manifest entry <key>"};

// ---- attribution and its desktop stand-in ----
inline constexpr StringSetting AttributionDevKey{.key = "attribution.dev_key", .meaning = "attribution SDK developer key"};
// The attribution and ad keys are spelt with underscores, unlike server.releaseUrl. The spelling
// is part of the key, and a camel-case variant counts as undeclared.
inline constexpr BoolSetting AttributionDebug{.key = "attribution.debug", .meaning = "attribution SDK debug mode"};
inline constexpr DoubleSetting AttributionStartDelay{
    .key = "attribution.start_delay", .fallback = 2.0, .min = 0, .max = 3600,
    .meaning = "seconds after start before the attribution SDK starts"};
inline constexpr DoubleSetting AttributionConversionDelay{
    .key = "attribution.conversion_delay", .fallback = 1.0, .min = 0, .max = 3600,
    .meaning = "stand-in: seconds from its start to the conversion data"};
// The limit is 65536, far above the other texts here, because a whole JSON object has to fit. It
// is also the one descriptor that sets anyJson.
inline constexpr StringSetting AttributionConversionData{
    .key = "attribution.conversion_data", .maxLength = 64 * 1024, .anyJson = true,
    .meaning = "stand-in: this install's conversion data (a JSON object); unset: the lookup fails"};

// ---- the simulated ad network ----
inline constexpr DoubleSetting AdsSimFillRate{
    .key = "ads.sim.fill_rate", .fallback = 0.9, .min = 0, .max = 1, .meaning = "share of ad loads that fill"};
// The lower limit of 0 is allowed, which takes the simulated wait out of a load.
inline constexpr DoubleSetting AdsSimLoadLatency{
    .key = "ads.sim.load_latency", .fallback = 1.5, .min = 0, .max = 600, .meaning = "seconds an ad load takes"};
// The fallback is an int constant; brace initialization accepts it for a double because 15
// converts exactly.
inline constexpr DoubleSetting AdsSimVideoSeconds{
    .key = "ads.sim.video_seconds", .fallback = 15, .min = 0, .max = 600, .meaning = "length of a rewarded video, seconds"};
inline constexpr DoubleSetting AdsSimInterstitialSeconds{
    .key = "ads.sim.interstitial_seconds", .fallback = 5, .min = 0, .max = 600,
    .meaning = "length of an interstitial, seconds"};
// With the default, about 3 videos in 10 pay out after the close, so whoever waits for the reward
// must still be listening then. A rate of 0 leaves late_reward_delay without effect.
inline constexpr DoubleSetting AdsSimLateRewardRate{
    .key = "ads.sim.late_reward_rate", .fallback = 0.3, .min = 0, .max = 1,
    .meaning = "share of rewarded videos whose reward comes after the close"};
inline constexpr DoubleSetting AdsSimLateRewardDelay{
    .key = "ads.sim.late_reward_delay", .fallback = 0.5, .min = 0, .max = 600,
    .meaning = "seconds from the close to a late reward"};
// Each revenue limit is checked against 0 to 1000 alone, so the two have to be set as a pair:
// raising this one to 0.5 calls for a revenue_max of at least 0.5 instead of the default 0.3.
inline constexpr DoubleSetting AdsSimRevenueMin{
    .key = "ads.sim.revenue_min", .fallback = 0.01, .min = 0, .max = 1000, .meaning = "least revenue of one show"};
inline constexpr DoubleSetting AdsSimRevenueMax{
    .key = "ads.sim.revenue_max", .fallback = 0.3, .min = 0, .max = 1000, .meaning = "most revenue of one show"};
// The network's signed server-to-server confirmation of a granted reward, with its faults.
inline constexpr StringSetting AdsSimCallbackUrl{
    .key = "ads.sim.callback_url", .meaning = "base URL the reward confirmations go to; server.url when empty"};
// Tells the receiver which key a confirmation was signed with, so it has to change together with
// callback_key.
inline constexpr StringSetting AdsSimCallbackKeyId{
    .key = "ads.sim.callback_key_id", .fallback = "net-1", .maxLength = 64, .meaning = "key id of the confirmations"};
// HMAC uses one shared key, so the receiver must hold the same text. With no fallback given,
// confirmations stay off until a key is set.
inline constexpr StringSetting AdsSimCallbackKey{
    .key = "ads.sim.callback_key", .maxLength = 256, .meaning = "HMAC key of the confirmations; unset: none is sent"};
// Counted from the grant, not the close: with the defaults a late reward is granted 0.5 seconds
// after the close and confirmed at 0.5 + 0.2 = 0.7 seconds.
inline constexpr DoubleSetting AdsSimCallbackDelay{
    .key = "ads.sim.callback_delay", .fallback = 0.2, .min = 0, .max = 3600,
    .meaning = "seconds from a granted reward to its confirmation"};
// Lets a receiver be tried with duplicates, where the second copy must not count as another
// reward.
inline constexpr BoolSetting AdsSimCallbackTwice{
    .key = "ads.sim.callback_twice", .meaning = "every confirmation is sent twice"};
// A lost confirmation is not sent at all, so it gets no answer and callback_retries does not bring
// it back.
inline constexpr DoubleSetting AdsSimCallbackLossRate{
    .key = "ads.sim.callback_loss_rate", .fallback = 0, .min = 0, .max = 1, .meaning = "share of confirmations never sent"};
// Counts the repeats, not the first sending: 3 means up to 4 sendings. With the default delays the
// last goes out at least 0.2 + 3 * 2 = 6.2 seconds after the grant.
inline constexpr IntSetting AdsSimCallbackRetries{
    .key = "ads.sim.callback_retries", .fallback = 3, .min = 0, .max = 100,
    .meaning = "times a confirmation answered with other than 200 is sent again"};
inline constexpr DoubleSetting AdsSimCallbackRetryDelay{
    .key = "ads.sim.callback_retry_delay", .fallback = 2, .min = 0, .max = 3600,
    .meaning = "seconds before a refused confirmation is sent again"};

// ---- system configuration rows: build secrets, read from the settings only ----
inline constexpr StringSetting SysDebugKey{.key = "sys.<id>.debugKey", .meaning = "envelope key, debug server"};
// "<id>" is filled in by the reader: for a package type 3 the key is "sys.3.releaseKey".
inline constexpr StringSetting SysReleaseKey{.key = "sys.<id>.releaseKey", .meaning = "envelope key, release server"};
// A row has a single IV beside its two envelope keys, so changing it touches the debug and the
// release server alike.
inline constexpr StringSetting SysIv{.key = "sys.<id>.iv", .meaning = "envelope IV"};
// Has to belong to the same WeChat app as sys.<id>.wxAPPID, because the token exchange takes both.
inline constexpr StringSetting SysWxAppSecret{.key = "sys.<id>.wxAPPSecret", .meaning = "WeChat app secret"};
inline constexpr StringSetting SysRvId{.key = "sys.<id>.rvID", .meaning = "rewarded video ad unit id"};
inline constexpr StringSetting SysQpId{.key = "sys.<id>.qpID", .meaning = "interstitial ad unit id"};
inline constexpr StringSetting SysBannerId{.key = "sys.<id>.bannerID", .meaning = "banner ad unit id"};
inline constexpr StringSetting SysYsId{.key = "sys.<id>.ysID", .meaning = "native ad unit id"};
// A unit of its own beside qpID; setting one does not set the other.
inline constexpr StringSetting SysCtId{.key = "sys.<id>.ctID", .meaning = "new-interstitial ad unit id"};

// ---- system configuration rows: a setting overrides the shipped table's value ----
inline constexpr StringSetting SysAppName{.key = "sys.<id>.appName", .meaning = "application name"};
inline constexpr StringSetting SysPackageName{.key = "sys.<id>.packageName", .meaning = "package name"};
inline constexpr StringSetting SysYsxy{.key = "sys.<id>.ysxy", .meaning = "privacy policy URL"};
inline constexpr StringSetting SysFwxy{.key = "sys.<id>.fwxy", .meaning = "terms of service URL"};
inline constexpr StringSetting SysLink{.key = "sys.<id>.link", .meaning = "web site"};
inline constexpr StringSetting SysEmail{.key = "sys.<id>.email", .meaning = "support mail address"};
// Kept per package type, whereas attribution.dev_key is one value for the whole program.
inline constexpr StringSetting SysAf{.key = "sys.<id>.af", .meaning = "attribution app key"};
inline constexpr StringSetting SysTgaKey{.key = "sys.<id>.tgaKey", .meaning = "analytics app key"};
// An app key belongs to a project on one analytics server, so an override here usually needs a
// matching tgaKey.
inline constexpr StringSetting SysTgaUrl{.key = "sys.<id>.tgaUrl", .meaning = "analytics server URL"};
// The key names follow no single style (rvID, um_key, VantorAPPKEY), so copy them from here
// instead of deriving them from the constant's name.
inline constexpr StringSetting SysVantorAppKey{.key = "sys.<id>.VantorAPPKEY", .meaning = "ad mediation app key"};
inline constexpr StringSetting SysVantorAppId{.key = "sys.<id>.VantorAPPID", .meaning = "ad mediation app id"};
inline constexpr StringSetting SysOpenId{.key = "sys.<id>.openID", .meaning = "open platform id"};
inline constexpr StringSetting SysUmKey{.key = "sys.<id>.um_key", .meaning = "statistics SDK key"};
inline constexpr StringSetting SysCsjId{.key = "sys.<id>.csj_id", .meaning = "ad network app id"};
inline constexpr StringSetting SysCsjSlotId{.key = "sys.<id>.csj_slot_id", .meaning = "ad network slot id"};
// Goes with device.checkUrl, which is shared by all package types while the key is set for each.
inline constexpr StringSetting SysAliyunKey{.key = "sys.<id>.aliyun_key", .meaning = "device check key"};
inline constexpr StringSetting SysWxAppId{.key = "sys.<id>.wxAPPID", .meaning = "WeChat app id"};
// Holds a name that refers to a configuration, not the configuration itself.
inline constexpr StringSetting SysWdConfig{.key = "sys.<id>.wd_config", .meaning = "withdrawal configuration name"};
inline constexpr StringSetting SysSourceId{.key = "sys.<id>.source_id", .meaning = "source id told to the server"};
// The upper limit is the largest signed 32-bit value, so an accepted id fits an int32, and
// negative ids are refused.
inline constexpr IntSetting SysDebugId{
    .key = "sys.<id>.debugID", .min = 0, .max = 2'147'483'647, .meaning = "app id on the debug server"};
// Pairs with releaseKey as debugID does with debugKey: switching the server type means switching
// both the id and the key.
inline constexpr IntSetting SysReleaseId{
    .key = "sys.<id>.releaseID", .min = 0, .max = 2'147'483'647, .meaning = "app id on the release server"};

// All of the above, for the registry of a program and the README check.
std::span<const engine::SettingDef> All();

// One warning per key in the settings that neither the engine nor the game declares: a
// misspelling or a leftover, which would otherwise be ignored without a word.
void WarnUndeclared(const engine::Settings& settings);

}  // namespace setting
