#pragma once
// An append-only file of JSON records, one object per line, safe to write from several threads.
// Every record is flushed when written, so a crash loses nothing already reported.

#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

class JsonLinesFile {
public:
    explicit JsonLinesFile(std::filesystem::path path);

    void append(const nlohmann::json& record);
    const std::filesystem::path& path() const { return path_; }
    // Every record in the file, oldest first (a line that is not JSON is skipped and logged).
    std::vector<nlohmann::json> read() const;

private:
    std::filesystem::path path_;
    mutable std::mutex mutex_;
    std::ofstream out_;
};
