#pragma once
// Conversion of SDL surfaces (decoded pictures, rasterised text and emoji) to Image.

struct SDL_Surface;

namespace engine {

struct Image;

// Any SDL surface to straight-alpha RGBA8 (palette colour keys become transparent). The surface
// stays the caller's.
[[nodiscard]] bool imageFromSurface(SDL_Surface* surface, Image& out);

}  // namespace engine
