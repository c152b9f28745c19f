#include "engine/core/Settings.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {
namespace {
std::string envName(const std::string& key) {
    std::string out = "SHOPLINK_";
    for (char c : key) out += (c == '.' || c == '-') ? '_' : char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

Settings::Settings(std::string path) : path_(std::move(path)) {
    std::ifstream in(path_);
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    auto parsed = nlohmann::json::parse(ss.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        Log::error("Settings", "not a JSON object, ignored: " + path_);
        return;
    }
    values_ = std::move(parsed);
}

std::optional<nlohmann::json> Settings::lookup(const std::string& key) const {
    if (const char* env = std::getenv(envName(key).c_str())) return nlohmann::json(std::string(env));
    auto it = values_.find(key);
    if (it == values_.end() || it->is_null()) return std::nullopt;
    return *it;
}

bool Settings::has(const std::string& key) const { return lookup(key).has_value(); }

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
    auto v = lookup(key);
    if (!v) return fallback;
    if (v->is_string()) return v->get<std::string>();
    return v->dump();
}

int64_t Settings::getInt(const std::string& key, int64_t fallback) const {
    auto v = lookup(key);
    if (!v) return fallback;
    if (v->is_number()) return v->get<int64_t>();
    if (v->is_string()) {
        const std::string s = v->get<std::string>();
        char* end = nullptr;
        long long n = std::strtoll(s.c_str(), &end, 10);
        if (end && *end == '\0' && !s.empty()) return n;
    }
    Log::warn("Settings", "not an integer: " + key);
    return fallback;
}

double Settings::getDouble(const std::string& key, double fallback) const {
    auto v = lookup(key);
    if (!v) return fallback;
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) {
        const std::string s = v->get<std::string>();
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        if (end && *end == '\0' && !s.empty()) return d;
    }
    Log::warn("Settings", "not a number: " + key);
    return fallback;
}

bool Settings::getBool(const std::string& key, bool fallback) const {
    auto v = lookup(key);
    if (!v) return fallback;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) {
        std::string s = v->get<std::string>();
        for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (s == "1" || s == "true" || s == "yes" || s == "on") return true;
        if (s == "0" || s == "false" || s == "no" || s == "off") return false;
    }
    Log::warn("Settings", "not a boolean: " + key);
    return fallback;
}

void Settings::set(const std::string& key, nlohmann::json value) { values_[key] = std::move(value); }

bool Settings::save() const {
    if (path_.empty()) return false;
    std::error_code ec;
    std::filesystem::path p(path_);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::string tmp = path_ + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) {
            Log::error("Settings", "cannot write " + tmp);
            return false;
        }
        out << values_.dump(2) << '\n';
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
