#pragma once
// The host activity behind AndroidSend: every method the game calls on it, by the host's names.
// An implementation may throw; AndroidSend catches, logs and answers with the fallback.
//
// Answers that come later are handed back through AndroidSend::deliverGoMain (after
// requestPermission) and AndroidSend::deliverToken (after loginWx), on the main thread.

#include <string>

class Host {
public:
    virtual ~Host() = default;

    virtual void showToast(const std::string& text) = 0;
    virtual std::string getNativeResVal(const std::string& key) = 0;
    virtual void loginWx() = 0;
    virtual void requestPermission() = 0;
    virtual void vibrator(int milliseconds) = 0;
    virtual std::string getSplashAdInfo() = 0;
    virtual std::string getAndroidId() = 0;
    virtual std::string getUDD() = 0;
    virtual std::string getALiYunSession() = 0;
    virtual void InstallApk(const std::string& filePath) = 0;
    virtual void openWeb(const std::string& url, const std::string& title) = 0;
    // index 1: chat, 0: moments.
    virtual void shareWeb(const std::string& title, const std::string& content, const std::string& url, int index,
                          const std::string& openid) = 0;
    // index 0: chat, 1: moments.
    virtual void share(const std::string& imagePath, int index) = 0;
    virtual void shareSys(const std::string& content, const std::string& imagePath) = 0;

    // Device heuristics and messages no game flow depends on.
    virtual std::string getCpuName() = 0;
    virtual std::string getBrand() = 0;
    virtual bool hsaSimCard() = 0;
    virtual void sendMsg(const std::string& text) = 0;
    virtual void sendMsgWithUserId(const std::string& userId, const std::string& text) = 0;
    virtual std::string getNativeValue(const std::string& key) = 0;
    virtual void onEventRegister(const std::string& way, bool success) = 0;
    virtual std::string getManifestInfo(const std::string& key) = 0;
    virtual std::string getDeviceInfo() = 0;
};
