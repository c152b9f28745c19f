#pragma once
// The home tip bar: counts settled moves ("MoneyTipMerge") toward a red envelope, and paces the
// new-style interstitial between moves. Only while ads are on.
//
// When the count reaches the configuration's tip_rv_number an envelope is due; it is queued
// (Panel_RedBag, argument 3) only when CanOfferRedBag allows it, and the count restarts only when
// the queue showed it at once; otherwise the bar stays full and the next settled move tries again.
// Skin: a child "TipSlider" with a Slider. Creating the bar resets the level money, as a level
// start does.

#include <functional>

#include "engine/scene/Component.h"
#include "game/framework/msg/IMsgReceiver.h"

namespace engine::ui {
class Slider;
}

class HomeTipProgress : public engine::Cloneable<HomeTipProgress>, public IMsgReceiver {
public:
    static constexpr const char* kInterLocation = "location_inter_new_level";
    std::string_view typeName() const override { return "HomeTipProgress"; }

    // The block list, risk checks and today's video quota. Empty: not on the block list and the
    // stored risk and device checks passed.
    static inline std::function<bool()> CanOfferRedBag;

    engine::ui::Slider* mSlider = nullptr;
    int progress = 0;
    int flyIndex = 0;

    void awake() override;
    void onDestroy() override;
    void OnMerge();

private:
    void PaceInterstitial();
};
