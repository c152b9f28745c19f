/*
 * Loads a flat JSON object of settings, reads it through typed declarations and writes it back. A
 * typed read asks lookup for the raw value, the environment before the file, then converts it and
 * checks it against the declaration; a value that fails goes to refuse and comes back empty, which
 * makes get use the default. SettingRegistry is separate from reading: it gathers declarations so
 * that unknown keys can be found. The warned-about keys are shared between reading threads under a
 * mutex, while the values themselves have no lock.
 */
#include "engine/core/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"

namespace engine {
namespace {

// "http.connect_timeout_ms" becomes "SHOPLINK_HTTP_CONNECT_TIMEOUT_MS". Dots, dashes and
// underscores all end up as underscores, so keys that differ only in these share one variable.
std::string envName(const std::string& key) {
    std::string out = "SHOPLINK_";
    for (char c : key) out += (c == '.' || c == '-') ? '_' : char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

struct FileText {
    std::optional<std::string> text;  // empty with no problem: there is no file
    std::string problem;
};

// The whole file, when it is a regular file within the limit. Opened without blocking: opening
// a FIFO for reading would otherwise wait for a writer for ever.
FileText readSettingsFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        return {std::nullopt, std::strerror(errno)};
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st{};
    // Asks about the open descriptor, not the path, so the checks hold for the very file that is
    // read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) return {std::nullopt, std::strerror(errno)};
    if (!S_ISREG(st.st_mode)) return {std::nullopt, "not a regular file"};
    const std::string tooLarge = "larger than " + std::to_string(kSettingsFileLimit) + " bytes";
    if (static_cast<std::uintmax_t>(st.st_size) > kSettingsFileLimit) return {std::nullopt, tooLarge};
    std::string text;
    char buf[16 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal interrupted the read before any data came; that is no failure, so try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {std::nullopt, std::strerror(errno)};
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        // It may have grown since fstat.
        if (text.size() > kSettingsFileLimit) return {std::nullopt, tooLarge};
    }
    return {std::move(text), {}};
}

std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

template <class N>
std::string numberText(N n) {
    // The JSON writer gives a short text that reads back as the same number, where std::to_string
    // would show 0.0000001 as "0.000000".
    if constexpr (std::is_floating_point_v<N>) {
        nlohmann::json j = n;
        return j.dump();
    } else {
        return std::to_string(n);
    }
}

template <class N>
std::string rangeText(N min, N max) {
    return "outside [" + numberText(min) + ", " + numberText(max) + "]";
}

}  // namespace

// ---------------------------------------------------------------- declarations

std::string_view keyOf(const SettingDef& def) {
    return std::visit([](const auto& d) { return d.key; }, def);
}

std::string_view typeNameOf(const SettingDef& def) {
    // Indexed by the variant's alternative, so the order must follow SettingDef.
    static constexpr std::string_view names[] = {"string", "integer", "number", "boolean"};
    return names[def.index()];
}

std::string memberKey(std::string_view familyKey, std::string_view part) {
    const auto open = familyKey.find('<');
    const auto close = familyKey.find('>', open);
    // A key without a placeholder also ends here: find('>', npos) finds nothing, and the result is
    // empty.
    if (open == std::string_view::npos || close == std::string_view::npos) return {};
    if (part.empty() || part.find('.') != std::string_view::npos) return {};
    std::string key(familyKey.substr(0, open));
    key += part;
    key += familyKey.substr(close + 1);
    return key;
}

bool keyMatches(std::string_view declared, std::string_view key) {
    const auto open = declared.find('<');
    const auto close = declared.find('>', open);
    if (open == std::string_view::npos || close == std::string_view::npos) return declared == key;
    const std::string_view prefix = declared.substr(0, open), suffix = declared.substr(close + 1);
    // Demands at least one character for the placeholder and keeps prefix and suffix from
    // overlapping. For "sys.<id>.iv" they take 4 + 3 characters: "sys.3.iv" has 8 and leaves "3",
    // while "sys.iv" has 6 and would otherwise match both ends by using its one dot twice.
    if (key.size() <= prefix.size() + suffix.size()) return false;
    if (!key.starts_with(prefix) || !key.ends_with(suffix)) return false;
    const std::string_view part = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    return part.find('.') == std::string_view::npos;
}

bool SettingRegistry::declare(std::span<const SettingDef> defs) {
    bool ok = true;
    for (const SettingDef& def : defs) {
        const std::string_view key = keyOf(def);
        // Compares the declared texts only, so a family and a concrete key that fits it can both
        // be declared. Definitions are added as the loop runs, so a repeat within the same span is
        // caught too.
        const bool taken = std::any_of(defs_.begin(), defs_.end(), [&](const SettingDef& d) { return keyOf(d) == key; });
        if (taken) {
            Log::error("Settings", "setting declared twice: " + std::string(key));
            ok = false;
            continue;
        }
        defs_.push_back(def);
    }
    return ok;
}

// An exact declaration wins over a family that also matches, whichever was declared first. The
// pointer leads into the vector, so a later declare may invalidate it.
const SettingDef* SettingRegistry::find(std::string_view key) const {
    for (const SettingDef& d : defs_)
        if (keyOf(d) == key) return &d;
    for (const SettingDef& d : defs_)
        if (keyMatches(keyOf(d), key)) return &d;
    return nullptr;
}

// ---------------------------------------------------------------- the file

Settings::Settings(std::string path) : path_(std::move(path)) {
    FileText file = readSettingsFile(path_);
    if (!file.text) {
        if (!file.problem.empty()) Log::warn("Settings", "settings file ignored (" + file.problem + "): " + path_);
        return;
    }
    // With exceptions turned off by the last argument, bad syntax gives a discarded value, tested
    // next.
    auto parsed = nlohmann::json::parse(*file.text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        Log::error("Settings", "not a JSON object, ignored: " + path_);
        return;
    }
    values_ = std::move(parsed);
}

std::optional<nlohmann::json> Settings::lookup(const std::string& key) const {
    // An environment value arrives as a JSON string, which is why the number and boolean readers
    // also accept text. A variable set to nothing still hides the file's value.
    if (const char* env = std::getenv(envName(key).c_str())) return nlohmann::json(std::string(env));
    // Dots are part of the name: "http.total_timeout_ms" is one top-level member, not a path into
    // nested objects. A null counts as unset.
    auto it = values_.find(key);
    if (it == values_.end() || it->is_null()) return std::nullopt;
    return *it;
}

void Settings::refuse(const std::string& key, const std::string& why) const {
    bool first = false;
    {
        std::lock_guard lock(*warnedMutex_);
        // insert reports true only for a key not yet in the set. The lock ends with this block, so
        // the logging below runs without it.
        first = warned_.insert(key).second;
    }
    // The key and the rule only: the value may be a secret.
    if (first) Log::warn("Settings", key + ": " + why + "; the default is used");
}

// ---------------------------------------------------------------- typed reads

std::optional<std::string> Settings::readString(const StringSetting& def, const std::string& key) const {
    auto v = lookup(key);
    if (!v) return std::nullopt;
    std::string text;
    if (v->is_string()) {
        text = v->get<std::string>();
    } else if (def.anyJson) {
        text = v->dump();
    } else {
        refuse(key, "not a string");
        return std::nullopt;
    }
    // Checked after conversion, so for anyJson the limit applies to the dumped text.
    if (text.size() > def.maxLength) {
        refuse(key, "longer than " + std::to_string(def.maxLength) + " bytes");
        return std::nullopt;
    }
    if (!def.choices.empty() && std::find(def.choices.begin(), def.choices.end(), text) == def.choices.end()) {
        std::string list;
        for (std::string_view c : def.choices) list += (list.empty() ? "" : ", ") + std::string(c);
        refuse(key, "not one of " + list);
        return std::nullopt;
    }
    return text;
}

std::optional<std::int64_t> Settings::readInt(const IntSetting& def, const std::string& key) const {
    auto v = lookup(key);
    if (!v) return std::nullopt;
    std::int64_t n = 0;
    bool ok = false, tooBig = false;
    // Must come before is_number_integer, which is true for unsigned numbers as well; a value
    // above the signed maximum would then be converted without the check here.
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        ok = u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        tooBig = !ok;
        if (ok) n = static_cast<std::int64_t>(u);
    } else if (v->is_number_integer()) {
        n = v->get<std::int64_t>();
        ok = true;
    } else if (v->is_number_float()) {
        // 5.0 is an integer; 5.5, nan and anything past the 64-bit range are not.
        double d = v->get<double>();
        // The upper bound is exclusive because 2^63 is one past the largest int64 and converting
        // it would be undefined. The lower bound, -2^63, fits exactly.
        ok = std::isfinite(d) && d == std::floor(d) && d >= -0x1p63 && d < 0x1p63;
        tooBig = std::isfinite(d) && d == std::floor(d) && !ok;
        if (ok) n = static_cast<std::int64_t>(d);
    } else if (v->is_string()) {
        const std::string s = v->get<std::string>();
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        // The whole text must be used: "12ms" stops at the "m" and is refused, and so are " 12"
        // and "+12", since from_chars skips neither spaces nor a plus sign.
        ok = !s.empty() && ec == std::errc() && end == s.data() + s.size();
        tooBig = ec == std::errc::result_out_of_range;
    }
    if (!ok) {
        // A whole number too large for 64 bits is reported as out of range, as it would be if it
        // had fitted but broken the limits.
        refuse(key, tooBig ? rangeText(def.min, def.max) : "not an integer");
        return std::nullopt;
    }
    if (n < def.min || n > def.max) {
        refuse(key, rangeText(def.min, def.max));
        return std::nullopt;
    }
    return n;
}

std::optional<double> Settings::find(const DoubleSetting& def) const {
    const std::string key(def.key);
    auto v = lookup(key);
    if (!v) return std::nullopt;
    std::optional<double> d;
    if (v->is_number()) {
        d = v->get<double>();
    } else if (v->is_string()) {
        const std::string s = v->get<std::string>();
        char* end = nullptr;
        // strtod would skip leading white space, so such text is kept from it; end then stays null
        // and the value is refused. It does accept "nan" and "inf", which the finite check below
        // turns away.
        double parsed = s.empty() || std::isspace(static_cast<unsigned char>(s[0])) ? 0 : std::strtod(s.c_str(), &end);
        if (end && end != s.c_str() && *end == '\0') d = parsed;
    }
    if (!d) {
        refuse(key, "not a number");
        return std::nullopt;
    }
    if (!std::isfinite(*d)) {
        refuse(key, "not a finite number");
        return std::nullopt;
    }
    if (*d < def.min || *d > def.max) {
        refuse(key, rangeText(def.min, def.max));
        return std::nullopt;
    }
    return d;
}

std::optional<bool> Settings::find(const BoolSetting& def) const {
    const std::string key(def.key);
    auto v = lookup(key);
    if (!v) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number_integer() || v->is_number_unsigned()) {
        auto n = v->get<std::int64_t>();
        // Other integers fall through to the refusal, as does a fractional type such as 1.0.
        if (n == 0 || n == 1) return n == 1;
    }
    if (v->is_string()) {
        const std::string s = lower(v->get<std::string>());
        if (s == "1" || s == "true" || s == "yes" || s == "on") return true;
        if (s == "0" || s == "false" || s == "no" || s == "off") return false;
    }
    refuse(key, "not a boolean");
    return std::nullopt;
}

std::optional<std::string> Settings::find(const StringSetting& def, std::string_view part) const {
    std::string key = memberKey(def.key, part);
    // A bad part, or a declaration without a placeholder, gives no value and no warning; get then
    // returns the default.
    if (key.empty()) return std::nullopt;
    return readString(def, key);
}

std::optional<std::int64_t> Settings::find(const IntSetting& def, std::string_view part) const {
    std::string key = memberKey(def.key, part);
    if (key.empty()) return std::nullopt;
    return readInt(def, key);
}

std::vector<std::string> Settings::undeclaredKeys(const SettingRegistry& registry) const {
    std::vector<std::string> out;
    // Covers values from the file and from set(), not environment variables.
    for (const auto& [key, value] : values_.items())
        if (!registry.find(key)) out.push_back(key);
    return out;
}

// ---------------------------------------------------------------- changes

void Settings::set(const std::string& key, nlohmann::json value) {
    // The mutex guards only the warned keys, so set() must not run while another thread reads
    // values. An environment variable for the same key still wins over the value set here.
    values_[key] = std::move(value);
    // A new value is judged afresh.
    std::lock_guard lock(*warnedMutex_);
    warned_.erase(key);
}

bool Settings::save() const {
    // Settings made without a path have nowhere to be saved.
    if (path_.empty()) return false;
    std::error_code ec;
    std::filesystem::path p(path_);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    // Beside the real file, so the rename stays on one file system and swaps in the finished text
    // in one step; a failed write leaves the old file as it was.
    std::string tmp = path_ + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) {
            Log::error("Settings", "cannot write " + tmp);
            return false;
        }
        out << values_.dump(2) << '\n';
        // The enclosing block closes the stream before the permissions are set and the file is
        // renamed.
        if (!out.flush()) return false;
    }
    // Owner-only: the file holds keys.
    std::filesystem::permissions(tmp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    std::filesystem::rename(tmp, path_, ec);
    if (ec) {
        Log::error("Settings", "cannot replace " + path_ + ": " + ec.message());
        return false;
    }
    return true;
}

}  // namespace engine
