/*
 * Stores the callbacks of an ad wrapper and calls them for its subclasses. One mutex covers all
 * six, held for a copy or an assignment but not while a callback runs. A callback that has already
 * been copied out therefore still runs after it is replaced or cleared.
 */
#include "game/services/ads/AdWrap.h"

namespace {

// The return value is built before the lock is released, so the caller gets its own function that
// later setters cannot touch.
template <class Fn>
Fn copyOf(std::mutex& m, const Fn& fn) {
    std::lock_guard lock(m);
    return fn;
}

}  // namespace

void AdWrap::setOnAdLoadSuccess(UnitAction a) {
    std::lock_guard lock(callbackMutex_);
    onAdLoadSuccess_ = std::move(a);
}
void AdWrap::setOnAdLoadError(ErrorAction a) {
    std::lock_guard lock(callbackMutex_);
    onAdLoadError_ = std::move(a);
}
void AdWrap::setOnAdLoadShow(UnitAction a) {
    std::lock_guard lock(callbackMutex_);
    onAdLoadShow_ = std::move(a);
}
void AdWrap::setOnAdLoadClick(UnitAction a) {
    std::lock_guard lock(callbackMutex_);
    onAdLoadClick_ = std::move(a);
}
void AdWrap::setOnAdLoadClose(UnitAction a) {
    std::lock_guard lock(callbackMutex_);
    onAdLoadClose_ = std::move(a);
}
void AdWrap::setOnAdLoadReward(UnitAction a) {
    std::lock_guard lock(callbackMutex_);
    onAdLoadReward_ = std::move(a);
}

AdWrap::UnitAction AdWrap::onAdLoadClose() const { return copyOf(callbackMutex_, onAdLoadClose_); }
AdWrap::UnitAction AdWrap::onAdLoadClick() const { return copyOf(callbackMutex_, onAdLoadClick_); }
AdWrap::UnitAction AdWrap::onAdLoadSuccess() const { return copyOf(callbackMutex_, onAdLoadSuccess_); }

// The reward callback stays set. The five others go under a single lock, so no reader gets in
// halfway through the clearing.
void AdWrap::clearShowCallbacks() {
    std::lock_guard lock(callbackMutex_);
    onAdLoadClose_ = nullptr;
    onAdLoadSuccess_ = nullptr;
    onAdLoadError_ = nullptr;
    onAdLoadClick_ = nullptr;
    onAdLoadShow_ = nullptr;
}

void AdWrap::fireLoadSuccess(const std::string& unitId) {
    // An unset callback copies out as an empty function, which tests false; calling it would throw
    // std::bad_function_call.
    if (auto fn = copyOf(callbackMutex_, onAdLoadSuccess_)) fn(unitId);
}
void AdWrap::fireLoadError(const std::string& unitId, const std::string& code, const std::string& message) {
    if (auto fn = copyOf(callbackMutex_, onAdLoadError_)) fn(unitId, code, message);
}
void AdWrap::fireShow(const std::string& unitId) {
    if (auto fn = copyOf(callbackMutex_, onAdLoadShow_)) fn(unitId);
}
void AdWrap::fireClick(const std::string& unitId) {
    if (auto fn = copyOf(callbackMutex_, onAdLoadClick_)) fn(unitId);
}
void AdWrap::fireClose(const std::string& unitId) {
    if (auto fn = copyOf(callbackMutex_, onAdLoadClose_)) fn(unitId);
}
void AdWrap::fireReward(const std::string& unitId) {
    if (auto fn = copyOf(callbackMutex_, onAdLoadReward_)) fn(unitId);
}
