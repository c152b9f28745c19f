#pragma once
// Shape drawing shared by the picture generators in tools/.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
