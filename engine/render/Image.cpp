/*
 * Moves pictures between SDL surfaces and Image. Both loaders open an SDL stream and give it to
 * decode(), which has SDL_image read it and imageFromSurface() copy the pixels out. Saving wraps
 * the existing pixels in a surface instead of copying them.
 */
#include "engine/render/Image.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/SurfaceImage.h"

namespace engine {
bool imageFromSurface(SDL_Surface* surface, Image& out) {
    // RGBA32 names a byte order, R G B A in memory on any endianness, which is how Image stores
    // its pixels.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return false;
    Image img(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    // Rows are copied one at a time because pitch, the byte distance between rows, may be larger
    // than width times 4.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(img.pixel(0, y), static_cast<const uint8_t*>(rgba->pixels) + std::size_t(y) * rgba->pitch,
                    std::size_t(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    out = std::move(img);
    return true;
}

namespace {
bool decode(SDL_RWops* rw, const std::string& what, Image& out) {
    // The 1 makes SDL_image close the stream, even on failure. A stream that did not open ends in
    // the same warning.
    SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!surface) {
        Log::warn("Image", "cannot load " + what + ": " + IMG_GetError());
        return false;
    }
    bool ok = imageFromSurface(surface, out);
    SDL_FreeSurface(surface);
    if (!ok) Log::warn("Image", "cannot convert " + what + ": " + SDL_GetError());
    return ok;
}
}  // namespace

bool loadImageFile(const std::string& path, Image& out) {
    return decode(SDL_RWFromFile(path.c_str(), "rb"), "\"" + path + "\"", out);
}

bool loadImageMemory(const void* data, std::size_t size, Image& out) {
    // SDL takes the length as an int, so larger sizes are turned away before the cast.
    if (!data || size == 0 || size > std::size_t(INT32_MAX)) {
        Log::warn("Image", "cannot load a picture from " + std::to_string(size) + " bytes of memory");
        return false;
    }
    return decode(SDL_RWFromConstMem(data, int(size)), "a picture from memory", out);
}

bool savePng(const Image& image, const std::string& path) {
    // The surface below borrows this buffer, so a 2 by 3 picture must hold exactly 24 bytes.
    if (image.empty() || image.rgba.size() != std::size_t(image.width) * image.height * 4) {
        Log::warn("Image", "cannot save \"" + path + "\": the picture is empty or its pixels do not match its size");
        return false;
    }
    // SDL only reads through the pointer here.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                                              image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Log::warn("Image", "cannot save \"" + path + "\": " + SDL_GetError());
        return false;
    }
    int rc = IMG_SavePNG(surface, path.c_str());
    // Frees only the wrapper; the pixels stay with image.
    SDL_FreeSurface(surface);
    if (rc != 0) {
        Log::warn("Image", "cannot save \"" + path + "\": " + IMG_GetError());
        return false;
    }
    return true;
}

}  // namespace engine
