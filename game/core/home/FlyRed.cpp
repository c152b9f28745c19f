/*
 * Counts a reward cooldown down on a button and opens the red-envelope panel when it is clicked at
 * zero. Awake finds the parts and then restores the remaining time from the stored end; update
 * takes off one second at a time. A click does not start a new cooldown: that happens only in
 * resetTime, which also stores the new end.
 */
#include "game/core/home/FlyRed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/loop/Engine.h"
#include "engine/scene/Node.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/data/CommDataManager.h"
#include "game/data/DateText.h"
#include "game/framework/view/PanelMgr.h"
#include "game/net/CommHttpDataManager.h"
#include "game/services/AndroidSend.h"
#include "game/services/DotManager.h"
#include "game/services/ads/ChannelMa.h"

namespace {
// Searches depth first, a child and its whole subtree before the next sibling. The start node's
// own Text is not considered.
engine::ui::Text* firstText(engine::Node& n) {
    for (std::size_t i = 0; i < n.childCount(); ++i) {
        if (auto* t = n.child(i)->getComponent<engine::ui::Text>()) return t;
        if (auto* t = firstText(*n.child(i))) return t;
    }
    return nullptr;
}
}  // namespace

void FlyRed::awake() {
    instacne = this;
    mTime = firstText(node());
    mParent = node().find("Image");
    Restore();
    if (auto* b = node().getComponent<engine::ui::Button>()) b->onClick.add([this] { OnClick(); });
    if (!ChannelMa::Instance().isShowAd()) node().setActive(false);
}

void FlyRed::onDestroy() {
    // Cleared only if it still points here, so destroying an old button does not unregister a
    // newer one.
    if (instacne == this) instacne = nullptr;
}

void FlyRed::Restore() {
    const int limit = CommHttpDataManager::Instance().getCommConfig().rv_time_limit;
    const auto now = TimeUtils::Now();
    auto end = DateText::ParseMoment(engine()->prefs().getString(kLastStartTime));
    // With a limit of 60, an end 45 s ahead gives 45, one 500 s ahead gives 60, and a past or
    // unreadable one gives 0.
    const auto ahead = end ? std::chrono::duration_cast<std::chrono::seconds>(*end - now).count() : 0;
    // The stored end is now + the cooldown at resetTime, so what is ahead is what is left; a
    // clock moved back cannot make it longer than one cooldown.
    leaveTime = ahead > 0 ? static_cast<int>(std::min<long long>(ahead, limit)) : 0;
    if (mParent) mParent->setActive(leaveTime > 0);
    ShowTime();
}

void FlyRed::update(double dt) {
    if (leaveTime <= 0) return;
    mCurrentTime += static_cast<float>(dt);
    if (mCurrentTime < 1.f) return;
    mCurrentTime = 0;
    --leaveTime;
    ShowTime();
    if (leaveTime <= 0 && mParent) mParent->setActive(false);
}

void FlyRed::OnClick() {
    // The order decides which message wins: the user check comes first, then the used-up videos,
    // and only then the cooldown.
    if (CommHttpDataManager::Instance().isBlackUser() || !CommDataManager::Instance().isNormalUser()) {
        AndroidSend::showToast(kIllegalTip);
    } else if (VideosUsedUp && VideosUsedUp()) {
        AndroidSend::showToast(kNoVideosTip);
    } else if (leaveTime < 1) {
        DotManager::Instance().sendEvent("home_dayred_cash_click", DottingType::Tga);
        PanelMgr::Instance().ShowPanel(PanelName::Panel_RedBag, {3, 100});
    } else {
        AndroidSend::showToast(std::to_string(leaveTime) + "s后领取红包");
    }
}

void FlyRed::resetTime() {
    leaveTime = CommHttpDataManager::Instance().getCommConfig().rv_time_limit;
    mCurrentTime = 0;
    if (mParent) mParent->setActive(true);
    // If storing fails, the countdown still runs in this session, but a restart will not restore
    // it.
    if (!engine()->prefs().setString(kLastStartTime, DateText::Moment(TimeUtils::Now() + std::chrono::seconds(leaveTime))))
        engine::Log::warn("FlyRed", "the cooldown end was not stored");
    ShowTime();
}

std::string FlyRed::TimeText(int seconds) {
    seconds = std::max(0, seconds);
    char buf[32];
    // Hours do not wrap into days: 90000 gives "25:00:00".
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

void FlyRed::ShowTime() {
    if (mTime) mTime->setText(TimeText(leaveTime));
}
