/*
 * Positions the native ad from scene nodes: start() sets up both node references, and the show
 * calls pass the height of one to AdManager, so they belong after start().
 */
#include "game/services/ads/NativeBase.h"

#include "game/services/ads/AdLocations.h"
#include "game/services/ads/AdManager.h"

void NativeBase::start() {
    bgImag_ = node().get("bgImag");
    model_ = node().get("model");
}

void NativeBase::ShowNative() {
    engine::Node* bg = bgImag_.get();
    if (!bg) return;  // the lookup has logged what is missing
    AdManager::Instance().showNativeAd(static_cast<int>(bg->position().y), adloc::NativeBase, nullptr);
}

void NativeBase::ShowNative(const std::vector<engine::Node*>& transforms) {
    // Without a model node nothing is moved, but the ad is still requested.
    if (engine::Node* model = model_.get())
        for (engine::Node* t : transforms)
            if (t) t->setPosition(model->position());
    ShowNative();
}

void NativeBase::CloseNative() { AdManager::Instance().removeNativeAd(); }
