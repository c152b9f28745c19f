#pragma once
// Outcomes a test lays down in advance, taken in order per kind (loads, shows). When a list runs
// dry the next request fills at once / plays with the scripted defaults, so a test scripts only
// what it cares about.

#include <deque>

#include "game/standins/ads/AdOutcomes.h"

class ScriptedAdOutcomes final : public AdOutcomes {
public:
    ScriptedAdOutcomes& fill(double latency = 0);
    ScriptedAdOutcomes& fail(std::string code = "4001", std::string message = "no fill", double latency = 0);
    ScriptedAdOutcomes& noAnswer();
    ScriptedAdOutcomes& load(LoadOutcome outcome);
    ScriptedAdOutcomes& show(ShowOutcome outcome);

    // The outcome a show gets when none is scripted: watched to the end, reward before close.
    ShowOutcome defaultShow = watchedToEnd();

    static ShowOutcome watchedToEnd() {
        ShowOutcome o;
        o.viewer = ShowOutcome::Viewer::WatchesToEnd;
        return o;
    }

    LoadOutcome nextLoad(AdFormat format, const std::string& unitId) override;
    ShowOutcome nextShow(AdFormat format, const std::string& unitId) override;

private:
    std::deque<LoadOutcome> loads_;
    std::deque<ShowOutcome> shows_;
};
