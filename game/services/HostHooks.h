#pragma once
// The few host calls that ads and analytics need, as replaceable functions (tests swap one
// without standing up a host). By default each goes to the host bridge (AndroidSend).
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
