// Draws the state badges of the withdrawal history rows into assets/Texture/Ui/: a round badge
// per state with a white mark, paid (green, a tick), under review (amber, three dots) and
// failed (red, a cross).
//   gen_withdraw_art <asset dir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/render/Image.h"
#include "tools/ArtKit.h"

namespace {

constexpr int kSize = 64;

// Distance from (px, py) to the segment a-b.
float segment(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.f, 1.f);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// A filled disc in `rgb` with a white mark whose distance field `mark` gives (stroke 4.5 px).
engine::Image badge(const uint8_t rgb[3], const std::function<float(float, float)>& mark) {
    engine::Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            const float disc = artkit::softCover(std::hypot(cx - kSize / 2.f, cy - kSize / 2.f) - (kSize / 2.f - 2));
            const float white = artkit::softCover(mark(cx, cy) - 4.5f);
            uint8_t* p = img.pixel(x, y);
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::lround(rgb[c] + (255 - rgb[c]) * white));
            p[3] = static_cast<uint8_t>(std::lround(255 * disc));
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
    const std::string dir = std::string(argv[1]) + "/Texture/Ui/";
    const uint8_t green[3] = {76, 175, 80}, amber[3] = {245, 166, 35}, red[3] = {229, 72, 62};
    auto tick = [](float x, float y) { return std::min(segment(x, y, 18, 33, 28, 43), segment(x, y, 28, 43, 46, 22)); };
    auto dots = [](float x, float y) {
        float d = 1e9f;
        for (float cx : {19.f, 32.f, 45.f}) d = std::min(d, std::hypot(x - cx, y - 32.f) - 1.5f);
        return d;
    };
    auto cross = [](float x, float y) { return std::min(segment(x, y, 21, 21, 43, 43), segment(x, y, 43, 21, 21, 43)); };
    bool ok = artkit::savePicture(badge(green, tick), dir + "wd_success.png");
    ok = artkit::savePicture(badge(amber, dots), dir + "wd_ing.png") && ok;
    ok = artkit::savePicture(badge(red, cross), dir + "wd_fail.png") && ok;
    return ok ? 0 : 1;
}
