#pragma once
// The ad-mediation SDK of the desktop build: it behaves like a real one without a network.
//
// Loads answer after a latency with a fill or a failure, or never (AdOutcomes decides; the game
// uses SettingsAdOutcomes, tests install a ScriptedAdOutcomes). A shown rewarded video or
// interstitial covers the game window with a marked "广告" screen, a countdown and a close
// button; a rewarded video earns its reward when the countdown ends and reports it before or
// after the close. Banners sit at the bottom of the window, native ads in the box they are given.
//
// Threads: callbacks are delivered on the SDK's own thread (a std::thread made with the SDK).
// Answers fall due in engine time; at the start of every frame (beginFrame) the main thread hands
// the due ones to the SDK thread and waits until it has delivered them. So callbacks really run
// on another thread, while no callback ever runs at the same time as the game's main-thread code,
// which keeps the game's single-threaded stores and scene safe. Screens are made and removed on
// the main thread only: a request from the SDK thread is carried out right after the delivery.
//
//   ads.sim.video_seconds         countdown of a rewarded video (default 15)
//   ads.sim.interstitial_seconds  countdown of an interstitial before it can close (default 5)
//   ads.sim.late_reward_delay     seconds between the close and a late reward (default 0.5)
//
// It also plays the network's server: a granted reward (the end of a video's countdown) sends
// the game server the signed confirmation of the impression (protocol/AdCallback.h), with the
// impression id and user id the load was given, after ads.sim.callback_delay seconds of engine
// time. Faults as real networks have them: sent twice (callback_twice), lost (callback_loss_rate),
// sent again after an answer other than 200 (callback_retries, callback_retry_delay). Without
// ads.sim.callback_key nothing is sent.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/loop/EngineService.h"
#include "engine/scene/Node.h"
#include "game/services/ads/AdSdk.h"
#include "game/standins/ads/AdOutcomes.h"

namespace engine {
class Engine;
}

class ScriptedAdOutcomes;
class AdScreenView;

class SimulatedAdSdk final : public engine::EngineService, public AdSdk {
public:
    static constexpr int kSortingOrder = 5000;  // above every game canvas
    static constexpr const char* kCanvasName = "AdSdkCanvas";

    explicit SimulatedAdSdk(engine::Engine& engine);
    ~SimulatedAdSdk() override;

    void beginFrame(double dt) override;
    void shutdown() override;

    // ---- AdSdk ----
    void setCustomMap(const Extras& map) override;
    void setRewardVideoListener(RewardVideoListener* listener) override;
    void loadRewardVideo(const std::string& unitId, const Extras& extras) override;
    bool isRewardVideoReady(const std::string& unitId) override;
    void showRewardVideo(const std::string& unitId, const std::string& scenario) override;
    void setInterstitialListener(InterstitialListener* listener) override;
    void loadInterstitial(const std::string& unitId) override;
    bool isInterstitialReady(const std::string& unitId) override;
    void showInterstitial(const std::string& unitId, const std::string& scenario) override;
    void loadBanner(const std::string& unitId, int widthPx, int heightPx, BannerListener* listener) override;
    void showBannerAtBottom(const std::string& unitId) override;
    void removeBanner(const std::string& unitId) override;
    void loadNative(const std::string& unitId, int widthPx, int heightPx, NativeListener* listener) override;
    bool isNativeReady(const std::string& unitId) override;
    void renderNative(const std::string& unitId, const AdPixelRect& box) override;
    void removeNative(const std::string& unitId) override;
    void forgetListener(BannerListener* listener) override;
    void forgetListener(NativeListener* listener) override;

    // ---- outcomes ----
    void setOutcomes(std::unique_ptr<AdOutcomes> outcomes);
    // Installs a fresh script and returns it (tests).
    ScriptedAdOutcomes& script();

    // ---- test hooks ----
    // While held, due callbacks wait; deliverHeld() hands them to the SDK thread now and returns
    // once they have all run there.
    void holdCallbacks(bool hold);
    void deliverHeld();
    std::thread::id sdkThreadId() const { return worker_.get_id(); }

    struct LoadRequest {
        AdFormat format;
        std::string unitId;
        Extras extras;
        int widthPx = 0, heightPx = 0;
    };
    // Every confirmation sent to the game server, with the HTTP status of its answer (0 while
    // it is out or when the server could not be reached).
    struct CallbackSent {
        std::string impId;
        std::string target;
        int status = 0;
    };
    std::vector<CallbackSent> callbacksSent() const;
        std::vector<LoadRequest> loadRequests() const;
    int loadCount(const std::string& unitId) const;
    Extras customMap() const;
    // The full-screen ad on show, or null.
    AdScreenView* screen() const;
    // The banner and native views on show (null when none) and their boxes in output pixels.
    engine::Node* bannerView() const { return banner_.get(); }
    engine::Node* nativeView() const { return native_.get(); }
    AdPixelRect bannerBox() const { return bannerBox_; }
    AdPixelRect nativeBox() const { return nativeBox_; }
    // Taps the banner / the native ad as the person would.
    void clickBanner();
    void clickNative();

private:
    enum class State { Idle, Loading, Ready, Showing };
    struct Unit {
        AdFormat format = AdFormat::RewardedVideo;
        State state = State::Idle;
        uint64_t loadToken = 0;
        BannerListener* banner = nullptr;
        NativeListener* native = nullptr;
        int widthPx = 0, heightPx = 0;
        AdCallbackInfo impression;
        ShowOutcome show;
        bool earned = false;   // the countdown of the current video ended
        Extras extras;         // the rewarded video's load extras: the user and impression ids
    };
    struct Due {
        double at;
        uint64_t seq;
        std::function<void()> deliver;  // runs on the SDK thread
    };

    bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }
    double now() const;
    void schedule(double delay, std::function<void()> deliver);  // mutex_ held
    void startLoad(AdFormat format, const std::string& unitId, int w, int h);
    void deliverLoad(const std::string& unitId, uint64_t token, const LoadOutcome& outcome);
    AdCallbackInfo makeImpression(AdFormat format, const std::string& unitId, double revenue);  // mutex_ held
    void runBatch(std::vector<Due> batch);
    void workerLoop();
    void onMain(std::function<void()> op);
    void applyMainOps();
    // The reward confirmation of the network's server (mutex_ held / main thread).
    void queueConfirmation(const Unit& u, const std::string& unitId);
    void sendConfirmation(std::string impId, std::string target, int retriesLeft);

    // Full-screen ads (main thread).
    void openScreen(AdFormat format, const std::string& unitId);
    void screenCountdownEnded(const std::string& unitId);
    void screenClosed(const std::string& unitId);
    void screenClicked(const std::string& unitId);
    engine::Node& canvas();
    AdPixelRect toCanvasRect(const AdPixelRect& px, engine::Node& view);
    void showBannerNow(const std::string& unitId);
    void showNativeNow(const std::string& unitId, const AdPixelRect& box);

    RewardVideoListener* rewardListener() const;
    InterstitialListener* interstitialListener() const;

    engine::Engine& engine_;
    std::thread::id mainThread_;

    mutable std::mutex mutex_;  // everything below up to the worker's gate
    Extras customMap_;
    RewardVideoListener* rewardListener_ = nullptr;
    InterstitialListener* interstitialListener_ = nullptr;
    std::map<std::string, Unit> units_;
    std::vector<Due> due_;
    uint64_t seq_ = 0;
    uint64_t impressions_ = 0;
    std::vector<LoadRequest> requests_;
    std::vector<std::function<void()>> mainOps_;
    bool hold_ = false;
    std::unique_ptr<AdOutcomes> outcomes_;

    std::vector<CallbackSent> callbacks_;

    // Main thread only.
    std::set<uint64_t> confirmationsOut_;  // HTTP requests, cancelled at shutdown
    engine::NodeRef canvas_;
    engine::NodeRef screen_;
    std::string screenUnit_;
    // Banner and native boxes share their removal and click delivery.
    void removeBox(engine::NodeRef& box, std::string& boxUnit, const std::string& unitId);
    template <class Listener, class Call>
    void clickBox(const std::string& boxUnit, Listener* Unit::*listener, Call call);

    engine::NodeRef banner_;
    std::string bannerUnit_;
    AdPixelRect bannerBox_;
    engine::NodeRef native_;
    std::string nativeUnit_;
    AdPixelRect nativeBox_;

    // The SDK thread and its gate.
    std::mutex gateMutex_;
    std::condition_variable gateCv_;
    std::vector<Due> batch_;
    bool batchReady_ = false;
    bool batchDone_ = true;
    bool stop_ = false;
    std::thread worker_;
};
