/*
 * Decides ad visibility and test group from the host's channel, the app version setting and the
 * common configuration. Each call reads its inputs afresh, so a changed configuration takes effect
 * on the next call.
 */
#include "game/services/ads/ChannelMa.h"

#include <algorithm>
#include <charconv>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "game/framework/util/SettingKeys.h"
#include "game/net/CommHttpDataManager.h"
#include "game/services/HostHooks.h"

std::string ChannelMa::appVersion() {
    engine::Engine* e = engine::Engine::current();
    return e ? e->settings().get(setting::AppVersion) : std::string(setting::AppVersion.fallback);
}

int ChannelMa::getVersionCode() {
    std::string version = appVersion();
    std::string digits;
    for (char c : version)
        if (c != '.') digits += c;
    int code = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    // from_chars stops at the first character that is not a digit, so the end check rejects
    // suffixes: "1.2b" becomes "12b", parses as 12 and still yields 0. A number too large for int
    // is caught by ec.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        engine::Log::error("ChannelMa", "app version \"" + version + "\" is not a version; code 0");
        return 0;
    }
    return code;
}

bool ChannelMa::isShowAd() {
    std::string channel = HostHooks::getChannel();
    int code = getVersionCode();
    CommConfigBean config = CommHttpDataManager::Instance().getCommConfig();
    // Only an explicit listing hides ads: with no channel list, or no entry for this channel, the
    // answer is true.
    if (!config.channels) return true;
    auto entry = std::find_if(config.channels->begin(), config.channels->end(),
                              [&](const ChannelInfo& c) { return c.channel == channel; });
    if (entry == config.channels->end()) return true;
    return std::find(entry->version.begin(), entry->version.end(), code) == entry->version.end();
}

std::string ChannelMa::getTestType() {
    int userType = CommHttpDataManager::Instance().getCommConfig().user_type;
    if (userType == 1) return "A";
    if (userType == 2) return "B";
    // Any other user type falls back to the parity of the user ID: 7 gives "B", 8 gives "A".
    return CommHttpDataManager::Instance().getUserInfo().ID % 2 != 0 ? "B" : "A";
}
