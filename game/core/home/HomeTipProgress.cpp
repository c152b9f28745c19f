/*
 * Counts settled moves on a slider and, depending on the count, either offers an envelope panel or
 * considers an interstitial. awake subscribes to the merge message and prepares the slider; from
 * then on each message runs OnMerge. Below the target OnMerge hands over to PaceInterstitial, so
 * one move never leads to both. The ad pacing depends on counters in DataConstant that are shared
 * with the dialogs.
 */
#include "game/core/home/HomeTipProgress.h"

#include "engine/scene/Node.h"
#include "engine/ui/Slider.h"
#include "game/core/level/DataConstant.h"
#include "game/core/level/GameDataManager.h"
#include "game/data/CommDataManager.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/view/PM.h"
#include "game/net/CommHttpDataManager.h"
#include "game/services/ads/AdManager.h"
#include "game/services/ads/ChannelMa.h"

namespace {
// Depth-first search that tests the root before its children and returns the first match at any
// depth, or null.
engine::Node* findNamed(engine::Node& root, std::string_view name) {
    if (root.name() == name) return &root;
    for (std::size_t i = 0; i < root.childCount(); ++i)
        if (engine::Node* n = findNamed(*root.child(i), name)) return n;
    return nullptr;
}
}  // namespace

void HomeTipProgress::awake() {
    MsgDispatcher::RegisterMsg(this, msg::MoneyTipMerge, [this](const ParamList&) { OnMerge(); });
    if (engine::Node* n = findNamed(node(), "TipSlider")) mSlider = n->getComponent<engine::ui::Slider>();
    if (mSlider) {
        mSlider->setMaxValue(static_cast<float>(CommHttpDataManager::Instance().getCommConfig().tip_rv_number));
        mSlider->setValueWithoutNotify(0);
    }
    GameDataManager::Instance().resetMoney();
}

// The handler captures this, so it has to be cancelled before the component goes away.
void HomeTipProgress::onDestroy() { MsgDispatcher::CancelLogicMsg(this, msg::MoneyTipMerge, true); }

void HomeTipProgress::OnMerge() {
    if (!ChannelMa::Instance().isShowAd()) return;
    const int target = CommHttpDataManager::Instance().getCommConfig().tip_rv_number;
    ++progress;
    if (progress < target) {
        PaceInterstitial();
    } else {
        // Clamping keeps a refused offer at the full mark: with a target of 5, the next move
        // raises 5 to 6, comes here again and is set back to 5.
        progress = target;
        ++flyIndex;
        const bool allowed = CanOfferRedBag ? CanOfferRedBag()
                                            : !CommHttpDataManager::Instance().isBlackUser() &&
                                                  CommDataManager::Instance().isNormalUser();
        if (allowed && PM::Instance().appendPanel(PanelName::Panel_RedBag, {3})) progress = 0;
    }
    if (mSlider) mSlider->setValueWithoutNotify(static_cast<float>(progress));
}

void HomeTipProgress::PaceInterstitial() {
    const CommConfigBean cfg = CommHttpDataManager::Instance().getCommConfig();
    const int passed = DataConstant::NUMBER_LEVEL_PASS;
    const int every = cfg.game_inter_show;
    // With every = 3, 6 passed levels qualify and 7 do not; -1 accepts any count above 0. Testing
    // every > 0 first also keeps the modulo from dividing by zero.
    const bool levelQualifies = passed > 0 && (every == -1 || (every > 0 && passed % every == 0));
    if (!levelQualifies || DataConstant::CURRENT_LEVEL_SHOW_INTER >= cfg.game_inter_show_num) return;
    AdManager& ads = AdManager::Instance();
    if (!ads.hasNewInterAd()) return;
    // The shown count rises in the callback, not at the request, so a request whose callback does
    // not run uses up none of the level's limit.
    ads.showNewInterstitialAd([](const std::string&) { ++DataConstant::CURRENT_LEVEL_SHOW_INTER; }, kInterLocation);
}
