// Draws the mahjong table of the table-mode shops: the back wall, the table with its felt and
// tiles, the stools, the order bubble, the done mark and the moves sign.
//   gen_mahjong_art <asset dir>
//
// Writes Texture/mahjong/{wall,table,seat,bubble,check,steps}.png under the asset dir, at 100
// pixels per world unit (the scene lays them out at that size). Every picture is drawn here as
// anti-aliased shapes (signed distances), so it is the project's own.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/render/Image.h"

namespace {

struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
};
Rgba hex(uint32_t rgb, float a = 1) {
    return {((rgb >> 16) & 0xFF) / 255.f, ((rgb >> 8) & 0xFF) / 255.f, (rgb & 0xFF) / 255.f, a};
}

// Shapes are painted in call order, so a later fill lies over an earlier one. Colours are stored
// with straight, not premultiplied, alpha, which blend relies on.
class Painter {
public:
    Painter(int w, int h) : img_(w, h) {}
    engine::Image& image() { return img_; }
    int w() const { return img_.width; }
    int h() const { return img_.height; }
    // Fills where sdf(x, y) < 0 (pixel centres), smoothing one pixel at the edge.
    void fill(const std::function<float(float, float)>& sdf, Rgba c) {
        for (int y = 0; y < img_.height; ++y)
            for (int x = 0; x < img_.width; ++x) {
                float d = sdf(x + 0.5f, y + 0.5f);
                // Full cover from half a pixel inside, none from half a pixel outside: d = -0.5
                // gives 1, 0 gives 0.5 and 0.5 gives 0. This needs an sdf that measures in pixels.
                float cover = std::clamp(0.5f - d, 0.f, 1.f);
                if (cover > 0) blend(x, y, c, cover);
            }
    }

private:
    void blend(int x, int y, Rgba c, float cover) {
        float a = std::clamp(c.a * cover, 0.f, 1.f);
        uint8_t* p = img_.pixel(x, y);
        float da = p[3] / 255.f;
        float oa = a + da * (1 - a);
        auto ch = [&](int i, float s) {
            float d = p[i] / 255.f;
            // The weighted mean of new and old colour, divided by the resulting opacity because
            // the stored colour is not premultiplied. The test avoids 0 / 0 where both are
            // transparent. For red 58 at 0.6 over an opaque 47: 58 * 0.6 + 47 * 0.4 = 53.6, stored
            // as 54.
            float v = oa > 0 ? (s * a + d * da * (1 - a)) / oa : 0;
            p[i] = uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255));
        };
        ch(0, c.r);
        ch(1, c.g);
        ch(2, c.b);
        p[3] = uint8_t(std::lround(std::clamp(oa, 0.f, 1.f) * 255));
    }
    engine::Image img_;
};

// Rounded box centred at (cx, cy), half sizes hx, hy, corner radius r.
auto box(float cx, float cy, float hx, float hy, float r) {
    // Captured by value, since the returned function outlives this call's arguments.
    return [=](float x, float y) {
        float qx = std::abs(x - cx) - (hx - r), qy = std::abs(y - cy) - (hy - r);
        float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
        // The first term measures outside the sides and corners, the second is negative inside.
        // With hx = 60, hy = 75 and r = 40, a point 70 px right of the centre has qx = 50 and qy =
        // -35, so it is 50 - 40 = 10 px outside. r must not exceed hx or hy.
        return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
    };
}
auto circle(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}
// Thick segment from (ax, ay) to (bx, by).
auto segment(float ax, float ay, float bx, float by, float t) {
    return [=](float x, float y) {
        float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
        // h is where the point projects onto the line, 0 at a and 1 at b; the clamp is what rounds
        // both ends. Equal end points would divide by zero. t is half of the thickness.
        float h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.f, 1.f);
        return std::hypot(px - dx * h, py - dy * h) - t;
    };
}

bool save(Painter& p, const std::filesystem::path& root, const std::string& name) {
    std::filesystem::path path = root / "Texture" / "mahjong" / (name + ".png");
    // Without an error_code argument this throws if the directory cannot be made, whereas a failed
    // write below is reported and returned as false.
    std::filesystem::create_directories(path.parent_path());
    if (!engine::savePng(p.image(), path.string())) {
        std::fprintf(stderr, "gen_mahjong_art: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

Painter wall() {
    Painter p(1100, 840);
    // The box reaches the picture's edges exactly. The outermost pixel centres lie 0.5 px inside
    // it, which gives full cover, so the border stays opaque.
    p.fill(box(550, 420, 550, 420, 0), hex(0xE9C9A0));
    p.fill(box(550, 760, 550, 80, 0), hex(0xA86E45));  // wainscot
    for (int i = 0; i < 3; ++i) {  // lanterns
        float cx = 200 + i * 350.f;
        p.fill(segment(cx, 0, cx, 120, 3), hex(0x6B3B22));
        p.fill(box(cx, 190, 60, 75, 40), hex(0xD8322A));
        p.fill(box(cx, 110, 40, 10, 4), hex(0xF2B632));
        p.fill(box(cx, 270, 40, 10, 4), hex(0xF2B632));
        p.fill(segment(cx, 280, cx, 330, 4), hex(0xF2B632));
    }
    p.fill(box(550, 470, 190, 130, 12), hex(0x7A4A2C));  // window frame
    p.fill(box(550, 470, 170, 110, 8), hex(0xBFE3F0));
    p.fill(segment(550, 360, 550, 580, 6), hex(0x7A4A2C));
    p.fill(segment(380, 470, 720, 470, 6), hex(0x7A4A2C));
    return p;
}

Painter table() {
    Painter p(560, 360);
    p.fill(box(280, 200, 270, 150, 40), hex(0x7B4A2A));  // rim
    p.fill(box(280, 190, 240, 125, 28), hex(0x2F8F5B));  // felt
    p.fill(box(280, 190, 200, 95, 18), hex(0x3AA56A, 0.6f));
    for (int i = 0; i < 6; ++i) {  // a row of tiles on each long side
        // Tiles are 44 px wide and 52 px apart, which leaves gaps of 8 px.
        float x = 150 + i * 52.f;
        for (float y : {120.f, 260.f}) {
            p.fill(box(x, y, 22, 28, 6), hex(0xF6F1E3));
            p.fill(box(x, y + 10, 22, 8, 4), hex(0x3C8C62));
            p.fill(circle(x, y - 6, 7), (i % 2) ? hex(0xC8342B) : hex(0x2B5CC8));
        }
    }
    p.fill(box(110, 345, 18, 15, 4), hex(0x5A331C));  // legs
    p.fill(box(450, 345, 18, 15, 4), hex(0x5A331C));
    return p;
}

Painter seat() {
    Painter p(160, 160);
    p.fill(box(80, 60, 62, 22, 16), hex(0xB5652E));
    p.fill(box(80, 52, 56, 14, 12), hex(0xD98A48));
    p.fill(segment(40, 80, 32, 150, 8), hex(0x6B3B22));
    p.fill(segment(120, 80, 128, 150, 8), hex(0x6B3B22));
    p.fill(segment(40, 120, 120, 120, 5), hex(0x6B3B22));
    return p;
}

Painter bubble() {
    Painter p(150, 150);
    // Painted first, so that the bubble hides the tail's upper end.
    p.fill(segment(75, 120, 60, 146, 10), hex(0xFFFFFF, 0.95f));
    p.fill(box(75, 68, 70, 62, 30), hex(0xC9B89C));
    p.fill(box(75, 66, 66, 58, 27), hex(0xFFFFFF));
    return p;
}

Painter check() {
    Painter p(90, 90);
    p.fill(circle(45, 45, 42), hex(0x2E9E4F));
    p.fill(circle(45, 45, 36), hex(0x3CC463));
    // Both strokes use (40, 62) as an end point, where their round ends overlap and close the
    // corner.
    p.fill(segment(24, 46, 40, 62, 7), hex(0xFFFFFF));
    p.fill(segment(40, 62, 68, 28, 7), hex(0xFFFFFF));
    return p;
}

Painter steps() {
    Painter p(240, 150);
    p.fill(box(120, 75, 118, 72, 20), hex(0x5A331C));
    p.fill(box(120, 75, 108, 62, 16), hex(0x8A5430));
    p.fill(circle(24, 22, 6), hex(0xF2B632));
    p.fill(circle(216, 22, 6), hex(0xF2B632));
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_mahjong_art <asset dir>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    bool ok = true;
    {
        // A named object is needed because save takes a non-const reference, which a temporary
        // cannot bind to.
        Painter p = wall();
        ok &= save(p, root, "wall");
    }
    {
        Painter p = table();
        ok &= save(p, root, "table");
    }
    {
        Painter p = seat();
        ok &= save(p, root, "seat");
    }
    {
        Painter p = bubble();
        ok &= save(p, root, "bubble");
    }
    {
        Painter p = check();
        ok &= save(p, root, "check");
    }
    {
        Painter p = steps();
        ok &= save(p, root, "steps");
    }
    return ok ? 0 : 1;
}
