// Draws the pill picture of the settings dialogs into assets/Texture/settings/: a white rounded
// bar, slightly darker toward its bottom edge so a tint keeps some depth, nine-sliced so switches
// and secondary buttons can stretch it (the skins tint it).
//   gen_settings_art <asset dir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/Image.h"
#include "tools/ArtKit.h"

namespace {

constexpr int kW = 128;
constexpr int kH = 96;
constexpr float kRadius = 44;
constexpr int kBorder = 46;

engine::Image pill() {
    engine::Image img(kW, kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const float d = artkit::roundedBoxDistance(x, y, kW, kH, kRadius);
            const float cover = artkit::softCover(d);
            // A light rim inside the edge and a shade on the lower part.
            const float rim = std::clamp(1.f - std::fabs(d + 3.f) / 2.f, 0.f, 1.f);
            const float shade = y > kH * 0.6f ? 0.9f : 1.f;
            const float v = std::clamp(shade * (1.f - 0.12f * rim), 0.f, 1.f);
            uint8_t* p = img.pixel(x, y);
            p[0] = p[1] = p[2] = static_cast<uint8_t>(std::lround(255 * v));
            p[3] = static_cast<uint8_t>(std::lround(255 * cover));
        }
    }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <asset dir>\n", argv[0]);
        return 2;
    }
    return artkit::savePicture(pill(), std::string(argv[1]) + "/Texture/settings/pill.png", kBorder) ? 0 : 1;
}
