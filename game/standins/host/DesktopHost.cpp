/*
 * Serves the game's host calls on a desktop from the engine's settings, backend, HTTP client and
 * timer, and by writing files. Lookups return at once, while login and permission results travel
 * back through AndroidSend instead of a return value. The three share calls each build an ordered
 * JSON record and hand it to writeShare, which numbers it, saves it and shows the tip through
 * showToast. The two node references are filled on first need, so constructing the host creates no
 * nodes.
 */
#include "game/standins/host/DesktopHost.h"

#include <fstream>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/net/Http.h"
#include "game/framework/util/SettingKeys.h"
#include "game/services/AndroidSend.h"
#include "game/services/ToastView.h"
#include "protocol/Envelope.h"

#include <nlohmann/json.hpp>

namespace {

constexpr const char* kDesktopHostTag = "DesktopHost";

// The digits come from the engine's own generator, so the text depends on that generator's state.
// A count of zero or less gives an empty string.
std::string randomHex(engine::Engine& engine, int digits) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < digits; ++i) out += kHex[engine.random().range(0, 16)];
    return out;
}

}  // namespace

DesktopHost::DesktopHost(engine::Engine& engine) : engine_(engine) {}

// Makes the node again whenever the reference yields null, so callers can use the result without a
// check. It is marked persistent because the login wait hangs on it and should not depend on a
// node of the current scene.
engine::Node& DesktopHost::anchor() {
    if (engine::Node* n = anchor_.get()) return *n;
    engine::Node& n = engine_.createNode("DesktopHost");
    n.markPersistent();
    anchor_ = &n;
    return n;
}

// Also null when the node exists but carries no ToastView; showToast then makes a new view.
ToastView* DesktopHost::toast() const {
    engine::Node* n = toastNode_.get();
    return n ? n->getComponent<ToastView>() : nullptr;
}

void DesktopHost::showToast(const std::string& text) {
    engine::Log::info(kDesktopHostTag, "toast: " + text);
    ToastView* view = toast();
    if (!view) {
        view = &ToastView::create(engine_);
        // Only the node is remembered, and the view is looked up from it for each tip, so no view
        // pointer is kept between calls.
        toastNode_ = &view->node();
    }
    view->show(text);
}

std::string DesktopHost::getNativeResVal(const std::string& key) {
    if (key == "channel") return engine_.settings().get(setting::Channel);
    // A key with no stored value comes back as itself: "app_name" without a setting returns
    // "app_name", not an empty string.
    return engine_.settings().find(setting::NativeValue, key).value_or(key);
}

// Takes the HTTP path only when both the test account and the API address are set, otherwise the
// timed local path. A failed HTTP answer is logged and ends there: no token is delivered and the
// local code is not tried instead.
void DesktopHost::loginWx() {
    // With a test account the open-platform stand-in hands out a real code for it, as the
    // WeChat app would after the player agreed.
    const std::string account = engine_.settings().get(setting::HostWxAccount);
    const std::string api = engine_.settings().get(setting::WxApiUrl);
    if (!account.empty() && !api.empty()) {
        engine::Log::info(kDesktopHostTag, "loginWx: authorising the test account");
        // Trailing slashes are cut so the joined path has a single one: "api//" becomes
        // "api/wx/authorize".
        std::string base = api;
        while (!base.empty() && base.back() == '/') base.pop_back();
        // The callback captures nothing, so it does not need this host to be alive when the answer
        // arrives.
        engine_.http().get(base + "/wx/authorize?account=" + protocol::urlEscape(account), [](engine::HttpResponse r) {
            // Parsing with exceptions off turns bad JSON into a discarded value, which is not an
            // object. The one test below therefore covers a bad status, bad text and a missing or
            // non-text code.
            auto j = r.status == 200 ? nlohmann::json::parse(r.body, nullptr, false) : nlohmann::json();
            if (!j.is_object() || !j.contains("code") || !j["code"].is_string()) {
                engine::Log::warn(kDesktopHostTag, "loginWx: the stand-in gave no code (status " + std::to_string(r.status) + ")");
                return;
            }
            AndroidSend::deliverToken(j["code"].get<std::string>());
        });
        return;
    }
    std::string code = engine_.settings().get(setting::HostWxCode);
    if (code.empty()) code = "desktop-" + randomHex(engine_, 16);
    engine::Log::info(kDesktopHostTag, "loginWx: authorising");
    // The code is captured by value because the local string is gone when the timer fires.
    engine_.after(anchor(), kLoginDelay, [code] { AndroidSend::deliverToken(code); });
}

void DesktopHost::requestPermission() {
    engine::Log::info(kDesktopHostTag, "requestPermission: granted");
    // The answer is delivered before this method returns, so the caller must be ready to receive
    // it inside its own call.
    AndroidSend::deliverGoMain("granted");
}

void DesktopHost::vibrator(int milliseconds) { engine_.backend().vibrate(milliseconds); }

std::string DesktopHost::getUDD() { return engine_.settings().get(setting::HostUdd); }

std::string DesktopHost::getAndroidId() { return AndroidSend::deviceUniqueId(); }

void DesktopHost::InstallApk(const std::string& filePath) {
    engine::Log::info(kDesktopHostTag, "InstallApk: " + filePath + " (the desktop build is updated by its installer)");
}

void DesktopHost::openWeb(const std::string& url, const std::string& title) {
    if (!engine_.backend().openUrl(url)) engine::Log::warn(kDesktopHostTag, "openWeb: could not open \"" + title + "\" " + url);
}

std::filesystem::path DesktopHost::outboxDir() const {
    return std::filesystem::path(engine_.dataDir()) / "share-outbox";
}

// Throws std::runtime_error when the directory or the JSON file cannot be written. A picture that
// cannot be copied only costs a warning and an empty "imageCopy", and the share is still saved.
void DesktopHost::writeShare(nlohmann::ordered_json record, const std::string& image) {
    namespace fs = std::filesystem;
    const fs::path dir = outboxDir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw std::runtime_error("cannot make " + dir.string() + ": " + ec.message());
    // Numbered after the highest number already there, so shares sort in the order made.
    int next = 1;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string stem = entry.path().stem().string();
        // Numbers are compared as integers, so share-10 counts as later than share-9. With
        // share-2.json and share-7.png present, next becomes 8; a name such as "share-old" reads
        // as 0 and changes nothing.
        if (stem.rfind("share-", 0) == 0) next = std::max(next, std::atoi(stem.c_str() + 6) + 1);
    }
    const std::string base = "share-" + std::to_string(next);
    if (!image.empty()) {
        // The copy shares the record's number and keeps its own extension: "photo.png" in share 8
        // becomes share-8.png. It is made before the JSON is written because the record must name
        // it.
        fs::path copy = dir / (base + fs::path(image).extension().string());
        fs::copy_file(image, copy, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            engine::Log::warn(kDesktopHostTag, "share: cannot copy the picture " + image + ": " + ec.message());
            record["imageCopy"] = "";
        } else {
            record["imageCopy"] = copy.filename().string();
        }
    }
    const fs::path file = dir / (base + ".json");
    std::ofstream out(file, std::ios::binary);
    out << record.dump(2) << "\n";
    // A failed open leaves the stream in a failed state too, so this test covers both opening and
    // writing, and the tip is skipped on either.
    if (!out) throw std::runtime_error("cannot write " + file.string());
    engine::Log::info(kDesktopHostTag, "share saved to " + file.string());
    showToast(kShareSavedTip);
}

void DesktopHost::shareWeb(const std::string& title, const std::string& content, const std::string& url, int index,
                           const std::string& openid) {
    nlohmann::ordered_json r;
    r["kind"] = "web";
    // Here index 1 means chat, whereas share() uses index 0 for chat; the raw index is recorded as
    // well.
    r["target"] = index == 1 ? "chat" : "moments";
    r["title"] = title;
    r["content"] = content;
    r["url"] = url;
    r["index"] = index;
    r["openid"] = openid;
    writeShare(std::move(r), "");
}

void DesktopHost::share(const std::string& imagePath, int index) {
    nlohmann::ordered_json r;
    r["kind"] = "image";
    r["target"] = index == 0 ? "chat" : "moments";
    r["image"] = imagePath;
    r["index"] = index;
    writeShare(std::move(r), imagePath);
}

void DesktopHost::shareSys(const std::string& content, const std::string& imagePath) {
    nlohmann::ordered_json r;
    r["kind"] = "system";
    r["content"] = content;
    r["image"] = imagePath;
    writeShare(std::move(r), imagePath);
}

void DesktopHost::sendMsg(const std::string& text) { engine::Log::info(kDesktopHostTag, "sendMsg: " + text); }

void DesktopHost::sendMsgWithUserId(const std::string& userId, const std::string& text) {
    engine::Log::info(kDesktopHostTag, "sendMsgWithUserId " + userId + ": " + text);
}

// Reads the same settings group as getNativeResVal, but without falling back to the key and
// without special treatment of "channel".
std::string DesktopHost::getNativeValue(const std::string& key) { return engine_.settings().get(setting::NativeValue, key); }

void DesktopHost::onEventRegister(const std::string& way, bool success) {
    engine::Log::info(kDesktopHostTag, "onEventRegister " + way + (success ? " ok" : " failed"));
}

std::string DesktopHost::getManifestInfo(const std::string& key) {
    return engine_.settings().get(setting::ManifestValue, key);
}

// Built from the host's own getters, so the id and channel match what separate calls return.
std::string DesktopHost::getDeviceInfo() {
    nlohmann::ordered_json r;
    r["brand"] = getBrand();
    r["model"] = "desktop";
    r["androidId"] = getAndroidId();
    r["channel"] = getNativeResVal("channel");
    return r.dump();
}
