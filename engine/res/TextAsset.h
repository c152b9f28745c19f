#pragma once
// A text or binary file from the asset folder (.json, .txt, .bytes), read whole.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TextAsset {
public:
    TextAsset(std::string path, std::string data) : path_(std::move(path)), data_(std::move(data)) {}
    // The asset path it was loaded by (no extension).
    const std::string& path() const { return path_; }
    // The file's contents as they are on disk; text() and bytes() are two views of the same data.
    const std::string& text() const { return data_; }
    std::vector<uint8_t> bytes() const { return {data_.begin(), data_.end()}; }
    std::size_t size() const { return data_.size(); }

private:
    std::string path_;
    std::string data_;
};

}  // namespace engine
