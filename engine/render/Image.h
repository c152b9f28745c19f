#pragma once
// CPU-side RGBA8 picture (row-major, top row first, 4 bytes a pixel, straight alpha).

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(std::size_t(w) * h * 4, 0) {}
    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t* pixel(int x, int y) { return &rgba[(std::size_t(y) * width + x) * 4]; }
    const uint8_t* pixel(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

// PNG and JPEG by SDL_image; false (and a warning naming the path) when unreadable.
[[nodiscard]] bool loadImageFile(const std::string& path, Image& out);
[[nodiscard]] bool loadImageMemory(const void* data, std::size_t size, Image& out);
[[nodiscard]] bool savePng(const Image& image, const std::string& path);

}  // namespace engine
