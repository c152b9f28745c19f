/*
 * Counts rewards and sorts the player into one of four value classes by ad revenue, both kept in
 * the local store. The stored proportion is also the gate: saveProportion goes on only while it is
 * not positive, and storing a class closes it. Milestone events go out first, then the user
 * property, the stored class and the judging event.
 */
#include "game/data/RewardNewManager.h"

#include <string>

#include "engine/core/Log.h"
#include "game/data/LocalStore.h"
#include "game/services/DotManager.h"

namespace {

constexpr std::string_view kTag = "RewardNewManager";

const Decimal kUnclassified = -Decimal::fromInt(1);

// Only for literals known to be decimals, since the parse result is used without a test.
Decimal dec(std::string_view text) { return *Decimal::parse(text); }

// Thresholds of e = revenue × 1000, in the order their events are sent.
struct Milestone {
    int threshold;
    const char* event;
};
constexpr Milestone kMilestones[] = {
    {300, "Vantor_ilrd_over300"}, {200, "Vantor_ilrd_over200"}, {150, "Vantor_ilrd_over150"},
    {100, "Vantor_ilrd_over100"}, {60, "Vantor_ilrd_over60"},   {80, "Vantor_ilrd_over80"},
    {120, "Vantor_ilrd_over120"}, {180, "Vantor_ilrd_over180"},
};

}  // namespace

void RewardNewManager::addRewardNum() { LocalStore::setInt(kRewardNum, getRewardNum() + 1); }

int RewardNewManager::getRewardNum() { return LocalStore::getInt(kRewardNum, 0); }

Decimal RewardNewManager::getProportion() {
    std::string text = LocalStore::getString(kMoneyProportion, "-1");
    if (auto d = Decimal::parse(text)) return *d;
    // Unreadable text counts as unclassified, so the next saveProportion classifies again and
    // overwrites it.
    engine::Log::error(kTag, "stored proportion \"" + text + "\" is not a decimal; reading -1");
    return kUnclassified;
}

void RewardNewManager::saveProportion(double revenue) {
    if (getProportion() > Decimal{}) return;
    // Leaving here sends and stores nothing, so a later call can still classify.
    std::optional<Decimal> value = Decimal::fromDouble(revenue);
    if (!value) {
        engine::Log::warn(kTag, "revenue " + std::to_string(revenue) + " is not a number; not classified");
        return;
    }
    DotManager& dot = DotManager::Instance();
    Decimal e = *value * 1000;
    // Each threshold reached sends its own event: revenue 0.13 gives e = 130 and sends 100, 60, 80
    // and 120, in table order.
    for (const Milestone& m : kMilestones)
        if (e >= Decimal::fromInt(m.threshold)) dot.sendEvent(m.event, DottingType::None);

    // Strictly above each lower bound, highest class first; the last class takes the rest.
    struct Class {
        const char* above;
        nlohmann::json userValue;
        const char* stored;
        const char* label;
    };
    const Class classes[] = {
        {"0.2432", 1, "1", "高"},
        {"0.096", 0.9, "0.9", "中高"},
        {"0.032", 0.8, "0.8", "中低"},
        {nullptr, 0.68, "0.68", "低"},
    };
    // The null bound ends the search. Revenue 0.05 passes over the first two and stops at 0.032,
    // storing "0.8"; exactly 0.032 falls through to "0.68".
    const Class* c = classes;
    while (c->above && !(*value > dec(c->above))) ++c;
    dot.userSet("user_value", c->userValue);
    LocalStore::setString(kMoneyProportion, c->stored);
    dot.sendEvent("value_judge", DottingType::Tga, {{"value_numer", c->label}});
}
