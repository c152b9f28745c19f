#include "game/services/HostHooks.h"

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "game/framework/util/Singletons.h"

namespace {

HostHooks defaults() {
    HostHooks h;
    h.channel = [] {
        engine::Engine* e = engine::Engine::current();
        return e ? e->settings().getString("channel", "yingyongbao") : std::string("yingyongbao");
    };
    h.showToast = [](const std::string& text) { engine::Log::info("toast", text); };
    h.splashAdInfo = [] { return std::string(); };
    h.udd = [] { return std::string(); };
    return h;
}

void resetHooks() { HostHooks::current() = defaults(); }

}  // namespace

HostHooks& HostHooks::current() {
    static HostHooks hooks = defaults();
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
