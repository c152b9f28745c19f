#pragma once
// Run-time settings: server addresses, keys, time-outs, channel, ad unit ids. Read from a JSON
// object file (default <data dir>/settings.json); an environment variable SHOPLINK_<KEY>
// (key upper-cased, dots and dashes as underscores) overrides the file. Secrets live here, never
// in source or in logs: values are never logged, only key names.

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class Settings {
public:
    Settings() = default;
    // Loads the file; a missing file is an empty set, a malformed one logs an error and is empty.
    explicit Settings(std::string path);

    const std::string& path() const { return path_; }
    bool has(const std::string& key) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    int64_t getInt(const std::string& key, int64_t fallback = 0) const;
    double getDouble(const std::string& key, double fallback = 0) const;
    bool getBool(const std::string& key, bool fallback = false) const;

    // In-memory change (tests, command-line flags); save() writes the file back atomically.
    void set(const std::string& key, nlohmann::json value);
    [[nodiscard]] bool save() const;

private:
    std::optional<nlohmann::json> lookup(const std::string& key) const;

    std::string path_;
    nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace engine
