// Draws the bar picture of the floating tips into assets/Texture/ui/: a white rounded rectangle
// with a soft edge, nine-sliced so the tip can stretch it to its text (the prefab tints it dark
// and translucent).
//   gen_tips_art <asset dir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/Image.h"
#include "tools/ArtKit.h"

namespace {

constexpr int kSize = 64;
constexpr float kRadius = 28;
constexpr int kBorder = 30;  // slice border: the whole corner fits in it

engine::Image roundedBar() {
    engine::Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Signed distance to the rounded box, negative inside; a 1.5 px soft edge.
            float cover = artkit::softCover(artkit::roundedBoxDistance(x, y, kSize, kSize, kRadius));
            uint8_t* p = img.pixel(x, y);
            p[0] = p[1] = p[2] = 255;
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
    return artkit::savePicture(roundedBar(), std::string(argv[1]) + "/Texture/ui/tips_bar.png", kBorder) ? 0 : 1;
}
