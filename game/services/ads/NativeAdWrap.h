#pragma once
// A wrapper whose ad is drawn into a box of the screen.

#include "game/services/ads/AdWrap.h"

class NativeAdWrap : public AdWrap {
public:
    // Renders the ad `height` pixels above the bottom edge of the screen.
    virtual void showNativeAd(int height, const std::string& location) = 0;
    virtual void removeAd() = 0;
};
