#pragma once
// Rasterises runs of UTF-8 text in one size. Layout (wrapping, alignment, rich-text tags) is the
// UI text component's job; this only measures and draws single-line runs.

#include <string>

#include "engine/core/Math.h"
#include "engine/render/Image.h"

namespace engine {

class FontRenderer {
public:
    virtual ~FontRenderer() = default;
    // False when no font could be opened (text is then measured as boxes and drawn as nothing).
    virtual bool available() const = 0;
    virtual int lineHeight(int pixelSize) = 0;
    virtual int ascent(int pixelSize) = 0;
    // Advance width of the run in pixels.
    virtual int measure(const std::string& utf8, int pixelSize, bool bold) = 0;
    // White glyphs with coverage in alpha; height is lineHeight(pixelSize).
    [[nodiscard]] virtual bool render(const std::string& utf8, int pixelSize, bool bold, Image& out) = 0;
};

}  // namespace engine
