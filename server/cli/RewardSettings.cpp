/*
 * Reads the "rewards" member of the settings file into the options of the reward service. Each
 * value starts from the default in RewardOptions, and the helpers amount and named replace it only
 * when the file has the member. A bad value throws, and the handler at the end turns that into an
 * error text with the file's path and an empty result.
 */
#include "server/cli/RewardSettings.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "protocol/Decimal.h"
#include "server/cli/SettingsFile.h"

namespace server::cli {

namespace {

using Json = nlohmann::json;

// Money must be written as text, such as "0.3". A JSON number is refused, because one read as a
// binary fraction can't hold most decimal amounts exactly. Zero is allowed and negatives aren't;
// the result is in the integer units of Decimal.
std::int64_t amount(const Json& obj, const char* name, std::int64_t fallback, const std::string& where) {
    if (!obj.contains(name)) return fallback;
    const Json& v = obj.at(name);
    auto d = v.is_string() ? Decimal::parse(v.get<std::string>()) : std::nullopt;
    if (!d || d->units() < 0) throw std::invalid_argument(where + "." + name + " must be a non-negative amount in yuan, as text");
    return d->units();
}

// Changes the rule in place. A missing object leaves it alone, and an object without "money" keeps
// the amount the rule already had.
void named(const Json& obj, const char* name, service::NamedRewardRule& rule) {
    if (!obj.contains(name)) return;
    const Json& r = obj.at(name);
    std::string where = std::string("rewards.") + name;
    if (!r.is_object()) throw std::invalid_argument(where + " must be an object");
    settingInteger(r, "red_envelope_id", rule.redEnvelopeId, 0, 1'000'000, where);
    rule.amount = amount(r, "money", rule.amount, where);
}

}  // namespace

std::optional<service::RewardOptions> readRewardSettings(const std::string& path, std::string& error) {
    service::RewardOptions o;
    if (path.empty()) return o;
    auto file = readSettingsObject(path, error);
    if (!file) return std::nullopt;
    const Json& root = *file;
    if (!root.contains("rewards")) return o;
    const Json& r = root.at("rewards");
    const std::string w = "rewards";
    try {
        if (!r.is_object()) throw std::invalid_argument("rewards must be an object");
        if (r.contains("callback_keys")) {
            const Json& keys = r.at("callback_keys");
            if (!keys.is_object()) throw std::invalid_argument("rewards.callback_keys must be an object of key id: key");
            for (auto it = keys.begin(); it != keys.end(); ++it) {
                // The message names the key id, cut to 64 characters so that a huge one can't
                // flood the output, and leaves out the key itself.
                if (!it->is_string() || it->get<std::string>().size() < 16 || it.key().empty() || it.key().size() > 64)
                    throw std::invalid_argument("rewards.callback_keys." + it.key().substr(0, 64) +
                                                ": a key id of 1 to 64 characters and a key of 16 or more");
                o.callbackKeys[it.key()] = it->get<std::string>();
            }
        }
        settingInteger(r, "callback_max_age_seconds", o.callbackMaxAgeSeconds, 1, 7 * 86400, w);
        settingInteger(r, "callback_max_ahead_seconds", o.callbackMaxAheadSeconds, 0, 86400, w);
        settingInteger(r, "check_wait_ms", o.checkWaitMs, 0, 30'000, w);
        settingInteger(r, "check_poll_ms", o.checkPollMs, 1, 1000, w);
        settingInteger(r, "max_waiting_checks", o.maxWaitingChecks, 0, 1024, w);
        settingInteger(r, "revenue_percent", o.revenuePercent, 0, 1000, w);
        settingInteger(r, "piggy_red_envelope_id", o.piggyRedEnvelopeId, 0, 1'000'000, w);
        if (r.contains("test_mode")) {
            if (!r.at("test_mode").is_boolean()) throw std::invalid_argument("rewards.test_mode must be true or false");
            o.testMode = r.at("test_mode").get<bool>();
        }
        o.videoMin = amount(r, "video_min", o.videoMin, w);
        o.videoMax = amount(r, "video_max", o.videoMax, w);
        o.maxRevenue = amount(r, "max_revenue", o.maxRevenue, w);
        // Checked on the final values, so a file that sets only video_max is still held against
        // the default video_min. Equal bounds are allowed.
        if (o.videoMax < o.videoMin) throw std::invalid_argument("rewards.video_max is below video_min");
        named(r, "new_user", o.newUser);
        named(r, "sign_in", o.signIn);
        // value returns the default when the member is missing but throws when it isn't text, and
        // the handler below reports that like the other errors.
        o.commConfigKey = r.value("config_key", o.commConfigKey);
        o.withdrawalConfigKey = r.value("withdrawal_config_key", o.withdrawalConfigKey);
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return std::nullopt;
    }
    return o;
}

}  // namespace server::cli
