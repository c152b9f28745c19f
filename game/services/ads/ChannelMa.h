#pragma once
// Per distribution channel and app version: whether ad-related entries are shown, and which test
// group ("A" or "B") the player is in. No state of its own.
//
// The app version is the setting "app.version" (setting::AppVersion); its version code is the
// text without dots read as a decimal number (1.0.12 -> 1012).

#include <string>

#include "game/framework/util/Singleton.h"

class ChannelMa : public Singleton<ChannelMa> {
public:
    // False when the configuration's `channels` entry for this channel lists this version code.
    bool isShowAd();
    int getVersionCode();
    std::string getTestType();

    static std::string appVersion();

private:
    friend class Singleton<ChannelMa>;
    ChannelMa() = default;
};
