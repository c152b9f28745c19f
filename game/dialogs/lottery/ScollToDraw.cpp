/*
 * Runs one reel from set-up to stop. SetUp has to come first: it hands the pictures their symbols
 * and slots, and DrawFun then starts a spin and its timers. While the spin lasts, update moves the
 * pictures by an equal step and, once the timers have set canStop_, watches for the wrap that
 * leaves a fitting symbol in the centre. Stop then reports to the caller and straightens the
 * pictures a moment later.
 */
#include "game/dialogs/lottery/ScollToDraw.h"

#include <algorithm>
#include <cmath>

#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "game/dialogs/lottery/LotteryManager.h"
#include "game/framework/util/DebugUtil.h"

void ScollToDraw::SetUp() {
    images_.clear();
    for (engine::ui::Image* img : node().getComponentsInChildren<engine::ui::Image>())
        if (&img->node() != &node()) images_.push_back(img);
    const int n = count();
    mid_ = n / 2;
    progress_.assign(n, 0);
    anchors_.clear();
    // One anchor more than there are pictures, so Place can interpolate from the last slot to the
    // point below it. With 6 pictures mid_ is 3 and the anchors run from 540 down to -540, slot 3
    // being the centre at 0.
    for (int k = 0; k <= n; ++k) anchors_.push_back((mid_ - k) * intervalDis);
    if (engine::Engine* e = node().engine())
        frameTime_ = e->deltaTime() > 0 ? e->deltaTime() : e->config().frameStep;
    // Six symbols, each on one picture; a reel with more pictures than symbols repeats none.
    std::vector<std::string> pool = {"1", "2", "3", "4", "5", "6"};
    std::shuffle(pool.begin(), pool.end(), LotteryManager::Rnd().generator());
    symbols_.assign(n, "");
    redIndex_ = bigIndex_ = -1;
    engine::Resources* res = node().engine() ? &node().engine()->resources() : nullptr;
    for (int j = 0; j < n; ++j) {
        progress_[j] = static_cast<float>(j);
        Place(j);
        if (j >= static_cast<int>(pool.size())) continue;
        symbols_[j] = pool[j];
        if (res)
            if (auto s = res->loadSprite(std::string(kPictures) + "/" + pool[j])) images_[j]->setSprite(*s);
        if (pool[j] == kRedPicture) redIndex_ = j;
        if (pool[j] == kBigPicture) bigIndex_ = j;
    }
    if (redIndex_ < 0) DebugUtil::LogError("ScollToDraw", node().name() + " has too few pictures for a red symbol");
}

void ScollToDraw::Place(int j) {
    const float p = progress_[j];
    const int k = std::clamp(static_cast<int>(std::floor(p)), 0, count() - 1);
    const float f = p - std::floor(p);
    const float y = anchors_[k] + (anchors_[k + 1] - anchors_[k]) * f;
    images_[j]->node().setLocalPosition({0, y, 0});
}

// Gives the picture whose wrap to slot 0 puts picture index on slot mid_; the n % 2 term makes up
// for the rounding in n / 2. With 6 pictures index 1 gives 4 and index 4 gives 7 - 6 = 1; with 5
// pictures index 1 gives 1 + 2 + 1 = 4.
int ScollToDraw::StopIndex(int index) const {
    const int n = count();
    int r = index + mid_ + (n % 2);
    if (r > n - 1) r -= n;
    return r;
}

void ScollToDraw::DrawFun(bool isred, std::function<void()> callback) {
    if (count() == 0 || redIndex_ < 0) {
        DebugUtil::LogError("ScollToDraw", node().name() + " cannot spin: it was not set up with its pictures");
        // Reported as finished at once, so a caller that counts running reels does not wait for
        // this one.
        if (callback) callback();
        return;
    }
    for (auto& w : waits_) w.cancel();
    waits_.clear();
    red_ = isred;
    callback_ = std::move(callback);
    canStop_ = false;
    spinning_ = true;
    AniMoveSpeed = 12;
    engine::Engine* e = node().engine();
    if (!e) return;
    waits_.push_back(e->after(node(), 2.0, [this, e] {
        AniMoveSpeed = 7;
        waits_.push_back(e->after(node(), red_ ? 1.0 : 1.5, [this] { canStop_ = true; }));
    }));
}

void ScollToDraw::update(double) {
    if (!spinning_) return;
    const int n = count();
    const int redStop = StopIndex(redIndex_);
    const int bigStop = bigIndex_ >= 0 ? StopIndex(bigIndex_) : -1;
    bool stop = false;
    for (int j = 0; j < n; ++j) {
        progress_[j] += static_cast<float>(frameTime_ * AniMoveSpeed);
        if (progress_[j] >= n) {
            // Keeps the part past the slot, 6.1 becoming 0.1 with 6 pictures, so the spacing stays
            // even.
            progress_[j] -= std::floor(progress_[j]);
            if (canStop_ && !stop) stop = red_ ? j == redStop : (j != redStop && j != bigStop);
        }
        Place(j);
    }
    if (stop) Stop();
}

void ScollToDraw::Stop() {
    spinning_ = false;
    canStop_ = false;
    if (auto cb = std::move(callback_)) {
        // Emptied before the call, since the callback may start a new spin with a callback of its
        // own.
        callback_ = nullptr;
        cb();
    }
    // Every picture is the same part of a slot past its anchor (they move together); dropping
    // that part lands the stop on the slots at any frame rate, where a 30-unit snap misses at 30 fps.
    if (engine::Engine* e = node().engine())
        waits_.push_back(e->after(node(), 0.1, [this] {
            // A spin started inside the callback cleared waits_ before this wait was added, so the
            // flag is what keeps the snap off moving pictures.
            if (spinning_ || progress_.empty()) return;
            for (int j = 0; j < count(); ++j) {
                progress_[j] = std::floor(progress_[j]);
                Place(j);
            }
        }));
}

std::string ScollToDraw::CentreSymbol() const {
    int best = -1;
    float bestDist = 0;
    for (int j = 0; j < count(); ++j) {
        const float d = std::fabs(images_[j]->node().localPosition().y);
        if (best < 0 || d < bestDist) {
            best = j;
            bestDist = d;
        }
    }
    return best < 0 ? "" : symbols_[best];
}

void ScollToDraw::onDestroy() {
    for (auto& w : waits_) w.cancel();
    waits_.clear();
    callback_ = nullptr;
}
