/*
 * Checks the static AndroidSend bridge, which passes game calls on to a Host and carries the
 * host's answers back to the game. Two hosts written here throw on purpose, to show that a failure
 * ends as a log line and a fallback value and does not reach the caller. The remaining tests use
 * the host the fixture leaves in place, and cover the channel, the permission and token receivers,
 * and the device id. Channel and device id are read through the engine settings, so a change there
 * shows in the next call.
 */
#include "game/services/AndroidSend.h"

#include <functional>
#include <regex>
#include <stdexcept>

#include "game/services/AndroidNative.h"
#include "tests/game/services/HostFixture.h"

using engine::LogLevel;

namespace {

// A host whose every call fails, as a host activity that is gone would.
class ThrowingHost final : public Host {
public:
    // Being noreturn, it lets the overrides that promise a string or a bool end here without a
    // return statement. The text is looked for again in the log.
    [[noreturn]] static void fail() { throw std::runtime_error("host activity gone"); }
    void showToast(const std::string&) override { fail(); }
    std::string getNativeResVal(const std::string&) override { fail(); }
    void loginWx() override { fail(); }
    void requestPermission() override { fail(); }
    void vibrator(int) override { fail(); }
    std::string getSplashAdInfo() override { fail(); }
    std::string getAndroidId() override { fail(); }
    std::string getUDD() override { fail(); }
    std::string getALiYunSession() override { fail(); }
    void InstallApk(const std::string&) override { fail(); }
    void openWeb(const std::string&, const std::string&) override { fail(); }
    void shareWeb(const std::string&, const std::string&, const std::string&, int, const std::string&) override { fail(); }
    void share(const std::string&, int) override { fail(); }
    void shareSys(const std::string&, const std::string&) override { fail(); }
    std::string getCpuName() override { fail(); }
    std::string getBrand() override { fail(); }
    bool hsaSimCard() override { fail(); }
    void sendMsg(const std::string&) override { fail(); }
    void sendMsgWithUserId(const std::string&, const std::string&) override { fail(); }
    std::string getNativeValue(const std::string&) override { fail(); }
    void onEventRegister(const std::string&, bool) override { fail(); }
    std::string getManifestInfo(const std::string&) override { fail(); }
    std::string getDeviceInfo() override { fail(); }
};

}  // namespace

// Runs one bridge call per row against the throwing host. A row passes when nothing escapes, the
// answer equals the fallback, and an error line names both the method and the cause.
TEST_F(HostTest, EveryCallToAFailingHostIsLoggedAndAnswersItsFallback) {
    AndroidSend::setHost(std::make_shared<ThrowingHost>());
    // Read up front because the getAndroidId row expects this id as its fallback.
    const std::string deviceId = AndroidSend::deviceUniqueId();
    struct Case {
        // The bare name as it appears in the log. The getDeviceInfo row calls through
        // AndroidNative, yet its failure is logged under the AndroidSend prefix like the others.
        const char* method;
        std::function<std::string()> call;  // the answer as text; "-" for calls without one
        std::string fallback;
    } cases[] = {
        {"showToast", [] { AndroidSend::showToast("提示"); return std::string("-"); }, "-"},
        {"getNativeResVal", [] { return AndroidSend::getNativeResVal("app_name"); }, "app_name"},
        {"getChannel", [] { return AndroidSend::getChannel(); }, "yingyongbao"},
        {"loginWx", [] { return std::string(AndroidSend::loginWx() ? "true" : "false"); }, "false"},
        {"requestPermission", [] { AndroidSend::requestPermission(); return std::string("-"); }, "-"},
        {"vibrator", [] { AndroidSend::vibrator(20); return std::string("-"); }, "-"},
        {"getSplashAdInfo", [] { return AndroidSend::getSplashAdInfo(); }, ""},
        {"getAndroidId", [] { return AndroidSend::getAndroidId(); }, deviceId},
        {"getUDD", [] { return AndroidSend::getUDD(); }, ""},
        {"getALiYunSession", [] { return AndroidSend::getALiYunSession(); }, ""},
        {"InstallApk", [] { AndroidSend::InstallApk("/tmp/u.apk"); return std::string("-"); }, "-"},
        {"openWeb", [] { AndroidSend::openWeb("https://x.example", "隐私协议"); return std::string("-"); }, "-"},
        {"shareWeb", [] { AndroidSend::shareWeb("t", "c", "https://x.example", 1, "o"); return std::string("-"); }, "-"},
        {"share", [] { AndroidSend::share("/tmp/p.png", 0); return std::string("-"); }, "-"},
        {"shareSys", [] { AndroidSend::shareSys("c", "/tmp/p.png"); return std::string("-"); }, "-"},
        {"getCpuName", [] { return AndroidSend::getCpuName(); }, ""},
        {"getBrand", [] { return AndroidSend::getBrand(); }, ""},
        {"hsaSimCard", [] { return std::string(AndroidSend::hsaSimCard() ? "true" : "false"); }, "false"},
        {"sendMsg", [] { AndroidSend::sendMsg("m"); return std::string("-"); }, "-"},
        {"sendMsgWithUserId", [] { AndroidSend::sendMsgWithUserId("u", "m"); return std::string("-"); }, "-"},
        {"getNativeValue", [] { return AndroidSend::getNativeValue("k"); }, ""},
        {"onEventRegister", [] { AndroidSend::onEventRegister("wx", true); return std::string("-"); }, "-"},
        {"getManifestInfo", [] { return AndroidSend::getManifestInfo("k"); }, ""},
        {"getDeviceInfo", [] { return AndroidNative::getDeviceInfo(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Without this, an error line from an earlier row could satisfy the check of a later one.
        log_.clear();
        std::string answer;
        // The assignment sits inside the check, so the answer is still empty if the call does
        // throw.
        EXPECT_NO_THROW(answer = c.call());
        EXPECT_EQ(answer, c.fallback);
        EXPECT_TRUE(logged(LogLevel::Error, std::string("AndroidSend>>>>") + c.method + " failed", "host activity gone"));
    }
}

// A thrown int is not a std::exception, so a handler for that type alone would let it through. It
// also carries no message, which is why the log check below asks for the method name and no cause.
TEST_F(HostTest, AHostThrowingSomethingOddIsCaughtToo) {
    class OddHost final : public Host {
    public:
        void showToast(const std::string&) override { throw 42; }
        std::string getNativeResVal(const std::string&) override { throw 42; }
        void loginWx() override {}
        void requestPermission() override {}
        void vibrator(int) override {}
        // The working answers differ from one another and from the fallbacks, so a mixed-up or
        // replaced answer would show.
        std::string getSplashAdInfo() override { return "{}"; }
        std::string getAndroidId() override { return "host-id"; }
        std::string getUDD() override { return "udd"; }
        std::string getALiYunSession() override { return "s"; }
        void InstallApk(const std::string&) override {}
        void openWeb(const std::string&, const std::string&) override {}
        void shareWeb(const std::string&, const std::string&, const std::string&, int, const std::string&) override {}
        void share(const std::string&, int) override {}
        void shareSys(const std::string&, const std::string&) override {}
        std::string getCpuName() override { return "cpu"; }
        std::string getBrand() override { return "brand"; }
        bool hsaSimCard() override { return true; }
        void sendMsg(const std::string&) override {}
        void sendMsgWithUserId(const std::string&, const std::string&) override {}
        std::string getNativeValue(const std::string&) override { return "v"; }
        void onEventRegister(const std::string&, bool) override {}
        std::string getManifestInfo(const std::string&) override { return "m"; }
        std::string getDeviceInfo() override { return "d"; }
    };
    AndroidSend::setHost(std::make_shared<OddHost>());
    EXPECT_NO_THROW(AndroidSend::showToast("x"));
    // Of the overrides above, just showToast and getNativeResVal throw, and the channel lookup
    // fails under its own name in the log.
    EXPECT_EQ(AndroidSend::getChannel(), "yingyongbao");
    EXPECT_TRUE(logged(LogLevel::Error, "AndroidSend>>>>getChannel failed"));
    // Answers of a working host pass through untouched.
    EXPECT_EQ(AndroidSend::getAndroidId(), "host-id");
    EXPECT_EQ(AndroidSend::getUDD(), "udd");
    // The fallback is false, so true has to come from the host.
    EXPECT_TRUE(AndroidSend::hsaSimCard());
}

// With no channel setting the answer is "desktop"; after the set call the next query returns the
// new value, so the first answer is not kept. A resource name comes back as itself, as there is no
// resource table to look in.
TEST_F(HostTest, TheChannelComesFromTheSettingsOnTheDesktop) {
    EXPECT_EQ(AndroidSend::getChannel(), "desktop");
    engine().settings().set("channel", "xiaomi");
    EXPECT_EQ(AndroidSend::getChannel(), "xiaomi");
    EXPECT_EQ(AndroidSend::getNativeResVal("app_name"), "app_name");
}

// The answer arrives inside requestPermission, so a caller must have its receiver set before
// asking.
TEST_F(HostTest, PermissionIsAnsweredAtOnceThroughGoMain) {
    std::vector<std::string> answers;
    AndroidSend::setGoMain([&](std::string m) { answers.push_back(std::move(m)); });
    AndroidSend::requestPermission();
    EXPECT_EQ(answers.size(), 1u) << "no frame needs to pass";
}

// A missing receiver is a warning, a throwing one an error; in both cases the caller goes on.
TEST_F(HostTest, AnswersWithoutAReceiverOrWithAFailingOneAreLoggedNotThrown) {
    EXPECT_NO_THROW(AndroidSend::requestPermission());
    EXPECT_TRUE(logged(LogLevel::Warning, "AndroidSend>>>>goMain", "no receiver"));
    AndroidSend::setGetToken([](std::string) { throw std::runtime_error("login object gone"); });
    EXPECT_NO_THROW(AndroidSend::deliverToken("code-123"));
    EXPECT_TRUE(logged(LogLevel::Error, "AndroidSend>>>>getToken", "login object gone"));
    // The login code must stay out of the log, even on the path where delivering it failed.
    for (auto& r : log_.records()) EXPECT_EQ(r.line.find("code-123"), std::string::npos) << r.line;
}

TEST_F(HostTest, TheDeviceIdIsMadeOnceAndKeptAcrossStarts) {
    const std::string first = AndroidSend::getAndroidId();
    // regex_match has to cover the whole text, so the id is exactly 16 lowercase hex digits.
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{16}"))) << first;
    EXPECT_EQ(AndroidSend::getAndroidId(), first);

    // A new process on the same data folder, with another random seed.
    AndroidSend::Reset();
    // The old engine is destroyed before the new one is built. Plain assignment would construct
    // the second while the first still had the data folder in use.
    engine_.reset();
    auto config = makeConfig();
    // An id drawn again from this seed would come out different, so an equal id must have been
    // stored.
    config.seed = 99;
    engine_ = std::make_unique<engine::Engine>(config);
    EXPECT_EQ(AndroidSend::getAndroidId(), first);

    // The id lives under this settings key, and a value put there wins at once.
    engine().settings().set("device.id", "fixed-id");
    EXPECT_EQ(AndroidSend::getAndroidId(), "fixed-id");
}
