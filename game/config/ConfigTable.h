#pragma once
// Shared loading and member binding of the three config tables (LevelConfig, ShopConfig,
// SysConfig). A table resource is {"version": "...", "datas": [ {row}, ... ]}.
//
// Binding rules: member names match field names ignoring ASCII letter case; unknown members are
// ignored; a missing member keeps the field's zero or empty value; a member of the wrong kind
// keeps it too and logs one warning naming the table, the row and the member.
//
// A resource that is missing, is not JSON or has no "datas" array logs an error naming it; the
// table then holds only its built-in row, so the game still starts.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace configtable {

struct Loaded {
    bool ok = false;                  // false: missing or malformed (already logged)
    std::string version;
    nlohmann::json rows = nlohmann::json::array();  // the elements of "datas" that are objects
};

// Reads "Config/<configName>" through the current engine's resources.
Loaded load(const std::string& configName);

// One row object, read by field name without regard to letter case.
class RowReader {
public:
    RowReader(const nlohmann::json& row, std::string_view table, std::size_t index);

    void read(std::string_view name, int& out) const;
    void read(std::string_view name, bool& out) const;
    void read(std::string_view name, std::string& out) const;
    void read(std::string_view name, std::vector<int>& out) const;
    // The member, or null when absent or null.
    const nlohmann::json* member(std::string_view name) const;

private:
    void wrongKind(std::string_view name, const nlohmann::json& value, std::string_view wanted) const;

    const nlohmann::json& row_;
    std::string_view table_;
    std::size_t index_;
};

std::string lowerAscii(std::string_view text);

}  // namespace configtable
