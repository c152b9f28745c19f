#pragma once
// The host on a desktop: what the phone's host activity does, done with the engine.
//
//   showToast        a ToastView tip over the game (and a log line)
//   getNativeResVal  "channel": the setting "channel" (default "desktop"); other keys: the
//                    setting "native.<key>", else the key itself
//   loginWx          answers kLoginDelay seconds later on the engine clock through
//                    AndroidSend::deliverToken with a code (setting "host.wxCode", else a fresh
//                    "desktop-" + 16 hex code); the code is never logged
//   requestPermission  answers at once through AndroidSend::deliverGoMain("granted")
//   vibrator         engine backend vibrate
//   openWeb          the system browser (engine backend openUrl); a failure is logged
//   shareWeb, share, shareSys
//                    a JSON file per share in <data dir>/share-outbox/ (share-<n>.json, image
//                    shares also copy the picture beside it as share-<n>.<ext>), then the tip
//                    "已保存分享内容"
//   InstallApk       logged (a desktop build is updated by its installer)
//   getAndroidId     AndroidSend::deviceUniqueId()
//   getUDD                 the setting host.udd ("" when unset)
//   getALiYunSession, getSplashAdInfo  ""

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/Node.h"
#include "game/services/Host.h"

namespace engine {
class Engine;
}
class ToastView;

class DesktopHost final : public Host {
public:
    static constexpr double kLoginDelay = 0.5;
    static constexpr const char* kShareSavedTip = "已保存分享内容";

    explicit DesktopHost(engine::Engine& engine);

    void showToast(const std::string& text) override;
    std::string getNativeResVal(const std::string& key) override;
    void loginWx() override;
    void requestPermission() override;
    void vibrator(int milliseconds) override;
    std::string getSplashAdInfo() override { return {}; }
    std::string getAndroidId() override;
    std::string getUDD() override;  // setting host.udd
    std::string getALiYunSession() override { return {}; }
    void InstallApk(const std::string& filePath) override;
    void openWeb(const std::string& url, const std::string& title) override;
    void shareWeb(const std::string& title, const std::string& content, const std::string& url, int index,
                  const std::string& openid) override;
    void share(const std::string& imagePath, int index) override;
    void shareSys(const std::string& content, const std::string& imagePath) override;
    std::string getCpuName() override { return "desktop"; }
    std::string getBrand() override { return "desktop"; }
    bool hsaSimCard() override { return false; }
    void sendMsg(const std::string& text) override;
    void sendMsgWithUserId(const std::string& userId, const std::string& text) override;
    std::string getNativeValue(const std::string& key) override;
    void onEventRegister(const std::string& way, bool success) override;
    std::string getManifestInfo(const std::string& key) override;
    std::string getDeviceInfo() override;

    std::filesystem::path outboxDir() const;
    // The tip view, made on first use (null before the first tip).
    ToastView* toast() const;

private:
    engine::Node& anchor();
    // Writes the next share-<n>.json; `image` (may be empty) is copied beside it.
    void writeShare(nlohmann::ordered_json record, const std::string& image);

    engine::Engine& engine_;
    engine::NodeRef anchor_;  // persistent owner of the login wait
    engine::NodeRef toastNode_;
};
