/*
 * Answers ad requests from two queues, one for loads and one for shows; the builder calls append
 * to them and return the object for chaining. Format and unit id are ignored, so entries must be
 * laid down in the order the requests will come.
 */
#include "game/standins/ads/ScriptedAdOutcomes.h"

ScriptedAdOutcomes& ScriptedAdOutcomes::fill(double latency) {
    // Only the latency is set; the result stays at LoadOutcome's default.
    LoadOutcome o;
    o.latency = latency;
    return load(o);
}

ScriptedAdOutcomes& ScriptedAdOutcomes::fail(std::string code, std::string message, double latency) {
    LoadOutcome o;
    o.result = LoadOutcome::Result::Fail;
    o.errorCode = std::move(code);
    o.errorMessage = std::move(message);
    o.latency = latency;
    return load(o);
}

ScriptedAdOutcomes& ScriptedAdOutcomes::noAnswer() {
    LoadOutcome o;
    o.result = LoadOutcome::Result::NoAnswer;
    return load(o);
}

ScriptedAdOutcomes& ScriptedAdOutcomes::load(LoadOutcome outcome) {
    loads_.push_back(std::move(outcome));
    return *this;
}

ScriptedAdOutcomes& ScriptedAdOutcomes::show(ShowOutcome outcome) {
    shows_.push_back(outcome);
    return *this;
}

LoadOutcome ScriptedAdOutcomes::nextLoad(AdFormat, const std::string&) {
    if (loads_.empty()) return LoadOutcome{};
    LoadOutcome o = std::move(loads_.front());
    loads_.pop_front();
    return o;
}

ShowOutcome ScriptedAdOutcomes::nextShow(AdFormat, const std::string&) {
    // The default is copied, not used up, so it serves any number of shows.
    if (shows_.empty()) return defaultShow;
    ShowOutcome o = shows_.front();
    shows_.pop_front();
    return o;
}
