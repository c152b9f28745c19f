/*
 * Turns the text of the settings file into a ServerSettings value, or into one error message, with
 * warnings kept apart. loadSettings checks the file on disk and passes its text to parseSettings,
 * which reads the top-level sections in a fixed order through one shared Reader. The Reader keeps
 * the first error; from then on its lookups find nothing, so later sections fall through and the
 * half-filled settings are dropped. Members the file leaves out keep the defaults set in
 * ServerSettings.
 */
#include "server/cli/ServerSettings.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace server::cli {

namespace {

using Json = nlohmann::json;

// One instance serves a whole parse, so callers can chain reads without testing each one and look
// at failed() at the end.
struct Reader {
    std::string error;

    bool failed() const { return !error.empty(); }

    // A missing member and an explicit null both give a null pointer, so either leaves the
    // caller's default in place. It is also null once an error is recorded, which keeps the first
    // message from being overwritten.
    const Json* member(const Json& obj, const char* name, const std::string& where) {
        if (failed() || !obj.is_object()) return nullptr;
        auto it = obj.find(name);
        if (it == obj.end() || it->is_null()) return nullptr;
        (void)where;
        return &*it;
    }

    // out is written only after the range check, so its earlier value serves as the default. lo
    // and hi must fit Int, because the final cast checks nothing.
    template <class Int>
    void integer(const Json& obj, const char* name, const std::string& where, Int& out, long long lo, long long hi) {
        const Json* v = member(obj, name, where);
        if (!v) return;
        if (!v->is_number_integer()) {
            error = where + "." + name + " must be a whole number";
            return;
        }
        // Non-negative JSON integers are parsed as unsigned and can wrap in get<long long>():
        // 18446744073709551615 would read as -1, which lies inside the -840 to 840 allowed for
        // utc_offset_minutes. The unsigned comparison catches this first; it relies on hi not
        // being negative.
        bool tooBig = v->is_number_unsigned() && v->get<unsigned long long>() > static_cast<unsigned long long>(hi);
        long long n = tooBig ? hi : v->get<long long>();
        if (tooBig || n < lo || n > hi) {
            error = where + "." + name + " must be between " + std::to_string(lo) + " and " + std::to_string(hi);
            return;
        }
        out = static_cast<Int>(n);
    }

    void text(const Json& obj, const char* name, const std::string& where, std::string& out) {
        const Json* v = member(obj, name, where);
        if (!v) return;
        if (!v->is_string()) {
            error = where + "." + name + " must be a text";
            return;
        }
        out = v->get<std::string>();
    }

    // Appends to out only when the whole entry passed, so a refused app leaves the list as it was.
    // kind comes from the enclosing member's name, not from the object.
    void app(const Json& obj, const std::string& kind, const std::string& where, std::vector<http::AppCredentials>& out) {
        if (!obj.is_object()) {
            error = where + " must be an object";
            return;
        }
        http::AppCredentials c;
        c.kind = kind;
        integer(obj, "app_id", where, c.appId, 1, 1ll << 31);
        text(obj, "app_key", where, c.key);
        text(obj, "iv", where, c.iv);
        if (failed()) return;
        // An appId still at 0 means the member was absent, since integer() admits nothing below 1.
        // The key lengths are those of AES-128, AES-192 and AES-256, counted in bytes, so a
        // non-ASCII character counts more than once.
        if (c.appId == 0) error = where + ".app_id is missing";
        else if (c.key.size() != 16 && c.key.size() != 24 && c.key.size() != 32)
            error = where + ".app_key must be 16, 24 or 32 characters";
        else if (c.iv.size() != 16)
            error = where + ".iv must be 16 characters";
        if (failed()) return;
        if (const Json* aliases = member(obj, "header_app_ids", where)) {
            if (!aliases->is_array()) {
                error = where + ".header_app_ids must be a list of numbers";
                return;
            }
            for (const Json& a : *aliases) {
                if (!a.is_number_integer() || a.get<long long>() <= 0) {
                    error = where + ".header_app_ids must be a list of positive numbers";
                    return;
                }
                c.headerAliases.push_back(a.get<long long>());
            }
        }
        out.push_back(std::move(c));
    }
};

}  // namespace

// origin only prefixes messages, so the text need not come from a file. On an error, settings
// stays empty while warnings gathered before it remain in the result.
SettingsResult parseSettings(const std::string& text, const std::string& origin) {
    SettingsResult result;
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& e) {
        result.error = origin + ": not JSON: " + e.what();
        return result;
    }
    if (!root.is_object()) {
        result.error = origin + ": must hold a JSON object";
        return result;
    }
    static const std::vector<std::string> known{"servers", "limits", "store", "sessions", "data", "day",
                                                "withdrawal_config_keys", "withdrawal", "wechat", "rewards", "invites"};
    // Only top-level names are checked, and an unknown one is no error. The list includes sections
    // not read below, such as rewards and wechat, so that a file holding them raises no warning.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (std::find(known.begin(), known.end(), it.key()) == known.end())
            result.warnings.push_back(origin + ": unknown member " + it.key() + " ignored");

    ServerSettings s;
    Reader r;
    if (const Json* servers = r.member(root, "servers", "")) {
        if (!servers->is_object()) {
            r.error = "servers must be an object of server kinds";
        } else {
            for (auto it = servers->begin(); it != servers->end() && !r.failed(); ++it) {
                const std::string& kind = it.key();
                if (kind != "test" && kind != "release") {
                    r.error = "servers." + kind + ": the server kinds are test and release";
                    break;
                }
                // A kind holds one app or a list of them; for a list the index goes into the
                // error's place name, as in servers.release[1].app_id.
                if (it->is_array()) {
                    for (std::size_t i = 0; i < it->size() && !r.failed(); ++i)
                        r.app((*it)[i], kind, "servers." + kind + "[" + std::to_string(i) + "]", s.apps);
                } else {
                    r.app(*it, kind, "servers." + kind, s.apps);
                }
            }
        }
    }
    if (const Json* l = r.member(root, "limits", "")) {
        r.integer(*l, "workers", "limits", s.limits.workers, 1, 1024);
        r.integer(*l, "max_connections", "limits", s.limits.maxConnections, 1, 1'000'000);
        r.integer(*l, "max_body_bytes", "limits", s.limits.maxBodyBytes, 1024, 256ll << 20);
        r.integer(*l, "read_timeout_ms", "limits", s.limits.readTimeoutMs, 1, 600'000);
        r.integer(*l, "write_timeout_ms", "limits", s.limits.writeTimeoutMs, 1, 600'000);
        r.integer(*l, "request_timeout_ms", "limits", s.limits.requestTimeoutMs, 1, 3'600'000);
        r.integer(*l, "idle_timeout_ms", "limits", s.limits.idleTimeoutMs, 1, 3'600'000);
        r.integer(*l, "keep_alive_requests", "limits", s.limits.keepAliveRequests, 1, 1'000'000'000);
        r.integer(*l, "keep_alive_grace_us", "limits", s.limits.keepAliveGraceUs, 0, 1'000'000);
    }
    if (const Json* st = r.member(root, "store", "")) {
        r.integer(*st, "busy_timeout_ms", "store", s.busyTimeoutMs, 1, 600'000);
        r.integer(*st, "connections", "store", s.storeConnections, 0, 1024);
    }
    if (const Json* se = r.member(root, "sessions", "")) {
        // The file counts hours and the service seconds: 720 becomes 2592000. Starting from the
        // current value lets a section without ttl_hours keep the default's whole hours.
        std::int64_t hours = s.service.sessionTtlSeconds / 3600;
        r.integer(*se, "ttl_hours", "sessions", hours, 1, 24 * 366 * 10);
        s.service.sessionTtlSeconds = hours * 3600;
        r.integer(*se, "per_user", "sessions", s.service.sessionsPerUser, 1, 1000);
    }
    if (const Json* d = r.member(root, "data", "")) {
        r.integer(*d, "max_key_bytes", "data", s.service.maxKeyBytes, 1, 64 * 1024);
        r.integer(*d, "max_value_bytes", "data", s.service.maxValueBytes, 1, 64ll << 20);
        r.integer(*d, "max_entries", "data", s.service.maxEntriesPerRequest, 1, 100'000);
    }
    if (const Json* day = r.member(root, "day", "")) {
        // Minutes east of UTC, up to 14 hours either way: 480 is UTC+8, and negative values lie to
        // the west.
        r.integer(*day, "utc_offset_minutes", "day", s.service.dayUtcOffsetMinutes, -14 * 60, 14 * 60);
    }
    if (const Json* wd = r.member(root, "withdrawal_config_keys", "")) {
        if (!wd->is_array()) {
            r.error = "withdrawal_config_keys must be a list of texts";
        } else {
            // The file's list replaces the default keys instead of adding to them, so an empty
            // list leaves none.
            s.service.withdrawalConfigKeys.clear();
            for (const Json& k : *wd) {
                if (!k.is_string() || k.get_ref<const std::string&>().empty()) {
                    r.error = "withdrawal_config_keys must be a list of non-empty texts";
                    break;
                }
                s.service.withdrawalConfigKeys.push_back(k.get<std::string>());
            }
        }
    }
    if (r.failed()) {
        result.error = origin + ": " + r.error;
        return result;
    }
    result.settings = std::move(s);
    return result;
}

SettingsResult loadSettings(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return {std::nullopt, "cannot read settings file " + path, {}};
    // Tested before the open, because opening a named pipe for reading would block until something
    // writes to it.
    if (!S_ISREG(st.st_mode)) return {std::nullopt, "settings " + path + " is not a regular file", {}};
    if (st.st_size > (1 << 20)) return {std::nullopt, "settings file " + path + " is larger than 1 MiB", {}};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, "cannot read settings file " + path, {}};
    std::ostringstream text;
    text << in.rdbuf();
    SettingsResult result = parseSettings(text.str(), path);
    // Any group or other permission bit triggers this: 0640 does, 0600 does not. It is added even
    // when parsing failed, and never stops the load.
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        result.warnings.push_back(path + " holds app keys but others may read it (chmod 600 it)");
    return result;
}

}  // namespace server::cli
