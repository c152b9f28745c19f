// Draws the pictures of the start-up demo scene into assets/Texture/demo/.
//   gen_demo_assets <asset dir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/backend/sdl/EmojiRenderer.h"
#include "engine/render/Image.h"
#include "tools/ArtKit.h"

using engine::Image;

namespace {

// Rounded rectangle with a soft 1.5 px edge; colour given as straight RGBA.
Image roundedRect(int w, int h, float radius, uint32_t top, uint32_t bottom, float border = 0, uint32_t borderColour = 0) {
    Image img(w, h);
    // Colours are packed as 0xRRGGBBAA: a shift of 24 reads red and a shift of 0 reads alpha.
    auto channel = [](uint32_t c, int shift) { return float((c >> shift) & 0xFF); };
    for (int y = 0; y < h; ++y) {
        // A picture one row high would divide by zero here, so it takes the top colour.
        float t = h > 1 ? float(y) / float(h - 1) : 0;
        for (int x = 0; x < w; ++x) {
            float d = artkit::roundedBoxDistance(x, y, float(w), float(h), radius);
            // Square pictures are stretched edge to edge: no soft rim there.
            float cover = radius > 0 ? artkit::softCover(d) : 1.f;
            uint8_t* p = img.pixel(x, y);
            // d is negative inside, so this marks the outermost `border` pixels; the colour
            // switches there without blending.
            bool onBorder = border > 0 && d > -border;
            for (int c = 0; c < 3; ++c) {
                int shift = 24 - 8 * c;
                float v = onBorder ? channel(borderColour, shift) : channel(top, shift) * (1 - t) + channel(bottom, shift) * t;
                p[c] = uint8_t(std::lround(v));
            }
            // The gradient applies to the colour channels; opacity is taken from `top`, or from
            // the border colour, and fades with the soft rim.
            float a = (onBorder ? channel(borderColour, 0) : channel(top, 0)) * cover;
            p[3] = uint8_t(std::lround(a));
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
    std::string dir = std::string(argv[1]) + "/Texture/demo/";
    bool ok = true;
    // `&=` evaluates its right side whatever ok holds, so a failed save does not stop the later
    // ones.
    ok &= artkit::savePicture(roundedRect(8, 256, 0, 0xFFE7B8FF, 0xFF9E6BFF), dir + "bg.png");
    ok &= artkit::savePicture(roundedRect(128, 128, 40, 0xFFFFFFFF, 0xFFF4E6FF, 6, 0xE8A25CFF), dir + "panel.png", 48);
    ok &= artkit::savePicture(roundedRect(160, 120, 56, 0xFF9A3CFF, 0xF2601EFF, 5, 0xFFFFFFFF), dir + "button.png", 58);

    engine::EmojiRenderer emoji;
    Image shop;
    // render is tried after available() succeeds, and both must pass before `shop` is used.
    // Falling back to the tile does not count as a failure, so it leaves the exit code alone.
    if (emoji.available() && emoji.render(U'\U0001F3EA', 320, shop)) {
        ok &= artkit::savePicture(shop, dir + "shop.png");
    } else {
        std::fprintf(stderr, "colour emoji font missing: shop picture drawn as a plain tile\n");
        ok &= artkit::savePicture(roundedRect(320, 320, 60, 0x7CC7FFFF, 0x3B8FE0FF), dir + "shop.png");
    }
    return ok ? 0 : 1;
}
