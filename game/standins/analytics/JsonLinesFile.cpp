/*
 * Appends JSON records to a file one per line, and reads them back through a separate stream under
 * the same lock.
 */
#include "game/standins/analytics/JsonLinesFile.h"

#include <string>

#include "engine/core/Log.h"

JsonLinesFile::JsonLinesFile(std::filesystem::path path) : path_(std::move(path)) {
    std::error_code ec;
    // The error code keeps this from throwing; a directory that could not be made shows up as a
    // failed open below.
    std::filesystem::create_directories(path_.parent_path(), ec);
    out_.open(path_, std::ios::app | std::ios::binary);
    if (!out_) engine::Log::error("JsonLinesFile", "cannot open " + path_.string() + " for appending; records are lost");
}

void JsonLinesFile::append(const nlohmann::json& record) {
    // Invalid UTF-8 in a property must not throw out of an analytics call.
    std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::lock_guard lock(mutex_);
    if (!out_) return;
    // Compact dumps escape newlines inside strings, so a record always stays on one line.
    out_ << line << '\n';
    // Flushed per record so that read(), which opens the file anew, sees it.
    out_.flush();
}

std::vector<nlohmann::json> JsonLinesFile::read() const {
    std::lock_guard lock(mutex_);
    std::vector<nlohmann::json> out;
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded()) {
            engine::Log::warn("JsonLinesFile", "skipping a line of " + path_.filename().string() + " that is not JSON");
            continue;
        }
        out.push_back(std::move(j));
    }
    return out;
}
