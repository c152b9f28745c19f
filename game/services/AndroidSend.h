#pragma once
// The game's calls into the host activity. Every call catches whatever the host throws, logs it
// ("AndroidSend>>>><method> failed: ...") and returns the fallback, so nothing reaches the caller:
//
//   showToast, loginWx (returns false), requestPermission, vibrator, InstallApk, openWeb,
//   shareWeb, share, shareSys, sendMsg, sendMsgWithUserId, onEventRegister  -> nothing
//   getNativeResVal(key) -> key        getChannel() -> "yingyongbao"
//   getAndroidId()       -> deviceUniqueId()
//   getSplashAdInfo, getUDD, getALiYunSession, getCpuName, getBrand, getNativeValue,
//   getManifestInfo, getDeviceInfo -> ""      hsaSimCard() -> false
//
// The host is the one the program's host maker makes over the current engine unless setHost() gave
// another. Main-thread only.

#include <functional>
#include <memory>
#include <string>

#include "game/services/Host.h"

namespace engine {
class Engine;
}

class AndroidSend {
public:
    using Answer = std::function<void(std::string)>;

    static void showToast(const std::string& text);
    static std::string getNativeResVal(const std::string& key);
    // The distribution channel (getNativeResVal("channel")).
    static std::string getChannel();
    // False when the host call failed; the caller then reports "微信登录失败" itself.
    static bool loginWx();
    static void requestPermission();
    static void vibrator(int milliseconds);
    static std::string getSplashAdInfo();
    static std::string getAndroidId();
    static std::string getUDD();
    static std::string getALiYunSession();
    static void InstallApk(const std::string& filePath);
    static void openWeb(const std::string& url, const std::string& title);
    static void shareWeb(const std::string& title, const std::string& content, const std::string& url, int index,
                         const std::string& openid);
    static void share(const std::string& imagePath, int index);
    static void shareSys(const std::string& content, const std::string& imagePath);
    static std::string getCpuName();
    static std::string getBrand();
    static bool hsaSimCard();
    static void sendMsg(const std::string& text);
    static void sendMsgWithUserId(const std::string& userId, const std::string& text);
    static std::string getNativeValue(const std::string& key);
    static void onEventRegister(const std::string& way, bool success);
    static std::string getManifestInfo(const std::string& key);
    static std::string getDeviceInfo();

    // How the host is made on first use, over the current engine; the program sets it once
    // (the desktop build makes its desktop host).
    using HostMaker = std::function<std::shared_ptr<Host>(engine::Engine&)>;
    static void setHostMaker(HostMaker maker);
    // Replaces the host (null: a new one from the maker on next use).
    static void setHost(std::shared_ptr<Host> host);
    static Host* host();

    // Where the host's later answers go: the start-up object's goMain and the login object's
    // getToken. Unset answers are logged and dropped.
    static void setGoMain(Answer fn);
    static void setGetToken(Answer fn);
    static void deliverGoMain(const std::string& message);
    static void deliverToken(const std::string& code);

    // This installation's device id: 16 hex digits made once from the engine's random service and
    // kept in the preferences ("device_unique_id"); the setting "device.id" overrides it.
    static std::string deviceUniqueId();

    // Drops the host and the answers (tests, through Singletons).
    static void Reset();
};
