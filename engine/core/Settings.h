#pragma once
// Run-time settings: server addresses, keys, time-outs, channel, ad unit ids. Read from a JSON
// object file (default <data dir>/settings.json); an environment variable SHOPLINK_<KEY>
// (key upper-cased, dots and dashes as underscores) overrides the file. Secrets live here, never
// in source or in logs: values are never logged, only key names.
//
// Every key is declared once, with its type, default, allowed values and meaning: the engine's
// own below, each layer above in one header of its own. Reads go through a declaration. A value
// of the wrong type or outside what its declaration allows is refused with one warning naming
// the key and the default is used, so a stray "nan" or a 200 MB string never reaches the code.
//
// The file is read only when it is a regular file (a FIFO or a device would block start-up or
// never end) of at most kSettingsFileLimit bytes; otherwise it is ignored with a warning.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// Longest string value taken unless its declaration allows more.
inline constexpr std::size_t kSettingTextLimit = 4 * 1024;
// Largest settings file read at all.
inline constexpr std::uintmax_t kSettingsFileLimit = 1024 * 1024;

// A key may name a family with one placeholder segment in angle brackets ("sys.<id>.iv",
// "native.<key>"); it is read with the part that fills the placeholder (no dots in it).
struct StringSetting {
    std::string_view key;
    std::string_view fallback = {};
    std::size_t maxLength = kSettingTextLimit;       // bytes
    std::span<const std::string_view> choices = {};  // empty: any text
    bool anyJson = false;  // a JSON object or array is taken too, as its JSON text
    std::string_view meaning = {};
};

struct IntSetting {
    std::string_view key;
    std::int64_t fallback = 0;
    std::int64_t min = std::numeric_limits<std::int64_t>::min();
    std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::string_view meaning = {};
};

// Always finite: nan and the infinities are refused whatever the range.
struct DoubleSetting {
    std::string_view key;
    double fallback = 0;
    double min = std::numeric_limits<double>::lowest();
    double max = std::numeric_limits<double>::max();
    std::string_view meaning = {};
};

struct BoolSetting {
    std::string_view key;
    bool fallback = false;
    std::string_view meaning = {};
};

using SettingDef = std::variant<StringSetting, IntSetting, DoubleSetting, BoolSetting>;

std::string_view keyOf(const SettingDef& def);
std::string_view typeNameOf(const SettingDef& def);  // "string", "integer", "number", "boolean"
// The concrete key of a family member ("sys.<id>.iv" + "3" -> "sys.3.iv"); "" for a bad part.
std::string memberKey(std::string_view familyKey, std::string_view part);
// Whether `key` is the declared key or a member of the declared family.
bool keyMatches(std::string_view declared, std::string_view key);

// The declarations of a program, gathered from its layers.
class SettingRegistry {
public:
    // False, with an error line, when a key is declared already (the first one is kept).
    bool declare(std::span<const SettingDef> defs);
    const SettingDef* find(std::string_view key) const;
    const std::vector<SettingDef>& all() const { return defs_; }

private:
    std::vector<SettingDef> defs_;
};

// ---- the engine's own keys: each beside the code that reads it (these two, engine/net/Http.h's
// body limits); engineSettings() lists them all ----
inline constexpr IntSetting kHttpConnectTimeoutMs{
    .key = "http.connect_timeout_ms", .fallback = 10'000, .min = 100, .max = 600'000,
    .meaning = "HTTP connect time-out, milliseconds"};
inline constexpr IntSetting kHttpTotalTimeoutMs{
    .key = "http.total_timeout_ms", .fallback = 30'000, .min = 100, .max = 3'600'000,
    .meaning = "HTTP whole-request time-out, milliseconds"};
std::span<const SettingDef> engineSettings();

class Settings {
public:
    Settings() = default;
    // Loads the file; a missing file is an empty set; a malformed, oversized or irregular one
    // logs why and is empty.
    explicit Settings(std::string path);

    const std::string& path() const { return path_; }

    // The value when it is set and allowed, else the declaration's default.
    std::string get(const StringSetting& def) const { return find(def).value_or(std::string(def.fallback)); }
    std::int64_t get(const IntSetting& def) const { return find(def).value_or(def.fallback); }
    double get(const DoubleSetting& def) const { return find(def).value_or(def.fallback); }
    bool get(const BoolSetting& def) const { return find(def).value_or(def.fallback); }
    // Members of a family.
    std::string get(const StringSetting& def, std::string_view part) const {
        return find(def, part).value_or(std::string(def.fallback));
    }
    std::int64_t get(const IntSetting& def, std::string_view part) const { return find(def, part).value_or(def.fallback); }

    // The value when it is set and allowed; empty when unset or refused (refusal warns once).
    std::optional<std::string> find(const StringSetting& def) const { return readString(def, std::string(def.key)); }
    std::optional<std::int64_t> find(const IntSetting& def) const { return readInt(def, std::string(def.key)); }
    std::optional<double> find(const DoubleSetting& def) const;
    std::optional<bool> find(const BoolSetting& def) const;
    std::optional<std::string> find(const StringSetting& def, std::string_view part) const;
    std::optional<std::int64_t> find(const IntSetting& def, std::string_view part) const;

    // Keys in the file that nothing in `registry` declares (misspellings, leftovers).
    std::vector<std::string> undeclaredKeys(const SettingRegistry& registry) const;

    // In-memory change (tests, command-line flags); save() writes the file back atomically.
    // The value is checked when it is read, like one from the file.
    void set(const std::string& key, nlohmann::json value);
    [[nodiscard]] bool save() const;

private:
    std::optional<nlohmann::json> lookup(const std::string& key) const;
    std::optional<std::string> readString(const StringSetting& def, const std::string& key) const;
    std::optional<std::int64_t> readInt(const IntSetting& def, const std::string& key) const;
    // Logs the refusal the first time this key is refused.
    void refuse(const std::string& key, const std::string& why) const;

    std::string path_;
    nlohmann::json values_ = nlohmann::json::object();
    // Reads may come from SDK threads; the set of keys warned about is the only state they change.
    mutable std::unique_ptr<std::mutex> warnedMutex_ = std::make_unique<std::mutex>();
    mutable std::set<std::string> warned_;
};

}  // namespace engine
