/*
 * Passes the game's calls to a host object that is made on first use, and keeps host failures away
 * from the caller. Most calls go through guarded, which finds the host, runs the call and replaces
 * a failure with a fallback value. Answers that come later travel the other way, through deliver
 * to a receiver set beforehand. The host and the receivers share one State, which Reset empties;
 * the maker is kept outside it.
 */
#include "game/services/AndroidSend.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/store/Prefs.h"
#include "game/framework/util/SettingKeys.h"
#include "game/framework/util/Singletons.h"

namespace {

constexpr const char* kAndroidSendTag = "AndroidSend";
constexpr const char* kDeviceIdKey = "device_unique_id";

// What Reset clears. The host is shared, so it can live on elsewhere after being dropped here.
struct State {
    std::shared_ptr<Host> host;
    AndroidSend::Answer goMain;
    AndroidSend::Answer getToken;
};

// A static inside the function is made on first use, so calls during static start-up of other
// files find it ready.
State& state() {
    static State s;
    return s;
}

// Kept apart from State so that Reset leaves it alone and the next call can make a new host.
AndroidSend::HostMaker& hostMaker() {
    static AndroidSend::HostMaker maker;
    return maker;
}

// Returns the current host or makes one. It throws when there is no engine or no maker, so callers
// need a catch of their own. A host given by setHost is used even without an engine.
Host& requireHost() {
    State& s = state();
    if (!s.host) {
        engine::Engine* eng = engine::Engine::current();
        if (!eng) throw std::runtime_error("no host and no engine to make one for");
        if (!hostMaker()) throw std::runtime_error("no host bound: the program sets AndroidSend::setHostMaker");
        s.host = hostMaker()(*eng);
        Singletons::registerReset(&AndroidSend::Reset);
    }
    return *s.host;
}

// Runs a host call; any failure is logged and the fallback returned.
template <class R, class Fn>
R guarded(const char* method, R fallback, Fn&& fn) {
    // requireHost runs inside the try, so a missing engine or maker ends in the fallback just as a
    // failing host call does.
    try {
        return fn(requireHost());
    } catch (const std::exception& e) {
        engine::Log::error(kAndroidSendTag, std::string(method) + " failed: " + e.what());
    } catch (...) {
        engine::Log::error(kAndroidSendTag, std::string(method) + " failed: unknown error");
    }
    return fallback;
}

// guarded has to return something, so the call is wrapped to give a bool that is then ignored.
template <class Fn>
void guardedVoid(const char* method, Fn&& fn) {
    guarded<bool>(method, false, [&](Host& h) {
        fn(h);
        return true;
    });
}

// Runs a receiver and keeps its exceptions here, so they do not reach the code that delivers the
// answer. The log lines name the kind of answer and leave out the value, because it may be a login
// code.
void deliver(const char* what, const AndroidSend::Answer& fn, const std::string& value) {
    if (!fn) {
        engine::Log::warn(kAndroidSendTag, std::string(what) + " arrived with no receiver; dropped");
        return;
    }
    try {
        fn(value);
    } catch (const std::exception& e) {
        engine::Log::error(kAndroidSendTag, std::string(what) + " receiver failed: " + e.what());
    } catch (...) {
        engine::Log::error(kAndroidSendTag, std::string(what) + " receiver failed: unknown error");
    }
}

}  // namespace

void AndroidSend::showToast(const std::string& text) {
    guardedVoid("showToast", [&](Host& h) { h.showToast(text); });
}

std::string AndroidSend::getNativeResVal(const std::string& key) {
    // The key itself is the fallback: a failed lookup of "title" returns "title".
    return guarded<std::string>("getNativeResVal", key, [&](Host& h) { return h.getNativeResVal(key); });
}

std::string AndroidSend::getChannel() {
    // Asks the host directly, because going through getNativeResVal would turn a failure into the
    // text "channel" instead of the default channel.
    return guarded<std::string>("getChannel", "yingyongbao", [](Host& h) { return h.getNativeResVal("channel"); });
}

// True means only that the host call did not throw. The login code comes later, through
// deliverToken.
bool AndroidSend::loginWx() {
    return guarded<bool>("loginWx", false, [](Host& h) {
        h.loginWx();
        return true;
    });
}

void AndroidSend::requestPermission() {
    guardedVoid("requestPermission", [](Host& h) { h.requestPermission(); });
}

void AndroidSend::vibrator(int milliseconds) {
    guardedVoid("vibrator", [&](Host& h) { h.vibrator(milliseconds); });
}

std::string AndroidSend::getSplashAdInfo() {
    return guarded<std::string>("getSplashAdInfo", "", [](Host& h) { return h.getSplashAdInfo(); });
}

std::string AndroidSend::getAndroidId() {
    // Written out instead of using guarded, whose fallback is worked out before the call:
    // deviceUniqueId would then run each time and could create and store an id that nobody needs.
    try {
        return requireHost().getAndroidId();
    } catch (const std::exception& e) {
        engine::Log::error(kAndroidSendTag, std::string("getAndroidId failed: ") + e.what());
    } catch (...) {
        engine::Log::error(kAndroidSendTag, "getAndroidId failed: unknown error");
    }
    return deviceUniqueId();
}

std::string AndroidSend::getUDD() {
    return guarded<std::string>("getUDD", "", [](Host& h) { return h.getUDD(); });
}

std::string AndroidSend::getALiYunSession() {
    return guarded<std::string>("getALiYunSession", "", [](Host& h) { return h.getALiYunSession(); });
}

void AndroidSend::InstallApk(const std::string& filePath) {
    guardedVoid("InstallApk", [&](Host& h) { h.InstallApk(filePath); });
}

void AndroidSend::openWeb(const std::string& url, const std::string& title) {
    guardedVoid("openWeb", [&](Host& h) { h.openWeb(url, title); });
}

void AndroidSend::shareWeb(const std::string& title, const std::string& content, const std::string& url, int index,
                           const std::string& openid) {
    guardedVoid("shareWeb", [&](Host& h) { h.shareWeb(title, content, url, index, openid); });
}

void AndroidSend::share(const std::string& imagePath, int index) {
    guardedVoid("share", [&](Host& h) { h.share(imagePath, index); });
}

void AndroidSend::shareSys(const std::string& content, const std::string& imagePath) {
    guardedVoid("shareSys", [&](Host& h) { h.shareSys(content, imagePath); });
}

std::string AndroidSend::getCpuName() {
    return guarded<std::string>("getCpuName", "", [](Host& h) { return h.getCpuName(); });
}

std::string AndroidSend::getBrand() {
    return guarded<std::string>("getBrand", "", [](Host& h) { return h.getBrand(); });
}

bool AndroidSend::hsaSimCard() {
    return guarded<bool>("hsaSimCard", false, [](Host& h) { return h.hsaSimCard(); });
}

void AndroidSend::sendMsg(const std::string& text) {
    guardedVoid("sendMsg", [&](Host& h) { h.sendMsg(text); });
}

void AndroidSend::sendMsgWithUserId(const std::string& userId, const std::string& text) {
    guardedVoid("sendMsgWithUserId", [&](Host& h) { h.sendMsgWithUserId(userId, text); });
}

std::string AndroidSend::getNativeValue(const std::string& key) {
    return guarded<std::string>("getNativeValue", "", [&](Host& h) { return h.getNativeValue(key); });
}

void AndroidSend::onEventRegister(const std::string& way, bool success) {
    guardedVoid("onEventRegister", [&](Host& h) { h.onEventRegister(way, success); });
}

std::string AndroidSend::getManifestInfo(const std::string& key) {
    return guarded<std::string>("getManifestInfo", "", [&](Host& h) { return h.getManifestInfo(key); });
}

std::string AndroidSend::getDeviceInfo() {
    return guarded<std::string>("getDeviceInfo", "", [](Host& h) { return h.getDeviceInfo(); });
}

// A host already made stays in use; the new maker counts once Reset or setHost(nullptr) has
// dropped it.
void AndroidSend::setHostMaker(HostMaker maker) { hostMaker() = std::move(maker); }

// Dropping the old host may destroy it, so a pointer taken earlier from host() must not be used
// after this.
void AndroidSend::setHost(std::shared_ptr<Host> host) {
    state().host = std::move(host);
    Singletons::registerReset(&AndroidSend::Reset);
}

// The pointer is borrowed from State. Fetch it again after setHost or Reset instead of keeping it.
Host* AndroidSend::host() {
    try {
        return &requireHost();
    } catch (const std::exception& e) {
        engine::Log::error(kAndroidSendTag, std::string("no host: ") + e.what());
        return nullptr;
    }
}

// The reset is registered here as well, since a receiver can be set before any host exists.
void AndroidSend::setGoMain(Answer fn) {
    state().goMain = std::move(fn);
    Singletons::registerReset(&AndroidSend::Reset);
}

void AndroidSend::setGetToken(Answer fn) {
    state().getToken = std::move(fn);
    Singletons::registerReset(&AndroidSend::Reset);
}

void AndroidSend::deliverGoMain(const std::string& message) { deliver("goMain", state().goMain, message); }

// The code is a credential: it is handed on, never logged.
void AndroidSend::deliverToken(const std::string& code) { deliver("getToken", state().getToken, code); }

// Looks in three places in order: the setting, the stored id, then a new random one. Without an
// engine it returns an empty string, so callers must allow for that.
std::string AndroidSend::deviceUniqueId() {
    engine::Engine* eng = engine::Engine::current();
    if (!eng) return {};
    // The setting is returned as it stands, with no length check, and is not copied to the
    // preferences.
    if (auto fixed = eng->settings().find(setting::DeviceId)) return *fixed;
    engine::Prefs& prefs = eng->prefs();
    std::string id = prefs.getString(kDeviceIdKey);
    // Only the length is tested. A stored text of any other length, the empty one included, is
    // replaced by a new id.
    if (id.size() == 16) return id;
    static const char kHex[] = "0123456789abcdef";
    id.clear();
    // The index has to stay within 0 to 15, since kHex[16] is the terminating zero. A draw of 10
    // adds "a".
    for (int i = 0; i < 16; ++i) id += kHex[eng->random().range(0, 16)];
    // A failed write is only logged, and this call still returns the new id.
    if (!prefs.setString(kDeviceIdKey, id))
        engine::Log::warn(kAndroidSendTag, "device id could not be stored; it will change on the next start");
    return id;
}

// Leaves the maker in place, so the next host call builds a fresh host; the receivers have to be
// set again.
void AndroidSend::Reset() {
    State& s = state();
    s.host.reset();
    s.goMain = nullptr;
    s.getToken = nullptr;
}
