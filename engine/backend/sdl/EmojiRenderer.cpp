/*
 * Turns one code point into a square picture using a colour emoji font. render checks the size,
 * has renderNative draw the glyph at the font's opened size, scales that with resampleImage and
 * centres it in the square. Scaling works on colours premultiplied by alpha and converts them back
 * for each output pixel. The font is opened once in the constructor; if that fails the object
 * still exists, and its methods report failure by testing font_.
 */
#include "engine/backend/sdl/EmojiRenderer.h"
#include "engine/render/SurfaceImage.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {
constexpr int kBitmapSize = 109;

// Encodes one code point as one to four bytes, six bits in each byte after the first: U+1F600
// becomes F0 9F 98 80.
std::string utf8Of(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3F));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

std::string hex(char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", unsigned(cp));
    return buf;
}

// Premultiplied float copy, so averaging does not pull transparent colour into the edges.
std::vector<float> premultiplied(const Image& src) {
    std::vector<float> p(src.rgba.size());
    // The i + 3 bound skips an incomplete pixel at the end of the buffer.
    for (std::size_t i = 0; i + 3 < src.rgba.size(); i += 4) {
        float a = src.rgba[i + 3] / 255.f;
        p[i] = src.rgba[i] / 255.f * a;
        p[i + 1] = src.rgba[i + 1] / 255.f * a;
        p[i + 2] = src.rgba[i + 2] / 255.f * a;
        p[i + 3] = a;
    }
    return p;
}

// Undoes premultiplied: (0.5, 0, 0, 0.5) is divided by its alpha and stored as 255, 0, 0, 128.
void storeStraight(const float* px, uint8_t* out) {
    float a = px[3];
    auto to8 = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    // Nearly transparent pixels have no usable colour, and dividing by zero alpha must be avoided.
    if (a <= 1e-6f) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    out[0] = to8(px[0] / a);
    out[1] = to8(px[1] / a);
    out[2] = to8(px[2] / a);
    out[3] = to8(a);
}
}  // namespace

Image resampleImage(const Image& src, int width, int height) {
    Image out(std::max(width, 0), std::max(height, 0));
    if (src.empty() || out.empty()) return out;
    std::vector<float> p = premultiplied(src);
    auto at = [&](int x, int y) { return &p[(std::size_t(y) * src.width + x) * 4]; };
    // Source pixels per output pixel on each axis; 1 or more means that axis is not enlarged.
    float sx = float(src.width) / float(out.width), sy = float(src.height) / float(out.height);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            // Averaging needs both axes to keep or lose size. If either grows, both are
            // interpolated instead.
            if (sx >= 1 && sy >= 1) {
                // Area average over the source footprint of the output pixel.
                float x0 = x * sx, x1 = x0 + sx, y0 = y * sy, y1 = y0 + sy;
                float total = 0;
                // Each source pixel is weighted by how much of it the footprint covers. Going from
                // 3 columns to 2, output column 1 spans 1.5 to 3, so source column 1 weighs 0.5
                // and column 2 weighs 1.
                for (int yy = int(y0); yy < std::min(int(std::ceil(y1)), src.height); ++yy) {
                    float wy = std::min(y1, float(yy + 1)) - std::max(y0, float(yy));
                    for (int xx = int(x0); xx < std::min(int(std::ceil(x1)), src.width); ++xx) {
                        float w = wy * (std::min(x1, float(xx + 1)) - std::max(x0, float(xx)));
                        const float* s = at(xx, yy);
                        for (int k = 0; k < 4; ++k) acc[k] += s[k] * w;
                        total += w;
                    }
                }
                // Divides by the weight actually gathered, so a footprint cut off at the right or
                // bottom edge does not come out darker.
                if (total > 0)
                    for (float& v : acc) v /= total;
            } else {
                // Lines up pixel centres, not corners. From 2 columns to 4, output column 1 maps
                // to 0.25: three quarters of source column 0 and one quarter of column 1. Column 0
                // would map to -0.25 and is clamped to the edge.
                float fx = std::clamp((x + 0.5f) * sx - 0.5f, 0.f, float(src.width - 1));
                float fy = std::clamp((y + 0.5f) * sy - 0.5f, 0.f, float(src.height - 1));
                int ix = int(fx), iy = int(fy);
                int jx = std::min(ix + 1, src.width - 1), jy = std::min(iy + 1, src.height - 1);
                float tx = fx - ix, ty = fy - iy;
                for (int k = 0; k < 4; ++k)
                    acc[k] = (at(ix, iy)[k] * (1 - tx) + at(jx, iy)[k] * tx) * (1 - ty) +
                             (at(ix, jy)[k] * (1 - tx) + at(jx, jy)[k] * tx) * ty;
            }
            storeStraight(acc, out.pixel(x, y));
        }
    }
    return out;
}

EmojiRenderer::EmojiRenderer() : EmojiRenderer(fonts::locateEmojiFace()) {}

EmojiRenderer::EmojiRenderer(FontFace face) : runtime_(SdlRuntime::Core), face_(std::move(face)) {
    if (face_.empty()) {
        Log::warn("Emoji", "no colour emoji font; emoji pictures are unavailable");
        return;
    }
    font_ = TTF_OpenFontIndex(face_.path.c_str(), kBitmapSize, face_.index);
    if (!font_) Log::warn("Emoji", "cannot open \"" + face_.path + "\": " + TTF_GetError());
}

EmojiRenderer::~EmojiRenderer() {
    // Closed in the destructor body, before the runtime_ member is destroyed.
    if (font_) TTF_CloseFont(font_);
}

bool EmojiRenderer::has(char32_t codepoint) const {
    return font_ && TTF_GlyphIsProvided32(font_, Uint32(codepoint)) != 0;
}

bool EmojiRenderer::renderNative(char32_t codepoint, Image& out) {
    if (!font_) return false;
    // Asked first because SDL_ttf would otherwise draw the font's missing-glyph shape and report
    // success.
    if (!has(codepoint)) {
        Log::warn("Emoji", "no emoji for " + hex(codepoint));
        return false;
    }
    std::string text = utf8Of(codepoint);
    SDL_Surface* glyph = TTF_RenderUTF8_Blended(font_, text.c_str(), SDL_Color{255, 255, 255, 255});
    bool ok = glyph && imageFromSurface(glyph, out);
    if (glyph) SDL_FreeSurface(glyph);
    if (!ok) Log::warn("Emoji", "cannot render " + hex(codepoint) + ": " + SDL_GetError());
    return ok;
}

bool EmojiRenderer::render(char32_t codepoint, int size, Image& out) {
    if (size <= 0) {
        Log::warn("Emoji", "render " + hex(codepoint) + " at size " + std::to_string(size));
        return false;
    }
    Image native;
    if (!renderNative(codepoint, native)) return false;
    // The longer side is fitted to size and the ratio kept: 136 by 128 at size 64 becomes 64 by
    // 60. The minimum of 1 below keeps a very thin glyph from vanishing.
    float scale = float(size) / float(std::max(native.width, native.height));
    int w = std::max(1, int(std::lround(native.width * scale)));
    int h = std::max(1, int(std::lround(native.height * scale)));
    Image scaled = resampleImage(native, w, h);
    Image square(size, size);
    // Neither side exceeds size, so the offsets are not negative; a height of 60 in 64 starts at
    // row 2.
    int ox = (size - w) / 2, oy = (size - h) / 2;
    // Copied row by row because the square's rows can be longer than the scaled picture's.
    for (int y = 0; y < h; ++y) std::memcpy(square.pixel(ox, oy + y), scaled.pixel(0, y), std::size_t(w) * 4);
    // Assigned only at the end, so a failed render leaves the caller's image as it was.
    out = std::move(square);
    return true;
}

}  // namespace engine
