#pragma once
// Shape drawing shared by the picture generators in tools/.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/render/Image.h"

namespace artkit {

// Signed distance from pixel (x, y)'s centre to a w x h box with corner radius r; negative inside.
inline float roundedBoxDistance(int x, int y, float w, float h, float r) {
    const float qx = std::fabs(x + 0.5f - w * 0.5f) - (w * 0.5f - r);
    const float qy = std::fabs(y + 0.5f - h * 0.5f) - (h * 0.5f - r);
    return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
}

// Coverage of a 1.5 px soft edge at distance d.
inline float softCover(float d) { return std::clamp(0.5f - d / 1.5f, 0.f, 1.f); }

// A colour with straight alpha, each channel 0..1.
struct Rgba {
    float r, g, b, a;
};

inline Rgba mix(Rgba x, Rgba y, float t) {
    t = std::clamp(t, 0.f, 1.f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Signed distance to a rounded box centred at (cx, cy) with half sizes hw, hh; negative inside.
inline float roundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    float qx = std::fabs(x - cx) - (hw - r);
    float qy = std::fabs(y - cy) - (hh - r);
    return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
}

// Paints c "over" the RGBA pixel p with coverage k.
inline void blend(uint8_t* p, Rgba c, float k) {
    float a = c.a * k;
    if (a <= 0) return;
    float da = p[3] / 255.f;
    float oa = a + da * (1 - a);
    auto ch = [&](int i, float v) {
        p[i] = uint8_t(std::lround(255 * std::clamp((v * a + p[i] / 255.f * da * (1 - a)) / oa, 0.f, 1.f)));
    };
    ch(0, c.r);
    ch(1, c.g);
    ch(2, c.b);
    p[3] = uint8_t(std::lround(255 * oa));
}

// Calls fn with every pixel's centre and its bytes.
inline void each(engine::Image& img, const std::function<void(float, float, uint8_t*)>& fn) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) fn(x + 0.5f, y + 0.5f, img.pixel(x, y));
}

// Writes the picture and, with a border, the nine-slice sidecar the resources read.
inline bool savePicture(const engine::Image& img, const std::string& path, int border = 0) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!engine::savePng(img, path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    if (border > 0)
        std::ofstream(path + ".meta.json") << "{\"pixelsPerUnit\": 100, \"border\": [" << border << ", " << border
                                           << ", " << border << ", " << border << "]}\n";
    return true;
}

}  // namespace artkit
