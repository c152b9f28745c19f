#pragma once
// Base of the ad placement wrappers: six callbacks and three operations.
//
// The callbacks are set on the main thread and read on the SDK's thread, so they live behind a
// lock: setters replace one under it, fire* copies it out and calls the copy outside it (a
// callback may replace or clear callbacks while it runs).

#include <functional>
#include <mutex>
#include <string>

class AdWrap {
public:
    using UnitAction = std::function<void(const std::string& unitId)>;
    using ErrorAction = std::function<void(const std::string& unitId, const std::string& code, const std::string& message)>;

    virtual ~AdWrap() = default;

    virtual void loadAd() = 0;
    virtual void showAd(const std::string& location) = 0;
    virtual bool isAdReady() = 0;

    void setOnAdLoadSuccess(UnitAction a);
    void setOnAdLoadError(ErrorAction a);
    void setOnAdLoadShow(UnitAction a);
    void setOnAdLoadClick(UnitAction a);
    void setOnAdLoadClose(UnitAction a);
    void setOnAdLoadReward(UnitAction a);
    UnitAction onAdLoadClose() const;
    UnitAction onAdLoadClick() const;
    UnitAction onAdLoadSuccess() const;
    // Clears the callbacks a show sets: close, load-success, load-error, click and show.
    void clearShowCallbacks();

protected:
    void fireLoadSuccess(const std::string& unitId);
    void fireLoadError(const std::string& unitId, const std::string& code, const std::string& message);
    void fireShow(const std::string& unitId);
    void fireClick(const std::string& unitId);
    void fireClose(const std::string& unitId);
    void fireReward(const std::string& unitId);

private:
    mutable std::mutex callbackMutex_;
    UnitAction onAdLoadSuccess_;
    ErrorAction onAdLoadError_;
    UnitAction onAdLoadShow_;
    UnitAction onAdLoadClick_;
    UnitAction onAdLoadClose_;
    UnitAction onAdLoadReward_;
};
