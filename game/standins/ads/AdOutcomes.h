#pragma once
// What happens to each request of the simulated SDK: whether a load fills and how long it takes,
// how a shown ad plays out and what it earns. The game runs on outcomes drawn from the settings
// (SettingsAdOutcomes); tests script them one by one (ScriptedAdOutcomes).

#include <string>

enum class AdFormat { RewardedVideo, Interstitial, Banner, Native };

const char* adFormatName(AdFormat format);

struct LoadOutcome {
    enum class Result { Fill, Fail, NoAnswer };
    Result result = Result::Fill;
    double latency = 0;  // seconds of engine time until the answer
    std::string errorCode = "4001";
    std::string errorMessage = "no fill";
};

struct ShowOutcome {
    // Who closes the ad: the person at the screen (the close button), or a scripted viewer who
    // closes as soon as the countdown ends, or one who closes it right away.
    enum class Viewer { Person, WatchesToEnd, ClosesAtOnce };
    Viewer viewer = Viewer::Person;
    // Rewarded video: the reward callback comes after the close (the SDK's reward flag on the
    // close is then false), as some networks report it late.
    bool rewardAfterClose = false;
    bool showFails = false;  // the impression fails to start
    bool clicks = false;     // the viewer taps the ad once it shows
    double revenue = 0.05;   // publisher revenue of the impression
};

class AdOutcomes {
public:
    virtual ~AdOutcomes() = default;
    // Called on the main thread for every load request and every show.
    virtual LoadOutcome nextLoad(AdFormat format, const std::string& unitId) = 0;
    virtual ShowOutcome nextShow(AdFormat format, const std::string& unitId) = 0;
};
