// Draws the pictures of the level result dialogs into assets/Texture/result/: a cream rounded
// panel with a warm rim, a title ribbon, orange and green rounded buttons (all nine-sliced), a
// star, a sun burst and a soft glow for the level-passed animation, and a coin.
//   gen_result_art <asset dir>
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

using artkit::Rgba;
using artkit::blend;
using artkit::each;
using artkit::mix;
using artkit::roundBox;

// Turns a signed distance in pixels, negative inside the shape, into the edge coverage that
// blend() takes.
float cover(float d) { return artkit::softCover(d); }

constexpr Rgba kRim{0.80f, 0.45f, 0.20f, 1};
constexpr Rgba kCream{1.0f, 0.965f, 0.89f, 1};

// Layers go from the bottom up. Shadow and rim have the same half-height, but the shadow's centre
// is 6 px lower, so 6 px of it show underneath. The cream's half-size is 66 against the rim's 76,
// which leaves a 10 px rim. The corners must end inside the 60 px border main() passes: the
// cream's left ones end at 80 - 66 + 36 = 50.
engine::Image panel() {
    const int s = 160;
    engine::Image img(s, s);
    each(img, [&](float x, float y, uint8_t* p) {
        blend(p, {0.45f, 0.22f, 0.08f, 0.35f}, cover(roundBox(x, y, 80, 84, 78, 76, 46)));  // shadow
        blend(p, kRim, cover(roundBox(x, y, 80, 78, 76, 76, 44)));
        Rgba fill = mix(kCream, {1.0f, 0.92f, 0.78f, 1}, y / s);
        blend(p, fill, cover(roundBox(x, y, 80, 78, 66, 66, 36)));
    });
    return img;
}

// The lip reaches down to y 126 and the face to 116, so 10 px of lip show. The face's lower
// corners begin at 116 - 42 = 74, which is 54 px above the picture's bottom: a border below 54
// would stretch them.
engine::Image button(Rgba top, Rgba bottom, Rgba lip) {
    const int s = 128;
    engine::Image img(s, s);
    each(img, [&](float x, float y, uint8_t* p) {
        blend(p, lip, cover(roundBox(x, y, 64, 68, 62, 58, 44)));
        blend(p, mix(top, bottom, y / s), cover(roundBox(x, y, 64, 60, 62, 56, 42)));
        blend(p, {1, 1, 1, 0.35f}, cover(roundBox(x, y, 64, 30, 48, 16, 14)));  // shine
    });
    return img;
}

engine::Image ribbon() {
    const int w = 512, h = 128;
    engine::Image img(w, h);
    const Rgba dark{0.70f, 0.14f, 0.12f, 1};
    const Rgba red{0.93f, 0.27f, 0.20f, 1};
    each(img, [&](float x, float y, uint8_t* p) {
        // Tails: notched ends below the band.
        float tx = std::min(x, w - x);
        // tx is the distance to the nearer side, so one test draws both tails. The notch is a
        // triangle: at tx 0 it cuts y 40 to 112, at tx 20 only 60 to 92, and it closes at tx 36.
        // The band is painted afterwards to cover the tails' inner ends.
        bool tail = tx < 96 && y > 34 && y < 118 && !(tx < 36 && std::fabs(y - 76) < 36 - tx);
        if (tail) blend(p, dark, 1);
        blend(p, mix(red, {0.85f, 0.20f, 0.16f, 1}, y / h), cover(roundBox(x, y, w / 2.f, 58, 200, 50, 18)));
        // The absolute distance less 1.5 turns the filled box into a 3 px line along its edge.
        blend(p, {1, 0.85f, 0.55f, 0.9f}, cover(std::fabs(roundBox(x, y, w / 2.f, 58, 190, 40, 12)) - 1.5f));
    });
    return img;
}

engine::Image star() {
    const int s = 128;
    engine::Image img(s, s);
    const float pi = 3.14159265f;
    each(img, [&](float x, float y, uint8_t* p) {
        float dx = x - 64, dy = y - 66;
        // The quarter turn makes straight up angle 0, so a tip points upward. The result can be
        // negative, hence the whole turns added before fmod, which keeps the sign of its argument.
        float ang = std::atan2(dy, dx) + pi / 2;
        float r = std::hypot(dx, dy);
        // Radius of a five-pointed star at that angle, blended between tips and notches.
        float seg = std::fmod(ang + 2 * pi * 4, 2 * pi / 5) / (2 * pi / 5);
        float t = std::fabs(seg - 0.5f) * 2;  // 1 at a tip, 0 at a notch
        // Squaring t makes the tips slimmer: at t 0.5 the radius is 34.5 instead of 43.
        float edge = 26 + (60 - 26) * t * t;
        blend(p, {0.85f, 0.50f, 0.10f, 1}, cover(r - edge));
        blend(p, mix({1, 0.93f, 0.40f, 1}, {1, 0.72f, 0.15f, 1}, y / s), cover(r - edge + 6));
    });
    return img;
}

engine::Image rays() {
    const int s = 512;
    engine::Image img(s, s);
    each(img, [&](float x, float y, uint8_t* p) {
        float dx = x - 256, dy = y - 256;
        float r = std::hypot(dx, dy) / 256;
        float ang = std::atan2(dy, dx);
        // A whole number of beams lets the pattern close where atan2 jumps from pi to -pi.
        float band = 0.5f + 0.5f * std::cos(ang * 12);
        float a = std::clamp((band - 0.45f) * 4, 0.f, 1.f) * std::clamp(1 - r, 0.f, 1.f);
        blend(p, {1, 0.95f, 0.70f, 0.8f}, a);
    });
    return img;
}

engine::Image glow() {
    const int s = 256;
    engine::Image img(s, s);
    each(img, [&](float x, float y, uint8_t* p) {
        float r = std::hypot(x - 128, y - 128) / 128;
        float a = std::clamp(1 - r, 0.f, 1.f);
        blend(p, {1, 1, 1, 1}, a * a);
    });
    return img;
}

engine::Image coin() {
    const int s = 96;
    engine::Image img(s, s);
    each(img, [&](float x, float y, uint8_t* p) {
        float r = std::hypot(x - 48, y - 48);
        blend(p, {0.80f, 0.50f, 0.08f, 1}, cover(r - 46));
        blend(p, {1, 0.82f, 0.25f, 1}, cover(r - 40));
        blend(p, {0.92f, 0.62f, 0.12f, 1}, cover(std::fabs(r - 30) - 3));
    });
    return img;
}

// dir must end with a slash, because the name is simply appended. The sidecar is written only once
// the picture is saved; border 0 leaves its key out.
bool write(const std::string& dir, const std::string& name, const engine::Image& img, int border) {
    const std::string png = dir + name + ".png";
    if (!engine::savePng(img, png)) {
        std::fprintf(stderr, "cannot write %s\n", png.c_str());
        return false;
    }
    std::ofstream meta(png + ".meta.json");
    meta << "{\"pixelsPerUnit\": 100";
    if (border > 0) meta << ", \"border\": [" << border << ", " << border << ", " << border << ", " << border << "]";
    meta << "}\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <asset dir>\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/Texture/result/";
    std::filesystem::create_directories(dir);
    bool ok = write(dir, "panel", panel(), 60);
    // write() stands left of && so that a failed picture does not keep the later ones from being
    // written.
    ok = write(dir, "btn_orange", button({1, 0.74f, 0.25f, 1}, {0.98f, 0.50f, 0.14f, 1}, {0.72f, 0.32f, 0.08f, 1}), 54) && ok;
    ok = write(dir, "btn_green", button({0.55f, 0.88f, 0.38f, 1}, {0.22f, 0.68f, 0.22f, 1}, {0.12f, 0.45f, 0.14f, 1}), 54) && ok;
    ok = write(dir, "ribbon", ribbon(), 0) && ok;
    ok = write(dir, "star", star(), 0) && ok;
    ok = write(dir, "rays", rays(), 0) && ok;
    ok = write(dir, "glow", glow(), 0) && ok;
    ok = write(dir, "coin", coin(), 0) && ok;
    return ok ? 0 : 1;
}
