#pragma once
// The server's update notice ("update" configuration's data). The versions are version codes in
// text; path is the package's URL. Numbers where text is expected are taken as their digits.

#include <string>

#include <nlohmann/json.hpp>

struct CommUpdate {
    std::string latest_version;
    std::string force_version;
    std::string path;
    std::string title;
    std::string des;

    static CommUpdate fromJson(const nlohmann::json& obj) {
        auto text = [&](const char* name) -> std::string {
            auto it = obj.find(name);
            if (it == obj.end()) return "";
            if (it->is_string()) return it->get<std::string>();
            if (it->is_number_integer()) return std::to_string(it->get<long long>());
            return "";
        };
        return {text("latest_version"), text("force_version"), text("path"), text("title"), text("des")};
    }
};
