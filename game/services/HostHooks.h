#pragma once
// The few host calls that ads and analytics need, as replaceable functions, so these services do
// not depend on how the host bridge is reached. Until the bridge is wired in, the defaults serve
// a desktop build: the channel comes from the setting "channel" (else "yingyongbao", the host's
// own fallback), a toast is a log line, and the splash record and the anti-fraud id are empty.
//
// Every hook is called on the main thread, or on the ad SDK's thread while the main thread waits
// for it (see SimulatedAdSdk), never concurrently with the main thread.

#include <functional>
#include <string>

class HostHooks {
public:
    std::function<std::string()> channel;              // distribution channel
    std::function<void(const std::string&)> showToast;  // short tip on screen
    std::function<std::string()> splashAdInfo;         // splash revenue record (JSON), "" when none
    std::function<std::string()> udd;                  // anti-fraud device id, "" when none

    // The hooks in force; Singletons::resetAll() restores the defaults.
    static HostHooks& current();

    static std::string getChannel();
    static void toast(const std::string& text);
    static std::string getSplashAdInfo();
    static std::string getUDD();
};
