/*
 * Reads the "invites" member of the settings file into the options of the invitation service,
 * checking ranges and the relations between members. An empty path or a file without the member
 * gives the defaults, while the first bad value stops the reading and returns nothing but an error
 * text. Checks inside the block report by throwing, and one handler adds the file's path.
 */
#include "server/cli/InviteSettings.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "server/cli/SettingsFile.h"

namespace server::cli {

namespace {

using Json = nlohmann::json;

// Fixes the section name for settingInteger, so each call below gives only the member, its target
// and the inclusive range.
template <class Int>
void integer(const Json& obj, const char* name, Int& out, long long lo, long long hi) {
    settingInteger(obj, name, out, lo, hi, "invites");
}

// The landing page puts it in an href: only a path on this server or a web address, so a
// setting cannot turn the download button into script.
bool safeDownloadUrl(const std::string& u) {
    if (u.empty() || u.size() > 2048) return false;
    // "/" and "/download/a.apk" pass, but "//host/a" doesn't: a browser reads a double slash as
    // the address of another host.
    const bool path = u[0] == '/' && (u.size() == 1 || u[1] != '/');
    const bool web = u.rfind("https://", 0) == 0 || u.rfind("http://", 0) == 0;
    if (!path && !web) return false;
    // Unsigned, so bytes of non-ASCII UTF-8 text compare as 0x80 and above; as negative signed
    // values they would fall under the control character test.
    for (unsigned char c : u)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\') return false;
    return true;
}

}  // namespace

std::optional<service::InviteOptions> readInviteSettings(const std::string& path, std::string& error) {
    service::InviteOptions o;
    if (path.empty()) return o;
    auto file = readSettingsObject(path, error);
    if (!file) return std::nullopt;
    const Json& root = *file;
    if (!root.contains("invites")) return o;
    const Json& r = root.at("invites");
    try {
        if (!r.is_object()) throw std::invalid_argument("invites must be an object");
        integer(r, "attribution_window_seconds", o.attributionWindowSeconds, 1, 30 * 86400);
        integer(r, "visits_kept_seconds", o.visitsKeptSeconds, 1, 366 * 86400);
        // Compared only after both are read. A window of 7200 with visits kept for 3600 is
        // refused, since visits would go before their window ended.
        if (o.visitsKeptSeconds < o.attributionWindowSeconds)
            throw std::invalid_argument("invites.visits_kept_seconds is below attribution_window_seconds");
        integer(r, "grand_daily_cap", o.grandDailyCap, 0, 100'000);
        integer(r, "max_page_size", o.maxPageSize, 1, 1000);
        integer(r, "default_page_size", o.defaultPageSize, 1, 1000);
        // A smaller maximum alone also bounds the default, or a ranking asked without a size
        // would answer more rows than the maximum.
        if (!r.contains("default_page_size")) o.defaultPageSize = std::min(o.defaultPageSize, o.maxPageSize);
        // Only a default written in the file can fail here: 50 with a maximum of 20 is an error,
        // while an unwritten default was lowered to 20 above.
        if (o.defaultPageSize > o.maxPageSize)
            throw std::invalid_argument("invites.default_page_size is above max_page_size");
        integer(r, "max_days", o.maxDays, 1, 3660);
        if (r.contains("download_url")) {
            const Json& v = r.at("download_url");
            if (!v.is_string() || !safeDownloadUrl(v.get<std::string>()))
                throw std::invalid_argument(
                    "invites.download_url must be a path on this server or an http(s) address, without spaces or quotes");
            o.downloadUrl = v.get<std::string>();
        }
        if (r.contains("config_key")) {
            const Json& v = r.at("config_key");
            if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>().size() > 256)
                throw std::invalid_argument("invites.config_key must be a configuration key of 1 to 256 characters");
            o.commConfigKey = v.get<std::string>();
        }
    } catch (const std::exception& e) {
        // Also reached by exceptions from the JSON library. The half-filled options are dropped,
        // so a caller never sees a mix of new and default values.
        error = path + ": " + e.what();
        return std::nullopt;
    }
    return o;
}

}  // namespace server::cli
