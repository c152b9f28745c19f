/*
 * Passes the host calls of ads and analytics through one set of replaceable functions. The static
 * calls fetch the set from current() each time, so a swapped hook takes effect at the next call;
 * an emptied hook yields an empty string or does nothing.
 */
#include "game/services/HostHooks.h"

#include "game/framework/util/Singletons.h"
#include "game/services/AndroidSend.h"

namespace {

HostHooks defaults() {
    HostHooks h;
    h.channel = [] { return AndroidSend::getChannel(); };
    h.showToast = [](const std::string& text) { AndroidSend::showToast(text); };
    h.splashAdInfo = [] { return AndroidSend::getSplashAdInfo(); };
    h.udd = [] { return AndroidSend::getUDD(); };
    return h;
}

// Assigns into the existing object, so references handed out by current() stay valid.
void resetHooks() { HostHooks::current() = defaults(); }

}  // namespace

HostHooks& HostHooks::current() {
    static HostHooks hooks = defaults();
    // A static initializer runs once, so the reset is registered a single time however often
    // current() is called.
    static bool registered = (Singletons::registerReset(&resetHooks), true);
    (void)registered;
    return hooks;
}

std::string HostHooks::getChannel() {
    auto& h = current();
    return h.channel ? h.channel() : std::string();
}

void HostHooks::toast(const std::string& text) {
    auto& h = current();
    if (h.showToast) h.showToast(text);
}

std::string HostHooks::getSplashAdInfo() {
    auto& h = current();
    return h.splashAdInfo ? h.splashAdInfo() : std::string();
}

std::string HostHooks::getUDD() {
    auto& h = current();
    return h.udd ? h.udd() : std::string();
}
