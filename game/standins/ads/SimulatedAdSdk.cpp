/*
 * Plays the part of an ad SDK: requests become timed entries in due_, and beginFrame() releases
 * those that are due to a worker thread, which calls the listeners while the main thread waits.
 * Work on nodes, HTTP and random draws goes the other way, through onMain(), and runs on the main
 * thread after the batch. mutex_ guards units, listeners, outcomes and the queues, while
 * gateMutex_ guards only the hand-over of a batch. Listeners are called with neither lock held, so
 * they may call straight back into the SDK.
 */
#include "game/standins/ads/SimulatedAdSdk.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/net/Http.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/framework/util/SettingKeys.h"
#include "game/framework/util/TimeUtils.h"
#include "game/services/ads/AdUnitId.h"
#include "game/standins/ads/AdScreenView.h"
#include "game/standins/ads/ScriptedAdOutcomes.h"
#include "game/standins/ads/SettingsAdOutcomes.h"
#include "protocol/AdCallback.h"

using engine::Color;
using engine::Node;
using engine::Vec2;
namespace ui = engine::ui;

namespace {

constexpr std::string_view kSimulatedAdSdkTag = "AdSdk";
// Answers due within this much of the frame time count as due (frame times are sums of floats).
constexpr double kDueSlack = 1e-6;

AdError notReady() { return {"4002", "no ad ready"}; }

// A centred label that lets clicks through to the ad box below it; returns its rect to place it.
ui::RectTransform& addLabel(Node& parent, const char* name, const char* text, int fontSize, engine::Color color) {
    Node& node = parent.createChild(name);
    auto& rt = node.addComponent<ui::RectTransform>();
    auto& t = node.addComponent<ui::Text>();
    t.setText(text);
    t.setFontSize(fontSize);
    t.setAlignment(ui::TextAnchor::MiddleCenter);
    t.setColor(color);
    t.setRaycastTarget(false);
    return rt;
}

// The yellow "广告" mark every simulated ad box carries, pinned at `anchor`.
void addAdBadge(Node& view, Vec2 anchor, Vec2 position) {
    Node& badge = view.createChild("AdBadge");
    auto& rt = badge.addComponent<ui::RectTransform>();
    rt.setAnchors(anchor, anchor);
    rt.setSizeDelta({90, 50});
    rt.setAnchoredPosition(position);
    badge.addComponent<ui::Image>().setColor(engine::Color::rgba8(250, 200, 40));
    addLabel(badge, "Text", "广告", 32, engine::Color::black()).stretchToParent();
}

}  // namespace

// Must be constructed on the main thread, because the current thread id is what onMainThread() is
// later measured against. The worker starts in the body, when all members it touches are
// initialised.
SimulatedAdSdk::SimulatedAdSdk(engine::Engine& engine)
    : engine_(engine), mainThread_(std::this_thread::get_id()),
      outcomes_(std::make_unique<SettingsAdOutcomes>(engine)) {
    worker_ = std::thread([this] { workerLoop(); });
}

SimulatedAdSdk::~SimulatedAdSdk() { shutdown(); }

// A second call returns early, so an explicit shutdown followed by the destructor is fine. The
// flag is set under gateMutex_ so the worker cannot miss it between testing its condition and
// going to sleep; the join happens outside the lock because the worker needs that lock to wake and
// leave.
void SimulatedAdSdk::shutdown() {
    {
        std::lock_guard lock(gateMutex_);
        if (stop_) return;
        stop_ = true;
    }
    gateCv_.notify_all();
    if (worker_.joinable()) worker_.join();
    // No answer may reach an SDK that is gone.
    for (uint64_t id : confirmationsOut_) engine_.http().cancel(id);
    confirmationsOut_.clear();
}

double SimulatedAdSdk::now() const { return engine_.time(); }

// ---------------------------------------------------------------- delivery

void SimulatedAdSdk::schedule(double delay, std::function<void()> deliver) {
    // The caller must hold mutex_, since due_ and seq_ are changed here without locking. A
    // negative delay counts as 0. Entries made in one frame with equal delays share the same time,
    // and seq_ then keeps them in the order they were scheduled.
    due_.push_back({now() + std::max(0.0, delay), seq_++, std::move(deliver)});
}

void SimulatedAdSdk::beginFrame(double) {
    std::vector<Due> batch;
    {
        std::lock_guard lock(mutex_);
        // Holding keeps back only the callbacks; work queued for the main thread is still applied
        // below.
        if (!hold_) {
            double t = now() + kDueSlack;
            // Entries that are not yet due move to the front, so the due ones form the tail and
            // can be moved out and erased in one piece. At time 10, entries for 9.5, 12 and 10
            // leave 12 behind and release the other two.
            auto split = std::stable_partition(due_.begin(), due_.end(), [t](const Due& d) { return d.at > t; });
            batch.assign(std::make_move_iterator(split), std::make_move_iterator(due_.end()));
            due_.erase(split, due_.end());
        }
    }
    // mutex_ has been released by now; the deliveries lock it themselves to look up listeners and
    // would otherwise block.
    runBatch(std::move(batch));
    // Requests that listeners made during the batch take effect in this same frame.
    applyMainOps();
}

void SimulatedAdSdk::holdCallbacks(bool hold) {
    std::lock_guard lock(mutex_);
    hold_ = hold;
}

// Releases what is due even while callbacks are held, and leaves the hold in place. Entries whose
// time has not come stay queued, so a load with a latency of 2 seconds still needs the clock to
// advance.
void SimulatedAdSdk::deliverHeld() {
    std::vector<Due> batch;
    {
        std::lock_guard lock(mutex_);
        double t = now() + kDueSlack;
        auto split = std::stable_partition(due_.begin(), due_.end(), [t](const Due& d) { return d.at > t; });
        batch.assign(std::make_move_iterator(split), std::make_move_iterator(due_.end()));
        due_.erase(split, due_.end());
    }
    runBatch(std::move(batch));
    applyMainOps();
}

// Hands one batch to the worker and blocks until it has been delivered. Listeners therefore run on
// a foreign thread, yet never at the same time as the main thread's own code. A listener that
// waits for the main thread would deadlock here.
void SimulatedAdSdk::runBatch(std::vector<Due> batch) {
    if (batch.empty()) return;
    assert(onMainThread() && "the SDK's callbacks are released from the main thread");
    // Orders by due time first, then by scheduling order, so a late frame that releases several
    // answers together still delivers them in sequence.
    std::sort(batch.begin(), batch.end(), [](const Due& a, const Due& b) { return a.at != b.at ? a.at < b.at : a.seq < b.seq; });
    std::unique_lock lock(gateMutex_);
    if (stop_) return;
    batch_ = std::move(batch);
    batchReady_ = true;
    batchDone_ = false;
    gateCv_.notify_all();
    // The wait gives up gateMutex_, which the worker needs to pick up the batch. Testing stop_ as
    // well keeps a shutdown from leaving this thread asleep.
    gateCv_.wait(lock, [this] { return batchDone_ || stop_; });
}

void SimulatedAdSdk::workerLoop() {
    std::unique_lock lock(gateMutex_);
    for (;;) {
        gateCv_.wait(lock, [this] { return batchReady_ || stop_; });
        // Waking without a batch means stop_ was set. A batch already handed over is delivered
        // first, and the loop ends on the next pass.
        if (!batchReady_) return;
        std::vector<Due> batch = std::move(batch_);
        // A moved-from vector has unspecified contents, so it is emptied explicitly.
        batch_.clear();
        batchReady_ = false;
        // Deliveries run without the gate lock, and it is taken again only to report the batch as
        // done.
        lock.unlock();
        for (auto& d : batch) d.deliver();
        lock.lock();
        batchDone_ = true;
        gateCv_.notify_all();
    }
}

// Runs the operation at once on the main thread; from elsewhere it waits for applyMainOps().
// Callers must not hold mutex_, because the queueing path locks it and the operations usually do
// too. Captures should be by value when they refer to arguments, since the call may return before
// the operation runs.
void SimulatedAdSdk::onMain(std::function<void()> op) {
    if (onMainThread()) {
        op();
        return;
    }
    std::lock_guard lock(mutex_);
    mainOps_.push_back(std::move(op));
}

void SimulatedAdSdk::applyMainOps() {
    std::vector<std::function<void()>> ops;
    {
        std::lock_guard lock(mutex_);
        // The swap empties the queue under the lock and lets the operations run outside it, as
        // they lock mutex_ themselves. Anything queued later goes into the fresh list.
        ops.swap(mainOps_);
    }
    for (auto& op : ops) op();
}

// Deliveries ask for the listener at the moment they run, so replacing or clearing it also affects
// answers already scheduled. The pointer is not owned, and the lock ends with this call, before
// the listener is used.
RewardVideoListener* SimulatedAdSdk::rewardListener() const {
    std::lock_guard lock(mutex_);
    return rewardListener_;
}

InterstitialListener* SimulatedAdSdk::interstitialListener() const {
    std::lock_guard lock(mutex_);
    return interstitialListener_;
}

// ---------------------------------------------------------------- outcomes and inspection

void SimulatedAdSdk::setOutcomes(std::unique_ptr<AdOutcomes> outcomes) {
    std::lock_guard lock(mutex_);
    // Passing null goes back to outcomes drawn from the settings.
    outcomes_ = outcomes ? std::move(outcomes) : std::make_unique<SettingsAdOutcomes>(engine_);
}

// The returned reference belongs to the SDK and dangles after the next setOutcomes() or script()
// call, which replaces the object.
ScriptedAdOutcomes& SimulatedAdSdk::script() {
    auto owned = std::make_unique<ScriptedAdOutcomes>();
    ScriptedAdOutcomes& ref = *owned;
    setOutcomes(std::move(owned));
    return ref;
}

std::vector<SimulatedAdSdk::LoadRequest> SimulatedAdSdk::loadRequests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int SimulatedAdSdk::loadCount(const std::string& unitId) const {
    // Counts every request made for the unit, including a load that was ignored because its ad was
    // on show.
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(requests_.begin(), requests_.end(), [&](const LoadRequest& r) { return r.unitId == unitId; }));
}

AdSdk::Extras SimulatedAdSdk::customMap() const {
    std::lock_guard lock(mutex_);
    return customMap_;
}

AdScreenView* SimulatedAdSdk::screen() const {
    Node* n = screen_.get();
    return n ? n->getComponent<AdScreenView>() : nullptr;
}

// ---------------------------------------------------------------- loading

void SimulatedAdSdk::setCustomMap(const Extras& map) {
    std::lock_guard lock(mutex_);
    customMap_ = map;
}

void SimulatedAdSdk::setRewardVideoListener(RewardVideoListener* listener) {
    std::lock_guard lock(mutex_);
    rewardListener_ = listener;
}

void SimulatedAdSdk::setInterstitialListener(InterstitialListener* listener) {
    std::lock_guard lock(mutex_);
    interstitialListener_ = listener;
}

// Draws the outcome right away and schedules only its delivery, so scripted outcomes are used in
// the order of the requests, not of the answers.
void SimulatedAdSdk::startLoad(AdFormat format, const std::string& unitId, int w, int h) {
    // Outcomes draw from the engine's random service, which belongs to the main thread; a load
    // asked for from a callback starts right after the delivery.
    if (!onMainThread()) {
        onMain([this, format, unitId, w, h] { startLoad(format, unitId, w, h); });
        return;
    }
    std::lock_guard lock(mutex_);
    Unit& u = units_[unitId];
    u.format = format;
    u.widthPx = w;
    u.heightPx = h;
    if (u.state == State::Showing) {
        engine::Log::warn(kSimulatedAdSdkTag, "load of " + AdUnitId::Fingerprint(unitId) + " while it is on show; ignored");
        return;
    }
    LoadOutcome outcome = outcomes_->nextLoad(format, unitId);
    u.state = State::Loading;
    // Each load gets a new token, which makes any earlier answer stale. If a load with latency 5
    // is followed at once by one with latency 1, the second answers after 1 second, and the first
    // is dropped at 5 because it still carries the old token.
    uint64_t token = ++u.loadToken;
    // The unit stays in Loading until another load replaces this one, which is how a network that
    // never replies looks to the caller.
    if (outcome.result == LoadOutcome::Result::NoAnswer) return;
    schedule(outcome.latency, [this, unitId, token, outcome] { deliverLoad(unitId, token, outcome); });
}

// Runs on the worker. The unit's state is settled under the lock before the listener hears of it,
// so a readiness query made inside the loaded callback already says yes. The format and box
// listeners are copied out because the calls are made unlocked.
void SimulatedAdSdk::deliverLoad(const std::string& unitId, uint64_t token, const LoadOutcome& outcome) {
    AdFormat format;
    BannerListener* banner = nullptr;
    NativeListener* native = nullptr;
    {
        std::lock_guard lock(mutex_);
        Unit& u = units_[unitId];
        // A newer load of the unit replaced this one.
        if (u.loadToken != token || u.state != State::Loading) return;
        u.state = outcome.result == LoadOutcome::Result::Fill ? State::Ready : State::Idle;
        format = u.format;
        banner = u.banner;
        native = u.native;
    }
    bool filled = outcome.result == LoadOutcome::Result::Fill;
    AdError error{outcome.errorCode, outcome.errorMessage};
    switch (format) {
    case AdFormat::RewardedVideo:
        if (auto* l = rewardListener()) filled ? l->onRewardVideoLoaded(unitId) : l->onRewardVideoLoadFailed(unitId, error);
        break;
    case AdFormat::Interstitial:
        if (auto* l = interstitialListener()) filled ? l->onInterstitialLoaded(unitId) : l->onInterstitialLoadFailed(unitId, error);
        break;
    case AdFormat::Banner:
        if (banner) filled ? banner->onBannerLoaded(unitId) : banner->onBannerLoadFailed(unitId, error);
        break;
    case AdFormat::Native:
        if (native) filled ? native->onNativeLoaded(unitId) : native->onNativeLoadFailed(unitId, error);
        break;
    }
}

void SimulatedAdSdk::loadRewardVideo(const std::string& unitId, const Extras& extras) {
    {
        std::lock_guard lock(mutex_);
        // Logged before the load is accepted, so ignored requests appear in loadRequests() too.
        requests_.push_back({AdFormat::RewardedVideo, unitId, extras});
        // A load asked for during a show is ignored, so the ad on show keeps its impression id.
        if (Unit& u = units_[unitId]; u.state != State::Showing) u.extras = extras;
    }
    startLoad(AdFormat::RewardedVideo, unitId, 0, 0);
}

void SimulatedAdSdk::loadInterstitial(const std::string& unitId) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back({AdFormat::Interstitial, unitId, {}});
    }
    startLoad(AdFormat::Interstitial, unitId, 0, 0);
}

void SimulatedAdSdk::loadBanner(const std::string& unitId, int widthPx, int heightPx, BannerListener* listener) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back({AdFormat::Banner, unitId, {}, widthPx, heightPx});
        // A unit has one banner listener, and the latest load's listener takes over, also for
        // shows and clicks that have yet to be delivered.
        units_[unitId].banner = listener;
    }
    startLoad(AdFormat::Banner, unitId, widthPx, heightPx);
}

void SimulatedAdSdk::loadNative(const std::string& unitId, int widthPx, int heightPx, NativeListener* listener) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back({AdFormat::Native, unitId, {}, widthPx, heightPx});
        units_[unitId].native = listener;
    }
    startLoad(AdFormat::Native, unitId, widthPx, heightPx);
}

bool SimulatedAdSdk::isRewardVideoReady(const std::string& unitId) {
    std::lock_guard lock(mutex_);
    // find() is used instead of operator[] so that asking about an unknown unit does not create
    // it. The format must match too: an interstitial loaded under this id does not count as a
    // ready rewarded video.
    auto it = units_.find(unitId);
    return it != units_.end() && it->second.format == AdFormat::RewardedVideo && it->second.state == State::Ready;
}

bool SimulatedAdSdk::isInterstitialReady(const std::string& unitId) {
    std::lock_guard lock(mutex_);
    auto it = units_.find(unitId);
    return it != units_.end() && it->second.format == AdFormat::Interstitial && it->second.state == State::Ready;
}

bool SimulatedAdSdk::isNativeReady(const std::string& unitId) {
    std::lock_guard lock(mutex_);
    auto it = units_.find(unitId);
    return it != units_.end() && it->second.format == AdFormat::Native && it->second.state == State::Ready;
}

// To be called before a listener is destroyed, as units keep its raw pointer. From the main thread
// this cannot fall between a delivery's lookup and its call, because that thread is blocked while
// a batch runs. The loop visits all units, since one listener may serve several.
void SimulatedAdSdk::forgetListener(BannerListener* listener) {
    std::lock_guard lock(mutex_);
    for (auto& [id, u] : units_)
        if (u.banner == listener) u.banner = nullptr;
}

void SimulatedAdSdk::forgetListener(NativeListener* listener) {
    std::lock_guard lock(mutex_);
    for (auto& [id, u] : units_)
        if (u.native == listener) u.native = nullptr;
}

// Callers hold mutex_. The running number varies the fields in a repeatable way: impression 4
// gives firm 2, source index 1, source id "sim-src-2" and show id "sim-show-4". Refused shows use
// up a number as well.
AdCallbackInfo SimulatedAdSdk::makeImpression(AdFormat format, const std::string& unitId, double revenue) {
    uint64_t n = ++impressions_;
    AdCallbackInfo info;
    info.placementId = unitId;
    info.adFormat = adFormatName(format);
    info.currency = "CNY";
    info.publisherRevenue = revenue;
    // Cycles through 1 to 3: impressions 1, 2 and 3 give firms 2, 3 and 1.
    info.networkFirmId = 1 + static_cast<int>(n % 3);
    // A network's own placement id; it does not repeat the mediation unit id.
    info.networkPlacementId = "sim-net-" + std::to_string(info.networkFirmId) + "-" + AdUnitId::Fingerprint(unitId).substr(1);
    info.adsourceIndex = static_cast<int>(n % 3);
    info.ecpmPrecision = "estimated";
    info.adsourceId = "sim-src-" + std::to_string(info.networkFirmId);
    info.showId = "sim-show-" + std::to_string(n);
    info.segmentId = 0;
    return info;
}

// ---------------------------------------------------------------- full-screen ads

void SimulatedAdSdk::showRewardVideo(const std::string& unitId, const std::string& scenario) {
    // The strings are captured by value because, when called from a listener, the show opens only
    // after the batch has been delivered.
    onMain([this, unitId, scenario] {
        engine::Log::info(kSimulatedAdSdkTag, "show rewarded " + AdUnitId::Fingerprint(unitId) + " at " + scenario);
        openScreen(AdFormat::RewardedVideo, unitId);
    });
}

void SimulatedAdSdk::showInterstitial(const std::string& unitId, const std::string& scenario) {
    onMain([this, unitId, scenario] {
        engine::Log::info(kSimulatedAdSdkTag, "show interstitial " + AdUnitId::Fingerprint(unitId) + " at " + scenario);
        openScreen(AdFormat::Interstitial, unitId);
    });
}

// Main thread only. A show ends in one of three ways: refused because nothing is ready, failed by
// its outcome, or opened as a view. All three report through schedule(), so the caller never gets
// a callback from inside its own show call.
void SimulatedAdSdk::openScreen(AdFormat format, const std::string& unitId) {
    bool rewarded = format == AdFormat::RewardedVideo;
    ShowOutcome show;
    {
        std::lock_guard lock(mutex_);
        auto it = units_.find(unitId);
        // Testing screen_ allows one full-screen ad at a time; a second show is refused even if
        // its unit is ready, and that unit stays ready for later.
        bool ready = it != units_.end() && it->second.format == format && it->second.state == State::Ready && !screen_;
        if (!ready) {
            AdCallbackInfo info = makeImpression(format, unitId, 0);
            schedule(0, [this, unitId, rewarded, info] {
                AdError e = notReady();
                if (rewarded) {
                    if (auto* l = rewardListener()) l->onRewardVideoPlayFailed(unitId, e, info);
                } else if (auto* l = interstitialListener()) {
                    l->onInterstitialShowFailed(unitId, e, info);
                }
            });
            return;
        }
        Unit& u = it->second;
        // Drawn only after the readiness test, so a refused show does not use up a scripted
        // outcome.
        show = outcomes_->nextShow(format, unitId);
        u.show = show;
        // Clears what an earlier show of the same unit may have left; otherwise closing this one
        // early would count as earned.
        u.earned = false;
        u.impression = makeImpression(format, unitId, show.revenue);
        AdCallbackInfo info = u.impression;
        if (show.showFails) {
            // A failed show still uses up the loaded ad, so the unit has to be loaded again.
            u.state = State::Idle;
            schedule(0, [this, unitId, rewarded, info] {
                AdError e{"4003", "video failed to play"};
                if (rewarded) {
                    if (auto* l = rewardListener()) l->onRewardVideoPlayFailed(unitId, e, info);
                } else if (auto* l = interstitialListener()) {
                    l->onInterstitialShowFailed(unitId, e, info);
                }
            });
            return;
        }
        u.state = State::Showing;
        // Scheduled before the view exists, so the start gets a lower sequence number than any
        // click, countdown end or close the view reports.
        schedule(0, [this, unitId, rewarded, info] {
            if (rewarded) {
                if (auto* l = rewardListener()) l->onRewardVideoPlayStart(unitId, info);
            } else if (auto* l = interstitialListener()) {
                l->onInterstitialShow(unitId, info);
                l->onInterstitialVideoStart(unitId, info);
            }
        });
    }

    double seconds = engine_.settings().get(rewarded ? setting::AdsSimVideoSeconds : setting::AdsSimInterstitialSeconds);
    float scale = ui::Canvas::screenScale(engine_);
    // Converts output pixels to canvas units: 1440 pixels at a scale of 1.5 become 960 units.
    Vec2 cover{engine_.backend().outputWidth() / scale, engine_.backend().outputHeight() / scale};
    AdScreenView::Setup setup;
    setup.rewarded = rewarded;
    setup.seconds = seconds;
    setup.viewer = show.viewer;
    setup.size = cover;
    setup.countdownEnded = [this, unitId] { screenCountdownEnded(unitId); };
    setup.closed = [this, unitId] { screenClosed(unitId); };
    setup.clicked = [this, unitId] { screenClicked(unitId); };
    Node& view = canvas().createChild(rewarded ? "RewardVideoAd" : "InterstitialAd");
    view.setLayer(5);
    view.addComponent<AdScreenView>(std::move(setup));
    // The view's callbacks find the node to destroy through this reference, which also blocks
    // further shows until screenClosed() clears it.
    screen_ = &view;
    screenUnit_ = unitId;
    // A scripted click comes straight after opening, so it is delivered behind the start callback
    // from above.
    if (show.clicks) screenClicked(unitId);
}

void SimulatedAdSdk::screenCountdownEnded(const std::string& unitId) {
    std::lock_guard lock(mutex_);
    Unit& u = units_[unitId];
    // screenClosed() reads this flag to decide whether the close reports a reward, so the
    // countdown must end before the close is reported.
    u.earned = true;
    AdCallbackInfo info = u.impression;
    if (u.format == AdFormat::RewardedVideo) {
        bool late = u.show.rewardAfterClose;
        // The server-side confirmation is queued as soon as the ad is earned, whether the client's
        // own reward callback is late or not.
        queueConfirmation(u, unitId);
        schedule(0, [this, unitId, info, late] {
            auto* l = rewardListener();
            if (!l) return;
            // A late reward is left out here and scheduled by screenClosed() after the close; the
            // end of playback is reported in both cases.
            if (!late) l->onRewardVideoReward(unitId, info);
            l->onRewardVideoPlayEnd(unitId, info);
        });
    } else {
        schedule(0, [this, unitId, info] {
            if (auto* l = interstitialListener()) l->onInterstitialVideoEnd(unitId, info);
        });
    }
}

void SimulatedAdSdk::screenClosed(const std::string& unitId) {
    {
        std::lock_guard lock(mutex_);
        Unit& u = units_[unitId];
        AdCallbackInfo info = u.impression;
        u.state = State::Idle;  // the ad is used up
        if (u.format == AdFormat::RewardedVideo) {
            bool earned = u.earned, late = u.show.rewardAfterClose;
            schedule(0, [this, unitId, info, earned, late] {
                // The flag is true only if the reward has already been reported. Closed early
                // gives false, earned on time gives true, and earned late gives false with the
                // reward following on its own.
                if (auto* l = rewardListener()) l->onRewardVideoClosed(unitId, info, earned && !late);
            });
            if (earned && late) {
                double delay = engine_.settings().get(setting::AdsSimLateRewardDelay);
                // Scheduled after the close and with a later or equal due time, so the reward
                // cannot overtake it even with a delay of 0.
                schedule(delay, [this, unitId, info] {
                    if (auto* l = rewardListener()) l->onRewardVideoReward(unitId, info);
                });
            }
        } else {
            schedule(0, [this, unitId, info] {
                if (auto* l = interstitialListener()) l->onInterstitialClosed(unitId, info);
            });
        }
    }
    // The view calls this from its own update; it goes at the end of the frame.
    if (Node* n = screen_.get()) n->destroy();
    // The reference is dropped at once, although the node lives until the frame ends, so a new
    // show can already be accepted.
    screen_ = {};
    screenUnit_.clear();
}

void SimulatedAdSdk::screenClicked(const std::string& unitId) {
    std::lock_guard lock(mutex_);
    Unit& u = units_[unitId];
    // The impression is copied now, because a later show of the unit could overwrite it before the
    // callback is delivered.
    AdCallbackInfo info = u.impression;
    bool rewarded = u.format == AdFormat::RewardedVideo;
    schedule(0, [this, unitId, info, rewarded] {
        if (rewarded) {
            if (auto* l = rewardListener()) l->onRewardVideoClicked(unitId, info);
        } else if (auto* l = interstitialListener()) {
            l->onInterstitialClicked(unitId, info);
        }
    });
}

// ---------------------------------------------------------------- banner and native views

Node& SimulatedAdSdk::canvas() {
    // Created on first use and shared by full-screen, banner and native views. If the node is
    // gone, the reference yields null and a new canvas is built.
    if (Node* n = canvas_.get()) return *n;
    Node& n = engine_.createNode(kCanvasName);
    n.setLayer(5);
    auto& c = n.addComponent<ui::Canvas>();
    c.setSortingOrder(kSortingOrder);
    n.markPersistent();
    canvas_ = &n;
    return n;
}

// Places `view` (a direct child of the SDK canvas) over the pixel box of the output.
AdPixelRect SimulatedAdSdk::toCanvasRect(const AdPixelRect& px, Node& view) {
    auto* c = canvas().getComponent<ui::Canvas>();
    float scale = c->scaleFactor();
    // Positions go by the centre of the box, so the pixel centre is what gets converted. At a
    // scale of 2, a box of 600 by 100 pixels becomes 300 by 50 units.
    Vec2 centre = c->screenToCanvas({px.x + px.width / 2.f, px.y + px.height / 2.f});
    auto& rt = view.getOrAddComponent<ui::RectTransform>();
    rt.setSizeDelta({px.width / scale, px.height / scale});
    rt.setAnchoredPosition(centre);
    // The pixel box is returned unchanged, for the caller to store as the place where the view
    // stands.
    return px;
}

void SimulatedAdSdk::showBannerAtBottom(const std::string& unitId) {
    onMain([this, unitId] { showBannerNow(unitId); });
}

// Main thread only. The unit stays Ready afterwards, so a loaded banner can be shown again without
// a new load, each time with a fresh impression.
void SimulatedAdSdk::showBannerNow(const std::string& unitId) {
    AdCallbackInfo info;
    int w = 0, h = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = units_.find(unitId);
        if (it == units_.end() || it->second.state != State::Ready) {
            engine::Log::warn(kSimulatedAdSdkTag, "banner " + AdUnitId::Fingerprint(unitId) + " is not loaded; nothing to show");
            return;
        }
        Unit& u = it->second;
        ShowOutcome show = outcomes_->nextShow(AdFormat::Banner, unitId);
        u.impression = makeImpression(AdFormat::Banner, unitId, show.revenue);
        info = u.impression;
        w = u.widthPx;
        h = u.heightPx;
        schedule(0, [this, unitId, info] {
            BannerListener* cur = nullptr;
            {
                // The listener is looked up at delivery, so one forgotten in the meantime is not
                // called. The lock ends before the call.
                std::lock_guard inner(mutex_);
                cur = units_[unitId].banner;
            }
            if (cur) cur->onBannerShow(unitId, info);
        });
    }
    // Only one banner is on screen; showing another unit replaces the box.
    if (Node* old = banner_.get()) old->destroy();
    int outW = engine_.backend().outputWidth(), outH = engine_.backend().outputHeight();
    // Centred along the bottom edge, with y growing downwards: a 600 by 100 banner on a 1080 by
    // 1920 output sits at x 240, y 1820.
    AdPixelRect box{(outW - w) / 2, outH - h, w, h};
    Node& view = canvas().createChild("BannerAd");
    view.setLayer(5);
    bannerBox_ = toCanvasRect(box, view);
    view.addComponent<ui::Image>().setColor(Color::rgba8(255, 244, 214));
    auto& button = view.addComponent<ui::Button>();
    button.onClick.add([this] { clickBanner(); });
    addAdBadge(view, {0, 0.5f}, {60, 0});
    addLabel(view, "Text", "横幅广告位", 40, Color::black()).stretchToParent();
    banner_ = &view;
    bannerUnit_ = unitId;
}

void SimulatedAdSdk::removeBox(engine::NodeRef& box, std::string& boxUnit, const std::string& unitId) {
    // The box and its unit are captured by reference because they are members whose value at the
    // time of running counts. The unit id is copied, as the caller's string may be gone by then.
    onMain([&box, &boxUnit, unitId] {
        // A removal for a unit that has since been replaced must not take down the box now
        // showing.
        if (boxUnit != unitId) return;
        if (Node* n = box.get()) n->destroy();
        box = {};
        boxUnit.clear();
    });
}

// Shared by banner and native clicks: the first pointer picks the listener field in the unit, the
// second the method to call on it. Nothing is sent when no box is on screen. The impression is
// copied at the click and the listener is read at delivery.
template <class Listener, class Call>
void SimulatedAdSdk::clickBox(const std::string& boxUnit, Listener* Unit::*listener, Call call) {
    std::lock_guard lock(mutex_);
    if (boxUnit.empty()) return;
    std::string unitId = boxUnit;
    AdCallbackInfo info = units_[unitId].impression;
    schedule(0, [this, unitId, info, listener, call] {
        Listener* cur = nullptr;
        {
            std::lock_guard inner(mutex_);
            cur = units_[unitId].*listener;
        }
        if (cur) (cur->*call)(unitId, info);
    });
}

void SimulatedAdSdk::removeBanner(const std::string& unitId) { removeBox(banner_, bannerUnit_, unitId); }

void SimulatedAdSdk::clickBanner() { clickBox(bannerUnit_, &Unit::banner, &BannerListener::onBannerClicked); }

void SimulatedAdSdk::renderNative(const std::string& unitId, const AdPixelRect& box) {
    onMain([this, unitId, box] { showNativeNow(unitId, box); });
}

void SimulatedAdSdk::showNativeNow(const std::string& unitId, const AdPixelRect& box) {
    {
        std::lock_guard lock(mutex_);
        auto it = units_.find(unitId);
        if (it == units_.end() || it->second.state != State::Ready) {
            engine::Log::warn(kSimulatedAdSdkTag, "native " + AdUnitId::Fingerprint(unitId) + " is not loaded; nothing to render");
            return;
        }
        Unit& u = it->second;
        ShowOutcome show = outcomes_->nextShow(AdFormat::Native, unitId);
        u.impression = makeImpression(AdFormat::Native, unitId, show.revenue);
        u.state = State::Idle;  // a native ad is shown once
        AdCallbackInfo info = u.impression;
        schedule(0, [this, unitId, info] {
            NativeListener* cur = nullptr;
            {
                std::lock_guard inner(mutex_);
                cur = units_[unitId].native;
            }
            if (cur) cur->onNativeShow(unitId, info);
        });
    }
    // One native box exists at a time, so a new one replaces the old whatever its unit.
    if (Node* old = native_.get()) old->destroy();
    Node& view = canvas().createChild("NativeAd");
    view.setLayer(5);
    nativeBox_ = toCanvasRect(box, view);
    view.addComponent<ui::Image>().setColor(Color::white());
    auto& button = view.addComponent<ui::Button>();
    button.onClick.add([this] { clickNative(); });
    // Read after toCanvasRect() has set it, so the parts below are laid out in canvas units rather
    // than pixels.
    Vec2 size = view.getComponent<ui::RectTransform>()->sizeDelta();

    Node& picture = view.createChild("Picture");
    auto& prt = picture.addComponent<ui::RectTransform>();
    // For a box 1000 units wide the picture runs from -450 to -90 and the title from -50 to 450,
    // which leaves a gap between them.
    prt.setSizeDelta({size.x * 0.36f, size.y * 0.7f});
    prt.setAnchoredPosition({-size.x * 0.27f, 0});
    picture.addComponent<ui::Image>().setColor(Color::rgba8(120, 180, 250));

    addAdBadge(view, {0, 1}, {55, -35});

    auto& title = addLabel(view, "Title", "原生广告\n点击了解更多", 44, Color::rgba8(40, 40, 40));
    title.setSizeDelta({size.x * 0.5f, size.y * 0.5f});
    title.setAnchoredPosition({size.x * 0.2f, size.y * 0.1f});

    native_ = &view;
    nativeUnit_ = unitId;
}

void SimulatedAdSdk::removeNative(const std::string& unitId) { removeBox(native_, nativeUnit_, unitId); }

void SimulatedAdSdk::clickNative() { clickBox(nativeUnit_, &Unit::native, &NativeListener::onNativeClicked); }

// ---------------------------------------------------------------- the network's server

void SimulatedAdSdk::queueConfirmation(const Unit& u, const std::string& unitId) {
    // Called with mutex_ held, so it may schedule directly but must not lock again. Everything the
    // request needs is read and signed here; later changes to the settings or the unit do not
    // alter it.
    const engine::Settings& s = engine_.settings();
    const std::string key(s.get(setting::AdsSimCallbackKey));
    if (key.empty()) return;
    std::string base(s.get(setting::AdsSimCallbackUrl));
    // Without an address of its own, the confirmation goes to the game server.
    if (base.empty()) base = std::string(s.get(setting::ServerUrl));
    auto find = [&](const char* name) {
        auto it = u.extras.find(name);
        return it == u.extras.end() ? std::string() : it->second;
    };
    namespace cb = protocol::adcallback;
    cb::Callback c;
    c.impId = find("extraData");
    c.placement = unitId;
    c.revenue = Decimal::fromDouble(u.impression.publisherRevenue).value_or(Decimal{});
    c.time = std::chrono::duration_cast<std::chrono::seconds>(TimeUtils::Now().time_since_epoch()).count();
    try {
        // stoll throws when the id is missing, not numeric or too large; the confirmation then
        // goes out with user 0 instead of being dropped.
        c.userId = std::stoll(find("UserId"));
    } catch (const std::exception&) {
        c.userId = 0;
    }
    if (c.impId.empty() || base.empty()) {
        engine::Log::warn(kSimulatedAdSdkTag, "a reward without impression id or server address; no confirmation sent");
        return;
    }
    const double loss = s.get(setting::AdsSimCallbackLossRate);
    // The ends of the range are decided without a draw, so a rate of 1 loses every confirmation
    // and 0 loses none.
    if (loss >= 1 || (loss > 0 && engine_.random().range(0.f, 1.f) < loss)) {
        engine::Log::info(kSimulatedAdSdkTag, "confirmation of " + c.impId + " lost");
        return;
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Built once, so duplicates and retries repeat exactly the same request, with the same time
    // and signature. A receiver can only tell them apart by remembering impression ids.
    const std::string target =
        base + "/" + std::string(cb::kPath) + "?" + cb::signedQuery(c, std::string(s.get(setting::AdsSimCallbackKeyId)), key);
    const int retries = static_cast<int>(s.get(setting::AdsSimCallbackRetries));
    const double delay = s.get(setting::AdsSimCallbackDelay);
    const int copies = s.get(setting::AdsSimCallbackTwice) ? 2 : 1;
    for (int i = 0; i < copies; ++i)
        schedule(delay, [this, impId = c.impId, target, retries] {
            // The scheduled entry runs on the worker, so the HTTP request is passed on to the main
            // thread.
            onMain([this, impId, target, retries] { sendConfirmation(impId, target, retries); });
        });
}

// Makes one attempt and, on any status but 200, schedules the next with one retry fewer. With 2
// retries the counter goes 2, 1, 0, so at most three requests are sent. Each attempt adds its own
// entry to callbacks_.
void SimulatedAdSdk::sendConfirmation(std::string impId, std::string target, int retriesLeft) {
    std::size_t index;
    {
        std::lock_guard lock(mutex_);
        // Entries are only appended, so the index still finds this attempt when the answer comes,
        // even if the vector has been reallocated. The status reads 0 until then.
        index = callbacks_.size();
        callbacks_.push_back({impId, target, 0});
    }
    // The handler needs the request's id, which is known only when get() returns, so both share a
    // cell that is filled in afterwards.
    auto id = std::make_shared<uint64_t>(0);
    *id = engine_.http().get(target, [this, id, impId, target, retriesLeft, index](engine::HttpResponse r) {
        confirmationsOut_.erase(*id);
        std::lock_guard lock(mutex_);
        callbacks_[index].status = r.status;
        if (r.status == 200 || retriesLeft <= 0) {
            if (r.status != 200) engine::Log::warn(kSimulatedAdSdkTag, "confirmation of " + impId + " refused (" + std::to_string(r.status) + "); given up");
            return;
        }
        schedule(engine_.settings().get(setting::AdsSimCallbackRetryDelay), [this, impId, target, retriesLeft] {
            onMain([this, impId, target, retriesLeft] { sendConfirmation(impId, target, retriesLeft - 1); });
        });
    });
    // Remembered while in flight so that shutdown() can cancel it; the handler captures this
    // object.
    confirmationsOut_.insert(*id);
}

std::vector<SimulatedAdSdk::CallbackSent> SimulatedAdSdk::callbacksSent() const {
    std::lock_guard lock(mutex_);
    return callbacks_;
}
