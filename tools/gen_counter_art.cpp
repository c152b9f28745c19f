// Draws the shop counter of the queue-mode levels: scenery of every shop, the customer figures
// 1..13 with their skeletons and templates, the shop owners, the order bubble, the coin shower
// and the cheer effect.
//   gen_counter_art <asset dir>
//
// Writes (paths under the asset dir):
//   Texture/counter/BG_<s>/home_bg_1.png, Texture/counter/BGGoods_<s>/{hoem_zhuozi,home_cumputer,home_gift}.png
//   Texture/counter/{bubble,check,coin,star,steps_sign}.png
//   Texture/counter/figure/<n>/{head,body,arm,leg}.png, Texture/counter/figure/fx/{anger,spark,sweat}.png
//   Texture/counter/owner/<name>/{head,body,arm}.png
//   Spine/customer_<n>.json, Spine/syy1.json, Spine/syy.json
//   CustomerObj/<n>.json, CustomerObj/Parts/{Bubble,Cheer}.json, Prefabs/saqian.json
//
// Faces and goods come from the colour emoji font; bodies, furniture and signs are drawn here
// as anti-aliased shapes (signed distances), so every picture is the project's own.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/backend/sdl/EmojiRenderer.h"
#include "engine/render/Image.h"

using engine::Image;
using nlohmann::json;

namespace {

// Builds pictures with Painter and scene data as JSON trees, and writes both below gRoot through
// savePicture and saveJson. The tables shops() and figures() and the owner list in main() drive
// it: each entry passes through the drawing functions and, for people, a skeleton function that
// names the same picture paths main() saves. Pictures and JSON are tied together only by these
// strings, so a renamed path has to change on both sides. main() must set gRoot and gEmoji before
// anything is drawn or saved. Write failures collect in gOk and decide the exit code.
struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
};

Rgba hex(uint32_t rgb, float a = 1) {
    return {((rgb >> 16) & 0xFF) / 255.f, ((rgb >> 8) & 0xFF) / 255.f, (rgb & 0xFF) / 255.f, a};
}
Rgba mix(Rgba a, Rgba b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t}; }
// Scales the colour and leaves alpha alone. Factors above 1 brighten until a channel reaches 1: a
// channel of 0.9 shaded by 1.2 stops at 1, so strong brightening can shift the hue.
Rgba shade(Rgba c, float f) { return {std::clamp(c.r * f, 0.f, 1.f), std::clamp(c.g * f, 0.f, 1.f), std::clamp(c.b * f, 0.f, 1.f), c.a}; }
// Mixes towards white with c's own alpha, so a translucent colour stays as translucent as it was.
Rgba lighten(Rgba c, float t) { return mix(c, {1, 1, 1, c.a}, t); }

// ---------------------------------------------------------------- painter

// Straight-alpha canvas with "over" compositing. Shapes are signed-distance functions in
// pixel space (negative inside); coverage comes from the distance, so edges are smooth.
class Painter {
public:
    Painter(int w, int h) : img_(w, h) {}
    Image& image() { return img_; }
    int w() const { return img_.width; }
    int h() const { return img_.height; }

    // Composites straight into the 8-bit image, so each layer is rounded on its own. The mixed
    // colour is divided by the resulting alpha to keep it straight: half-covered white on opaque
    // black gives 128 with alpha 255, while on an empty pixel it stays 255 with alpha 128.
    // Coordinates outside the picture are dropped.
    void blend(int x, int y, Rgba c, float cover) {
        if (x < 0 || y < 0 || x >= img_.width || y >= img_.height) return;
        float a = std::clamp(c.a * cover, 0.f, 1.f);
        if (a <= 0) return;
        uint8_t* p = img_.pixel(x, y);
        float da = p[3] / 255.f;
        float oa = a + da * (1 - a);
        auto ch = [&](int i, float s) {
            float d = p[i] / 255.f;
            float v = oa > 0 ? (s * a + d * da * (1 - a)) / oa : 0;
            p[i] = uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255));
        };
        ch(0, c.r);
        ch(1, c.g);
        ch(2, c.b);
        p[3] = uint8_t(std::lround(oa * 255));
    }

    // Fills where sdf < 0 inside the box [x0, x1) x [y0, y1); colour may vary per pixel.
    void fill(float x0, float y0, float x1, float y1, const std::function<float(float, float)>& sdf,
              const std::function<Rgba(float, float)>& colour) {
        // The box limits the work and also cuts the shape: nothing further than about 2 px outside
        // it is visited. Those 2 px leave room for the soft edge when a shape touches its box, and
        // the limits are then clipped to the picture. A distance function that is negative
        // everywhere therefore fills the box plus this padding.
        int ix0 = std::max(0, int(std::floor(x0)) - 2), iy0 = std::max(0, int(std::floor(y0)) - 2);
        int ix1 = std::min(w(), int(std::ceil(x1)) + 2), iy1 = std::min(h(), int(std::ceil(y1)) + 2);
        for (int y = iy0; y < iy1; ++y)
            for (int x = ix0; x < ix1; ++x) {
                float px = x + 0.5f, py = y + 0.5f;
                float d = sdf(px, py);
                float cover = std::clamp(0.5f - d, 0.f, 1.f);
                if (cover > 0) blend(x, y, colour(px, py), cover);
            }
    }
    void fill(float x0, float y0, float x1, float y1, const std::function<float(float, float)>& sdf, Rgba c) {
        fill(x0, y0, x1, y1, sdf, [c](float, float) { return c; });
    }

    // Rounded box given by its corners; gradient from top to bottom colour.
    void box(float x0, float y0, float x1, float y1, float r, Rgba top, Rgba bottom) {
        float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
        // A radius larger than half a side is reduced to fit. The white strip in bubblePicture,
        // 126 x 30 with radius 26, is drawn with radius 15.
        r = std::min({r, hx, hy});
        fill(x0, y0, x1, y1, [=](float px, float py) { return roundBox(px - cx, py - cy, hx, hy, r); },
             [=](float, float py) { return mix(top, bottom, std::clamp((py - y0) / std::max(1.f, y1 - y0), 0.f, 1.f)); });
    }
    void box(float x0, float y0, float x1, float y1, float r, Rgba c) { box(x0, y0, x1, y1, r, c, c); }
    // Box with a border of width bw in its own colour.
    void framed(float x0, float y0, float x1, float y1, float r, float bw, Rgba border, Rgba top, Rgba bottom) {
        // The border is a full box that the inner one covers except for bw pixels on each side.
        // Taking bw off the radius keeps the border equally wide around the corners.
        box(x0, y0, x1, y1, r, border);
        box(x0 + bw, y0 + bw, x1 - bw, y1 - bw, std::max(0.f, r - bw), top, bottom);
    }
    void circle(float cx, float cy, float radius, Rgba c) {
        fill(cx - radius, cy - radius, cx + radius, cy + radius,
             [=](float px, float py) { return std::hypot(px - cx, py - cy) - radius; }, c);
    }
    void ellipse(float cx, float cy, float rx, float ry, Rgba c) {
        fill(cx - rx, cy - ry, cx + rx, cy + ry,
             [=](float px, float py) {
                 // Distance in units of the ellipse, scaled by the shorter radius. This is exact
                 // for a circle and an estimate otherwise, with a softer edge at the ends of the
                 // long axis.
                 float k = std::hypot((px - cx) / rx, (py - cy) / ry);
                 return (k - 1) * std::min(rx, ry);
             },
             c);
    }
    // Segment with round caps.
    void capsule(float ax, float ay, float bx, float by, float radius, Rgba c) {
        fill(std::min(ax, bx) - radius, std::min(ay, by) - radius, std::max(ax, bx) + radius, std::max(ay, by) + radius,
             [=](float px, float py) { return segment(px, py, ax, ay, bx, by) - radius; }, c);
    }
    void polygon(const std::vector<std::pair<float, float>>& pts, Rgba c) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (auto [x, y] : pts) {
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
        // The points are captured by reference, which holds because fill() has finished with the
        // function before this call returns.
        fill(x0, y0, x1, y1, [&pts](float px, float py) { return polygonSdf(pts, px, py); }, c);
    }
    // Draws a picture with its top-left corner at (x, y), scaled to w x h.
    void blit(const Image& src, float x, float y, int width, int height, float alpha = 1) {
        // Does nothing for an empty picture or target size. A picture that already has the right
        // size skips resampling and keeps its exact pixels, and the position is rounded to whole
        // pixels for the same reason.
        if (src.empty() || width <= 0 || height <= 0) return;
        Image s = (src.width == width && src.height == height) ? src : engine::resampleImage(src, width, height);
        int ox = int(std::lround(x)), oy = int(std::lround(y));
        for (int j = 0; j < s.height; ++j)
            for (int i = 0; i < s.width; ++i) {
                const uint8_t* p = s.pixel(i, j);
                // The picture's alpha is passed as coverage and the colour counts as opaque, so
                // alpha is applied once only.
                blend(ox + i, oy + j, {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1}, p[3] / 255.f * alpha);
            }
    }
    // A drop shadow: the picture's alpha, blurred a little, in a colour.
    void shadowOf(const Image& src, float x, float y, Rgba c, int blur) {
        for (int j = 0; j < src.height; ++j)
            for (int i = 0; i < src.width; ++i) {
                float sum = 0;
                int n = 0;
                for (int dy = -blur; dy <= blur; dy += std::max(1, blur / 2))
                    for (int dx = -blur; dx <= blur; dx += std::max(1, blur / 2)) {
                        int sx = i + dx, sy = j + dy;
                        if (sx >= 0 && sy >= 0 && sx < src.width && sy < src.height) sum += src.pixel(sx, sy)[3] / 255.f;
                        ++n;
                    }
                blend(int(x) + i, int(y) + j, c, sum / float(n));
            }
    }

    // Centred on the origin, so callers subtract the box centre first. Beyond a corner the hypot
    // measures to the corner arc; inside, the larger negative part measures to the nearest side.
    static float roundBox(float px, float py, float hx, float hy, float r) {
        float qx = std::fabs(px) - (hx - r), qy = std::fabs(py) - (hy - r);
        return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
    }
    static float segment(float px, float py, float ax, float ay, float bx, float by) {
        float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
        // The lower limit on the squared length lets both ends coincide: t becomes 0, the distance
        // is measured to that single point, and a capsule turns into a disc.
        float t = std::clamp((wx * vx + wy * vy) / std::max(1e-6f, vx * vx + vy * vy), 0.f, 1.f);
        return std::hypot(wx - vx * t, wy - vy * t);
    }
    static float polygonSdf(const std::vector<std::pair<float, float>>& v, float px, float py) {
        float d = 1e9f;
        bool inside = false;
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            auto [xi, yi] = v[i];
            auto [xj, yj] = v[j];
            d = std::min(d, segment(px, py, xi, yi, xj, yj));
            // Even-odd rule: an edge crossing the ray to the right of the point flips the flag,
            // which also works for concave shapes such as the star. The edge is only considered
            // when its ends lie on different sides of py, so yj - yi is never zero in the
            // division.
            if (((yi > py) != (yj > py)) && (px < (xj - xi) * (py - yi) / (yj - yi) + xi)) inside = !inside;
        }
        return inside ? -d : d;
    }

private:
    Image img_;
};

// ---------------------------------------------------------------- output

std::string gRoot;
// Cleared by a failed write and never set again, so the remaining files are still tried and the
// run reports failure at the end.
bool gOk = true;

// rel is relative to gRoot and has no extension; missing folders are created on the way.
void savePicture(const Image& img, const std::string& rel) {
    auto path = std::filesystem::path(gRoot) / (rel + ".png");
    std::filesystem::create_directories(path.parent_path());
    if (!engine::savePng(img, path.string())) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        gOk = false;
    }
}

void saveJson(const json& j, const std::string& rel) {
    auto path = std::filesystem::path(gRoot) / (rel + ".json");
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path);
    out << j.dump(2) << "\n";
    // One test covers both cases: a stream that could not be opened is already in a failed state,
    // and writing to it leaves it so.
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        gOk = false;
    }
}

// Points to the renderer that lives in main(). While it is null, emoji() falls back to its disc.
engine::EmojiRenderer* gEmoji = nullptr;

// An emoji fitted into size x size; a plain disc when the font is missing.
Image emoji(char32_t cp, int size) {
    Image out;
    // The checks run from cheap to costly, and any failure ends in the disc below. Callers always
    // get a picture, so a single missing glyph does not stop a run.
    if (gEmoji && gEmoji->available() && gEmoji->has(cp) && gEmoji->render(cp, size, out)) return out;
    Painter p(size, size);
    p.circle(size / 2.f, size / 2.f, size * 0.42f, hex(0xFFC83D));
    return p.image();
}

// ---------------------------------------------------------------- shops

struct Shop {
    int id;
    // These are all of one type and shops() fills them by position, so reordering the fields would
    // still compile but swap the colours.
    Rgba wall, wallStripe, awning, floorA, floorB, wood, counterFront, counterTrim;
    // May have any length above zero: the shelves wrap round the list when they have more places
    // than there are goods.
    std::vector<char32_t> goods;
    char32_t gift;
    bool tiles;  // floor of tiles instead of planks
};

std::vector<Shop> shops() {
    return {
        {1, hex(0xFFF1D6), hex(0xFBE3B8), hex(0xE8743B), hex(0xC98B55), hex(0xB97A47), hex(0x9A6236), hex(0xF3C77E), hex(0xE07A3C),
         {U'\U0001F35E', U'\U0001F950', U'\U0001F956', U'\U0001F9C1', U'\U0001F968', U'\U0001F36A'}, U'\U0001F381', false},
        {2, hex(0xEEF8DF), hex(0xDDEFC4), hex(0x4FAE54), hex(0xD9B27C), hex(0xC79E68), hex(0x8C6A3F), hex(0xA7D77F), hex(0x3E9A48),
         {U'\U0001F34E', U'\U0001F34A', U'\U0001F347', U'\U0001F34C', U'\U0001F349', U'\U0001F353'}, U'\U0001F9FA', false},
        {3, hex(0xF3EAD8), hex(0xE6D9BE), hex(0xB8322F), hex(0x8C6B4E), hex(0x7C5D42), hex(0x6B4A2F), hex(0x9E5B3A), hex(0xC9A045),
         {U'\U0001F375', U'\U0001FAD6', U'\U0001F95F', U'\U0001F361', U'\U0001F3EE', U'\U0001F96E'}, U'\U0001F3EE', true},
        {4, hex(0xFFEAF1), hex(0xFBD5E3), hex(0xE86A97), hex(0xF4E1E8), hex(0xE8CCD7), hex(0xB07A8E), hex(0xFFC6D9), hex(0xD9577F),
         {U'\U0001F9CB', U'\U0001F964', U'\U0001F379', U'\U0001F36E', U'\U0001F353', U'\U0001F95B'}, U'\U0001F380', true},
        {5, hex(0xFFF0DC), hex(0xF7DEBC), hex(0xC8452C), hex(0xB98556), hex(0xA87546), hex(0x7E5030), hex(0xE9A25E), hex(0xB8432C),
         {U'\U0001F35C', U'\U0001F962', U'\U0001F95F', U'\U0001F372', U'\U0001F365', U'\U0001F336'}, U'\U0001F3EE', false},
        {6, hex(0xF4EDFF), hex(0xE6DAFB), hex(0x9B7BE0), hex(0xF1E6F6), hex(0xE2D2EC), hex(0x9C7FB8), hex(0xD9C6F7), hex(0x8E6CD6),
         {U'\U0001F370', U'\U0001F369', U'\U0001F366', U'\U0001F36D', U'\U0001F382', U'\U0001F36B'}, U'\U0001F490', true},
    };
}

// The back wall with awning and shelves and the floor the customers stand on: 1080 x 880 px,
// the top of the picture at the top of the screen (world y 9.5, 100 px a unit).
Image sceneryBackground(const Shop& s) {
    // Everything is painted from back to front: wall, wainscot, floor, shelves with goods, and the
    // awning last because it hangs in front of the wall.
    const int W = 1080, H = 880;
    Painter p(W, H);
    const float floorTop = 470;
    // wall with soft vertical stripes
    p.fill(0, 0, W, floorTop, [](float, float) { return -10.f; },
           [&](float x, float y) {
               // Stripes are 60 px wide: x 0 to 59 takes wallStripe, 60 to 119 takes wall, and so
               // on. The wall darkens evenly to 0.93 of its colour at the floor. The constant
               // distance fills the whole box, and the rows the padding adds below floorTop are
               // covered by the floor later.
               Rgba c = (int(x) / 60) % 2 ? s.wall : s.wallStripe;
               return mix(c, shade(c, 0.93f), y / floorTop);
           });
    // wainscot and skirting
    p.box(0, floorTop - 60, W, floorTop, 0, shade(s.wood, 1.15f), shade(s.wood, 0.95f));
    p.box(0, floorTop - 64, W, floorTop - 56, 0, shade(s.wood, 0.8f));
    // floor
    p.fill(0, floorTop, W, H, [](float, float) { return -10.f; },
           [&](float x, float y) {
               float depth = (y - floorTop) / (H - floorTop);
               Rgba c;
               if (s.tiles) {
                   // Tiles widen from 70 px at the wall to 110 px at the lower edge, measured from
                   // the middle, so the joints fan out like a floor seen in perspective. floor()
                   // is needed because x - W / 2 is negative on the left half: plain truncation
                   // would send both -0.5 and 0.5 to 0 and make the middle tile twice as wide.
                   int tx = int(std::floor((x - W / 2.f) / (70 + depth * 40))), ty = int(std::floor((y - floorTop) / 52));
                   c = ((tx + ty) & 1) ? s.floorA : s.floorB;
               } else {
                   int row = int((y - floorTop) / 44);
                   // Every other row of planks is shifted by 130 px, half a plank, so the end
                   // joints do not line up: even rows have them at x 0, 260 and 520, odd rows at
                   // 130, 390 and 650.
                   float offset = (row % 2) * 130.f;
                   bool seam = std::fmod(x + offset, 260.f) < 3 || std::fmod(y - floorTop, 44.f) < 2.5f;
                   c = row % 2 ? s.floorA : s.floorB;
                   if (seam) c = shade(c, 0.82f);
               }
               // Brightness rises from 0.9 at the wall to 1.02 at the front, for planks and tiles
               // alike.
               return shade(c, 0.9f + 0.12f * depth);
           });
    // a soft shadow under the wainscot
    p.box(0, floorTop, W, floorTop + 14, 0, hex(0x000000, 0.16f), hex(0x000000, 0));

    // shelves: the upper one beside the sign, the lower one with a gap where the owner stands
    auto shelf = [&](float x0, float x1, float y, float goodsSize, int first) {
        p.box(x0, y, x1, y + 16, 4, shade(s.wood, 1.2f), s.wood);
        p.box(x0 + 6, y + 16, x1 - 6, y + 24, 2, hex(0x000000, 0.18f));
        for (float bx : {x0 + 20.f, x1 - 34.f}) p.box(bx, y + 16, bx + 14, y + 44, 3, shade(s.wood, 0.85f));
        // As many goods as fit with 14 px between them, then spread evenly over the full length.
        // The upper shelf is 740 px long with goods of 66 px: 720 / 80 gives 9 goods, 82.2 px
        // apart. The lower ones get 4 each. A shelf must have room for at least one, since n
        // divides the length.
        int n = int((x1 - x0 - 20) / (goodsSize + 14));
        float step = (x1 - x0) / float(n);
        for (int i = 0; i < n; ++i) {
            // first shifts the start of the list so that the shelves differ. With six goods,
            // starting at 4 shows the entries 4, 5, 0 and 1.
            Image g = emoji(s.goods[std::size_t(first + i) % s.goods.size()], int(goodsSize));
            float gx = x0 + step * (i + 0.5f) - goodsSize / 2;
            p.ellipse(gx + goodsSize / 2, y + 2, goodsSize * 0.4f, 5, hex(0x000000, 0.15f));
            // The picture reaches 6 px below the shelf's top edge, so the goods appear to stand on
            // the board and not to hover over it. The small shadow goes first and ends up beneath
            // them.
            p.blit(g, gx, y - goodsSize + 6, int(goodsSize), int(goodsSize));
        }
    };
    shelf(300, 1040, 178, 66, 0);
    shelf(40, 390, 318, 62, 2);
    shelf(690, 1040, 318, 62, 4);

    // awning: stripes with a scalloped edge and a shadow on the wall
    const float aw = 90;
    p.box(0, aw, W, aw + 26, 0, hex(0x000000, 0.14f), hex(0x000000, 0));
    const int stripes = 12;
    // Twelve stripes of 90 px. The disc under each has half that as its radius and hangs down to y
    // 115, while the goods on the upper shelf start at 178 - 66 + 6 = 118, so the two stay just
    // clear of each other.
    float sw = float(W) / stripes;
    for (int i = 0; i < stripes; ++i) {
        Rgba c = i % 2 ? hex(0xFFFFFF) : s.awning;
        float x0 = i * sw;
        // The extra pixel on the right overlaps the next stripe and keeps the wall from shining
        // through where two soft edges meet.
        p.box(x0, 0, x0 + sw + 1, aw - 18, 0, lighten(c, 0.1f), c);
        p.circle(x0 + sw / 2, aw - 20, sw / 2, c);
    }
    p.box(0, 0, W, 10, 0, shade(s.awning, 0.7f));
    return p.image();
}

// The counter, 900 x 175 px: a top board over a front of panels in the shop colour.
Image sceneryCounter(const Shop& s) {
    const int W = 900, H = 175;
    Painter p(W, H);
    p.box(14, 30, W - 14, H, 10, s.counterFront, shade(s.counterFront, 0.82f));
    int panels = 5;
    // Five panels share what is left after the 14 px sides and six gaps of 20 px: (900 - 28 - 120)
    // / 5 = 150.4. The last panel ends at 866, one gap before the right side.
    float pw = (W - 28 - 20 * (panels + 1)) / float(panels);
    for (int i = 0; i < panels; ++i) {
        float x0 = 14 + 20 + i * (pw + 20);
        p.framed(x0, 58, x0 + pw, H - 18, 12, 4, shade(s.counterFront, 0.78f), lighten(s.counterFront, 0.12f), s.counterFront);
    }
    p.box(14, 40, W - 14, 50, 0, s.counterTrim);
    // The board is painted after the front and is wider by 14 px on each side, so it covers the
    // top edge of the front and juts out over it.
    p.box(0, 0, W, 34, 12, lighten(s.wood, 0.35f), shade(s.wood, 1.05f));
    p.box(4, 28, W - 4, 36, 4, shade(s.wood, 0.75f));
    p.box(30, 6, W - 30, 12, 3, hex(0xFFFFFF, 0.35f));
    return p.image();
}

// A cash register, 130 x 120 px.
Image sceneryRegister(const Shop& s) {
    Painter p(130, 120);
    // A quarter of the shop's trim colour is mixed into the grey-blue, so each register suits its
    // shop.
    Rgba body = mix(hex(0x5B6B86), s.counterTrim, 0.25f);
    p.box(10, 52, 120, 116, 12, lighten(body, 0.15f), shade(body, 0.8f));
    p.box(4, 100, 126, 118, 8, shade(body, 0.7f));
    p.box(24, 10, 92, 48, 8, shade(body, 0.75f));
    p.box(30, 16, 86, 40, 5, hex(0x9FF2C4), hex(0x63C996));
    p.box(86, 24, 104, 54, 4, shade(body, 0.9f));
    // Twelve keys of 14 x 10 px, repeating every 22 px across and 13 px down. The last row ends at
    // y 96, above the darker base that starts at 100.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) p.box(24 + c * 22, 60 + r * 13, 38 + c * 22, 70 + r * 13, 3, hex(0xF3F3F3));
    p.box(20, 106, 110, 110, 2, hex(0xFFD65A));
    return p.image();
}

Image sceneryGift(const Shop& s) { return emoji(s.gift, 100); }

// ---------------------------------------------------------------- counter pieces

Image bubblePicture() {
    const int W = 150, H = 170;
    Painter p(W, H);
    // Draws box and tail as one outline, pulled in by inset. Two calls give the bubble its edge:
    // the translucent brown at 0, then white 3 px further in. The tail begins 4 px above the
    // bottom of the box, so no gap opens between them.
    auto shape = [](Painter& q, float inset, Rgba c) {
        q.box(6 + inset, 6 + inset, 144 - inset, 142 - inset, 34 - inset, c);
        q.polygon({{60 + inset, 138 - inset}, {90 - inset, 138 - inset}, {75, 164 - inset * 1.6f}}, c);
    };
    shape(p, 0, hex(0x6B4A2F, 0.35f));
    shape(p, 3, hex(0xFFFFFF));
    p.box(12, 10, 138, 40, 26, hex(0xFFFFFF), hex(0xFFFFFF));
    return p.image();
}

Image stepsSign() {
    Painter p(230, 140);
    // The straps go first, so the board hides their lower ends at y 23; the pins are put on top at
    // the end.
    p.capsule(40, 0, 40, 20, 3, hex(0x6B4A2F));
    p.capsule(190, 0, 190, 20, 3, hex(0x6B4A2F));
    p.framed(4, 14, 226, 136, 22, 6, hex(0x7A4B22), hex(0xC98442), hex(0xA5652E));
    p.box(14, 76, 216, 79, 1, hex(0x7A4B22, 0.5f));
    p.circle(40, 22, 5, hex(0xE9C46A));
    p.circle(190, 22, 5, hex(0xE9C46A));
    return p.image();
}

Image coinPicture() {
    Painter p(48, 48);
    p.circle(24, 24, 22, hex(0xC98A12));
    // The bright disc sits 1 px higher than the dark one. That leaves 1 px of dark rim at the top
    // and 3 px at the bottom, which reads as thickness.
    p.circle(24, 23, 20, hex(0xFFD34A));
    p.circle(24, 23, 14, hex(0xF2B92C));
    p.box(21, 14, 27, 32, 2, hex(0xFFE58A));
    p.circle(17, 15, 4, hex(0xFFFFFF, 0.7f));
    return p.image();
}

Image starPicture() {
    Painter p(40, 40);
    std::vector<std::pair<float, float>> pts;
    for (int i = 0; i < 10; ++i) {
        // Starts at 90 degrees and subtracts the sine, since y grows downwards, so the first tip
        // points up at y = 21 - 19 = 2. Radii of 19 and 8 take turns every 36 degrees.
        float a = float(M_PI) / 2 + i * float(M_PI) / 5;
        float r = i % 2 ? 8.f : 19.f;
        pts.push_back({20 + r * std::cos(a), 21 - r * std::sin(a)});
    }
    p.polygon(pts, hex(0xFFFFFF));
    return p.image();
}

// ---------------------------------------------------------------- figures

struct Figure {
    // Goes into the picture folder, the skeleton's file name and the template's name, so it must
    // be unique.
    int number;
    // Written to the template as customerType; no drawing depends on it.
    const char* type;
    char32_t face;
    Rgba shirt, trim, pants, shoes;
    // Selects the cut and details of the torso. Two styles matter elsewhere: Jacket adds the bag
    // picture and its skeleton part, and Dress lightens the sleeve a little.
    enum Style { Tee, Hoodie, Jacket, Suit, Dress } style;
};

// Figures 1..6 visit the ordinary shops, 7..9 the milk-tea kind, 10..13 the fruit kind.
std::vector<Figure> figures() {
    return {
        {1, "Normal", U'\U0001F469', hex(0xF06C8B), hex(0xFFFFFF), hex(0x4A6FA5), hex(0x3A2A22), Figure::Dress},
        {2, "Normal", U'\U0001F468', hex(0x4FA3E0), hex(0xFFFFFF), hex(0x3E4A5C), hex(0x2E2622), Figure::Tee},
        {3, "GaiLiuzi", U'\U0001F9D4', hex(0x7BC86C), hex(0x3F7D35), hex(0x55606E), hex(0xEDEDED), Figure::Hoodie},
        {4, "TakeOut", U'\U0001F477', hex(0xFFC20E), hex(0xFFFFFF), hex(0x2F3A4A), hex(0x222222), Figure::Jacket},
        {5, "TheRich", U'\U0001F935', hex(0x2C2F3A), hex(0xF2C14E), hex(0x23252E), hex(0x111111), Figure::Suit},
        {6, "Normal", U'\U0001F475', hex(0xA77BCA), hex(0xF7E8FF), hex(0x6E5A7E), hex(0x4A3A2E), Figure::Dress},
        {7, "Normal", U'\U0001F467', hex(0xFF9F5A), hex(0xFFFFFF), hex(0x5C8DD6), hex(0xE05A5A), Figure::Dress},
        {8, "GaiLiuzi", U'\U0001F471', hex(0x4C5B8C), hex(0xF5F5F5), hex(0x3A3A3A), hex(0xF1F1F1), Figure::Hoodie},
        {9, "TheRich", U'\U0001F478', hex(0xE8508A), hex(0xFFD86B), hex(0xB23A6A), hex(0xFFD86B), Figure::Suit},
        {10, "Normal", U'\U0001F474', hex(0x8E7356), hex(0xEBDCC5), hex(0x5B4B3B), hex(0x2E2622), Figure::Tee},
        {11, "GaiLiuzi", U'\U0001F466', hex(0xE94B4B), hex(0xFFFFFF), hex(0x3E5A8C), hex(0xF3F3F3), Figure::Hoodie},
        {12, "TakeOut", U'\U0001F472', hex(0x2E9CDB), hex(0xFFFFFF), hex(0x2F3A4A), hex(0x222222), Figure::Jacket},
        {13, "TheRich", U'\U0001F934', hex(0x6A3FB5), hex(0xF2C14E), hex(0x2D2447), hex(0x111111), Figure::Suit},
    };
}

// The same yellow as the disc emoji() falls back to, so hands and neck match the head even without
// the font.
const Rgba kSkin = hex(0xFFC83D);

// Torso, 100 x 96 px, shoulders at the top.
Image torso(const Figure& f) {
    Painter p(100, 96);
    Rgba base = f.shirt;
    // A dress fills the full height; the other styles end at 90 and leave the last 6 rows free.
    // Either way a darker shape goes first and a slightly smaller one on top, so the dark one
    // remains as an outline.
    float hem = f.style == Figure::Dress ? 96 : 90;
    if (f.style == Figure::Dress) {
        p.polygon({{18, 10}, {82, 10}, {96, hem}, {4, hem}}, shade(base, 0.85f));
        p.polygon({{20, 8}, {80, 8}, {93, hem - 4}, {7, hem - 4}}, base);
        p.box(16, 4, 84, 40, 16, lighten(base, 0.1f), base);
        p.box(22, 44, 78, 52, 3, f.trim);
    } else {
        p.box(6, 4, 94, hem, 24, shade(base, 0.82f));
        p.box(9, 4, 91, hem - 4, 22, lighten(base, 0.1f), base);
    }
    switch (f.style) {
        case Figure::Tee:
            p.polygon({{38, 4}, {62, 4}, {50, 22}}, kSkin);
            p.box(40, 30, 60, 36, 3, f.trim);
            break;
        case Figure::Hoodie:
            p.box(26, 2, 74, 20, 10, shade(base, 0.75f));
            p.capsule(42, 18, 40, 42, 2, f.trim);
            p.capsule(58, 18, 60, 42, 2, f.trim);
            p.box(28, 54, 72, 76, 8, shade(base, 0.88f));
            break;
        case Figure::Jacket:
            p.box(9, 50, 91, 60, 0, hex(0xDDE6EA));
            p.box(9, 52, 91, 56, 0, hex(0xB8C6CC));
            p.capsule(50, 8, 50, 86, 2, shade(base, 0.7f));
            p.polygon({{36, 4}, {64, 4}, {50, 18}}, shade(base, 0.7f));
            break;
        case Figure::Suit:
            // Order matters here: white shirt front, then the tie, then both lapels, which overlap
            // the edges of the shirt, and finally the buttons and the line on the chest.
            p.polygon({{34, 4}, {66, 4}, {50, 54}}, hex(0xFFFFFF));
            p.polygon({{46, 12}, {54, 12}, {56, 44}, {50, 52}, {44, 44}}, f.trim);
            p.polygon({{30, 4}, {46, 4}, {50, 56}, {38, 40}}, shade(base, 1.35f));
            p.polygon({{70, 4}, {54, 4}, {50, 56}, {62, 40}}, shade(base, 1.35f));
            p.circle(50, 64, 3, f.trim);
            p.circle(50, 76, 3, f.trim);
            p.capsule(68, 24, 82, 24, 2, f.trim);
            break;
        case Figure::Dress:
            p.polygon({{40, 6}, {60, 6}, {50, 18}}, kSkin);
            break;
    }
    return p.image();
}

// Arm, 26 x 70 px: sleeve from the shoulder, hand at the bottom.
Image arm(const Figure& f) {
    Painter p(26, 70);
    Rgba sleeve = f.style == Figure::Dress ? lighten(f.shirt, 0.05f) : f.shirt;
    // A darker capsule 1.5 px wider forms the outline. The hand is painted last and covers the
    // round end of the sleeve.
    p.capsule(13, 12, 13, 50, 11, shade(sleeve, 0.85f));
    p.capsule(13, 11, 13, 48, 9.5f, sleeve);
    p.circle(13, 58, 10, shade(kSkin, 0.9f));
    p.circle(13, 57, 9, kSkin);
    return p.image();
}

// Leg, 32 x 66 px: trousers and a shoe.
Image leg(const Figure& f) {
    Painter p(32, 66);
    p.capsule(16, 10, 16, 46, 12, shade(f.pants, 0.85f));
    p.capsule(16, 9, 16, 45, 10.5f, f.pants);
    // The shoe starts at y 48 and the trousers reach down to 58, so it hides their round end.
    p.box(2, 48, 31, 64, 8, lighten(f.shoes, 0.15f), shade(f.shoes, 0.8f));
    return p.image();
}

// A delivery box carried on the back, 70 x 64 px.
Image deliveryBox(const Figure& f) {
    Painter p(70, 64);
    p.box(2, 2, 68, 62, 8, shade(f.shirt, 0.8f));
    p.box(6, 6, 64, 58, 6, lighten(f.shirt, 0.15f), f.shirt);
    p.box(6, 24, 64, 32, 0, hex(0xFFFFFF, 0.8f));
    return p.image();
}

json key(float t, json value) { return {{"time", t}, {"value", std::move(value)}}; }
// partName lookups depend on this text: part has to equal the name of an entry in the skeleton's
// parts list. The shape of a key's value follows the property: a number for rotation, a pair for
// position and scale, and a colour string for color.
json timeline(const std::string& part, const std::string& property, json keys) {
    return {{"part", part}, {"property", property}, {"keys", std::move(keys)}};
}
// With an empty sprite the key is left out altogether. Such parts are joints: they draw nothing
// and give their children a point to turn about.
json part(const std::string& name, const std::string& sprite, const std::string& parent, float x, float y) {
    json j = {{"name", name}, {"parent", parent}, {"position", {x, y}}};
    if (!sprite.empty()) j["sprite"] = sprite;
    return j;
}

// Skeleton of a customer figure (world units, feet at the origin).
json customerSkeleton(const Figure& f) {
    std::string dir = "Texture/counter/figure/" + std::to_string(f.number) + "/";
    // Every part comes after its parent in the list. Limbs are made of two parts, a joint at the
    // shoulder or hip and the picture hanging below it, so that turning the joint swings the limb
    // from its upper end. Head and arms belong to the body and follow its movement; the legs
    // belong to the root.
    json parts = json::array();
    parts.push_back(part("root", "", "", 0, 0));
    // Must use the same condition as main(), which saves the bag picture for Jacket figures only;
    // otherwise the skeleton would name a picture that was not written.
    if (f.style == Figure::Jacket) parts.push_back(part("bag", dir + "bag", "root", -0.42f, 1.2f));
    parts.push_back(part("legL_j", "", "root", -0.15f, 0.64f));
    parts.push_back(part("legL", dir + "leg", "legL_j", 0, -0.32f));
    parts.push_back(part("legR_j", "", "root", 0.15f, 0.64f));
    parts.push_back(part("legR", dir + "leg", "legR_j", 0, -0.32f));
    parts.push_back(part("body", dir + "body", "root", 0, 1.08f));
    parts.push_back(part("armL_j", "", "body", -0.45f, 0.34f));
    parts.push_back(part("armL", dir + "arm", "armL_j", 0, -0.27f));
    parts.push_back(part("armR_j", "", "body", 0.45f, 0.34f));
    parts.push_back(part("armR", dir + "arm", "armR_j", 0, -0.27f));
    parts.push_back(part("head", dir + "head", "body", 0, 0.98f));
    json anger = part("anger", "Texture/counter/figure/fx/anger", "head", 0.42f, 0.42f);
    // Alpha 00 keeps the mark invisible by default. Only the angry animation has a color timeline
    // for it, just as only cheer has one for the spark below.
    anger["color"] = "#FFFFFF00";
    parts.push_back(anger);
    json spark = part("spark", "Texture/counter/figure/fx/spark", "head", -0.5f, 0.4f);
    spark["color"] = "#FFFFFF00";
    parts.push_back(spark);

    // One full stride. The legs swing 24 degrees in opposite directions and each arm goes against
    // the leg on its side. The root rises by 0.06 at 0.125 and 0.375, when the legs are furthest
    // apart. First and last keys are equal in every track, so the loop closes without a jump.
    json walk = {{"duration", 0.5},
                 {"timelines",
                  {timeline("legL_j", "rotation", {key(0, 0), key(0.125, 24), key(0.25, 0), key(0.375, -24), key(0.5, 0)}),
                   timeline("legR_j", "rotation", {key(0, 0), key(0.125, -24), key(0.25, 0), key(0.375, 24), key(0.5, 0)}),
                   timeline("armL_j", "rotation", {key(0, 0), key(0.125, -20), key(0.25, 0), key(0.375, 20), key(0.5, 0)}),
                   timeline("armR_j", "rotation", {key(0, 0), key(0.125, 20), key(0.25, 0), key(0.375, -20), key(0.5, 0)}),
                   timeline("root", "position",
                            {key(0, {0, 0}), key(0.125, {0, 0.06}), key(0.25, {0, 0}), key(0.375, {0, 0.06}), key(0.5, {0, 0})}),
                   timeline("head", "rotation", {key(0, -3), key(0.25, 3), key(0.5, -3)})}}};
    // Breathing: the body grows a little wider while it gets lower, then returns. Head and arms
    // are its children and move along, on top of their own slow sway.
    json wait = {{"duration", 1.6},
                 {"timelines",
                  {timeline("body", "scale", {key(0, {1, 1}), key(0.8, {1.02, 0.975}), key(1.6, {1, 1})}),
                   timeline("head", "rotation", {key(0, 0), key(0.4, 5), key(0.8, 0), key(1.2, -5), key(1.6, 0)}),
                   timeline("armL_j", "rotation", {key(0, 0), key(0.8, -6), key(1.6, 0)}),
                   timeline("armR_j", "rotation", {key(0, 0), key(0.8, 6), key(1.6, 0)})}}};
    // A jump of 0.38 units with both arms raised between 140 and 170 degrees. The arm tracks start
    // and end raised, so repeating the animation does not drop them.
    json cheer = {{"duration", 0.6},
                  {"timelines",
                   {timeline("root", "position", {key(0, {0, 0}), key(0.3, {0, 0.38}), key(0.6, {0, 0})}),
                    timeline("armL_j", "rotation", {key(0, -140), key(0.3, -170), key(0.6, -140)}),
                    timeline("armR_j", "rotation", {key(0, 140), key(0.3, 170), key(0.6, 140)}),
                    timeline("legL_j", "rotation", {key(0, 0), key(0.3, -12), key(0.6, 0)}),
                    timeline("legR_j", "rotation", {key(0, 0), key(0.3, 12), key(0.6, 0)}),
                    timeline("head", "scale", {key(0, {1, 1}), key(0.3, {1.08, 1.08}), key(0.6, {1, 1})}),
                    timeline("spark", "color", {key(0, "#FFFFFFFF"), key(0.3, "#FFFFFF80"), key(0.6, "#FFFFFFFF")}),
                    timeline("spark", "scale", {key(0, {0.8, 0.8}), key(0.3, {1.2, 1.2}), key(0.6, {0.8, 0.8})})}}};
    // The head's position keys repeat its resting height of 0.98 and shake it by 0.04 to each
    // side. They are full positions, not offsets, so moving the head in the parts list means
    // changing them too. Tracks with two equal keys, such as the arms at 38 degrees, simply hold a
    // pose.
    json angry = {{"duration", 0.4},
                  {"timelines",
                   {timeline("body", "rotation", {key(0, -4), key(0.2, 4), key(0.4, -4)}),
                    timeline("head", "position", {key(0, {-0.04, 0.98}), key(0.1, {0.04, 0.98}), key(0.2, {-0.04, 0.98}),
                                                  key(0.3, {0.04, 0.98}), key(0.4, {-0.04, 0.98})}),
                    timeline("head", "color", {key(0, "#FFD0C8FF"), key(0.2, "#FFB0A0FF"), key(0.4, "#FFD0C8FF")}),
                    timeline("armL_j", "rotation", {key(0, -38), key(0.4, -38)}),
                    timeline("armR_j", "rotation", {key(0, 38), key(0.4, 38)}),
                    timeline("anger", "color", {key(0, "#FFFFFFFF"), key(0.4, "#FFFFFFFF")}),
                    timeline("anger", "scale", {key(0, {0.85, 0.85}), key(0.2, {1.2, 1.2}), key(0.4, {0.85, 0.85})})}}};
    // The numbers are what other data refers to: customerTemplate starts with animation01, the
    // walk.
    return {{"parts", parts}, {"animations", {{"animation01", walk}, {"animation02", wait}, {"animation03", cheer}, {"animation04", angry}}}};
}

// The template "CustomerObj/<n>": the Customer, its bubble, the figure (second child) and the
// cheer effect.
json customerTemplate(const Figure& f) {
    // The order of the children is part of the format, with the figure in second place. Paths must
    // match what main() saves: the skeleton under "Spine/customer_<n>" and the two parts under
    // "CustomerObj/Parts". The bubble sits at 3.5 units, well above the head, whose centre rests
    // at 1.08 + 0.98 = 2.06.
    return {{"name", std::to_string(f.number)},
            {"components", {{{"type", "Customer"}, {"customerType", f.type}}}},
            {"children",
             {{{"prefab", "CustomerObj/Parts/Bubble"}, {"name", "NeedCommodity"}, {"position", {0, 3.5}}},
              {{"name", "Spine"},
               {"components",
                {{{"type", "SkeletonAnimation"}, {"skeleton", "Spine/customer_" + std::to_string(f.number)}, {"space", "world"},
                  {"animation", "animation01"}, {"loop", true}}}}},
              {{"prefab", "CustomerObj/Parts/Cheer"}, {"name", "qingzhu"}, {"position", {0, 2.2}}}}}};
}

// Size and position are in the units of the parent canvas, which bubbleTemplate scales by 0.01.
// Overflow is allowed both ways, so text longer than its box is not cut off.
json text(const std::string& name, json size, json pos, int fontSize, const std::string& colour, const std::string& value,
          bool active = true) {
    return {{"name", name},
            {"active", active},
            {"components",
             {{{"type", "RectTransform"}, {"sizeDelta", size}, {"anchoredPosition", pos}},
              {{"type", "Text"},
               {"text", value},
               {"fontSize", fontSize},
               {"color", colour},
               {"alignment", "MiddleCenter"},
               {"horizontalOverflow", "Overflow"},
               {"verticalOverflow", "Overflow"},
               {"fontStyle", "Bold"},
               {"raycastTarget", false},
               {"outlineColor", "#5C3418FF"},
               {"outlineDistance", {2, -2}}}}}};
}

// Order bubble: picture, units, patience bar; the angry phrase and the served mark hidden.
json bubbleTemplate() {
    // The bar starts full, with value equal to maxValue. fillRect names the fill by its path of
    // child names from the bubble's root, so renaming Canvas, patienceSlider, Fill Area or Fill
    // means changing that string as well. The 3 px offsets leave 106 x 10 of the 112 x 16 bar for
    // the fill, and the dark background shows as a frame.
    json slider = {
        {"name", "patienceSlider"},
        {"components",
         {{{"type", "RectTransform"}, {"sizeDelta", {112, 16}}, {"anchoredPosition", {0, -34}}},
          {{"type", "Image"}, {"color", "#5A4438FF"}, {"raycastTarget", false}},
          {{"type", "Slider"}, {"interactable", false}, {"transition", "None"}, {"minValue", 0}, {"maxValue", 20}, {"value", 20},
           {"fillRect", "Canvas/patienceSlider/Fill Area/Fill"}}}},
        {"children",
         {{{"name", "Fill Area"},
           {"components", {{{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"offsetMin", {3, 3}}, {"offsetMax", {-3, -3}}}}},
           {"children",
            {{{"name", "Fill"},
              {"components",
               {{{"type", "RectTransform"}, {"stretch", true}},
                {{"type", "Image"}, {"color", "#6FD35BFF"}, {"raycastTarget", false}}}}}}}}}}};
    // Sorting orders 10, 11 and 12 put the goods picture on the bubble and the check mark on both.
    // The canvas measures 150 x 170 like the bubble picture, and its scale of 0.01 makes that 1.5
    // x 1.7 units, so positions inside it can be read as pixels from the bubble's centre. Taskimg
    // names no sprite here, and the check mark and the angry phrase start inactive.
    return {{"name", "NeedCommodity"},
            {"components", {{{"type", "SpriteRenderer"}, {"sprite", "Texture/counter/bubble"}, {"sortingOrder", 10}}}},
            {"children",
             {{{"name", "Taskimg"}, {"position", {0, 0.33}}, {"components", {{{"type", "SpriteRenderer"}, {"sortingOrder", 11}}}}},
              {{"name", "CheckSign"},
               {"active", false},
               {"position", {0.36, 0.02}},
               {"scale", 0.8},
               {"components", {{{"type", "SpriteRenderer"}, {"sprite", "Texture/counter/check"}, {"sortingOrder", 12}}}}},
              {{"name", "Canvas"},
               {"scale", {0.01, 0.01, 1}},
               {"components",
                {{{"type", "RectTransform"}, {"sizeDelta", {150, 170}}},
                 {{"type", "Canvas"}, {"renderMode", "WorldSpace"}, {"sortingOrder", 3}}}},
               {"children",
                {text("CommodityNum", {70, 50}, {46, 2}, 40, "#FFFFFFFF", "0"),
                 text("GetAngry", {150, 60}, {0, 32}, 34, "#F04A3AFF", "", false), slider}}}}}};
}

// Cheer effect: stars bursting upward around the head.
json cheerTemplate() {
    // The canvas scale of 0.01 applies to the particle numbers too: a speed of 300 is 3 units a
    // second. The two bursts give at most 18 + 8 = 26 stars, below the limit of 40. playOnAwake is
    // off, so the effect stays still until something starts it.
    return {{"name", "qingzhu"},
            {"scale", {0.01, 0.01, 1}},
            {"components",
             {{{"type", "RectTransform"}, {"sizeDelta", {200, 200}}},
              {{"type", "Canvas"}, {"renderMode", "WorldSpace"}, {"sortingOrder", 5}}}},
            {"children",
             {{{"name", "Stars"},
               {"components",
                {{{"type", "RectTransform"}, {"sizeDelta", {10, 10}}},
                 {{"type", "ParticleEffect"}, {"sprite", "Texture/counter/star"}, {"duration", 0.6}, {"playOnAwake", false},
                  {"bursts", {{{"time", 0}, {"count", {14, 18}}}, {{"time", 0.3}, {"count", {6, 8}}}}},
                  {"lifetime", {0.6, 1.0}}, {"speed", {160, 300}}, {"direction", 90}, {"spread", 150},
                  {"gravity", {0, -420}}, {"startSize", {18, 34}}, {"endSize", 6}, {"startRotation", {0, 360}},
                  {"angularVelocity", {-180, 180}}, {"startColor", "#FFE066FF"}, {"endColor", "#FF8FB1AA"},
                  {"maxParticles", 40}}}}}}}};
}

// Coin shower "Prefabs/saqian": coins thrown up and raining down over the served place.
json coinShowerTemplate() {
    // Unlike the cheer effect this one plays as soon as it is created. The strong gravity brings
    // the coins back down within their lifetime: the fastest, thrown straight up at 640, is back
    // at its starting height after 2 * 640 / 1400 = 0.91 s, and each coin lives at least 1 s. The
    // bursts add up to 20 coins at most, under the limit of 40.
    return {{"name", "saqian"},
            {"scale", {0.01, 0.01, 1}},
            {"components",
             {{{"type", "RectTransform"}, {"sizeDelta", {300, 300}}},
              {{"type", "Canvas"}, {"renderMode", "WorldSpace"}, {"sortingOrder", 6}}}},
            {"children",
             {{{"name", "Coins"},
               {"components",
                {{{"type", "RectTransform"}, {"sizeDelta", {10, 10}}},
                 {{"type", "ParticleEffect"}, {"sprite", "Texture/counter/coin"}, {"duration", 0.6}, {"playOnAwake", true},
                  {"bursts", {{{"time", 0}, {"count", {10, 12}}}, {{"time", 0.25}, {"count", {6, 8}}}}},
                  {"lifetime", {1.0, 1.4}}, {"speed", {380, 640}}, {"direction", 90}, {"spread", 140},
                  {"emitRadius", 10}, {"gravity", {0, -1400}}, {"startSize", {28, 38}}, {"startRotation", {-30, 30}},
                  {"angularVelocity", {-300, 300}}, {"startColor", "#FFFFFFFF"}, {"endColor", "#FFFFFF30"},
                  {"maxParticles", 40}}}}}}}};
}

// ---------------------------------------------------------------- shop owners

struct Owner {
    // Used both as the picture folder and as the skeleton's file name, so the two stay in step.
    std::string name;
    char32_t face;
    Rgba shirt, apron;
};

Image ownerTorso(const Owner& o) {
    Painter p(120, 110);
    // Built like torso(), but larger and with an apron on top. The apron is again a dark shape
    // with a lighter one inside it, and the straps run from its upper corners to the shoulders.
    p.box(6, 4, 114, 108, 28, shade(o.shirt, 0.82f));
    p.box(9, 4, 111, 104, 26, lighten(o.shirt, 0.1f), o.shirt);
    p.polygon({{46, 4}, {74, 4}, {60, 20}}, kSkin);
    p.box(28, 34, 92, 108, 14, shade(o.apron, 0.9f));
    p.box(31, 36, 89, 106, 12, o.apron, shade(o.apron, 0.92f));
    p.box(44, 60, 76, 80, 6, shade(o.apron, 0.8f));
    p.capsule(31, 38, 20, 8, 3, shade(o.apron, 0.85f));
    p.capsule(89, 38, 100, 8, 3, shade(o.apron, 0.85f));
    return p.image();
}

Image ownerArm(const Owner& o) {
    // Borrows the customers' arm. arm() reads only shirt and style, so the other fields can stay
    // empty; Tee is chosen because it takes the shirt colour as it is, while Dress would lighten
    // it.
    Figure f{0, "", 0, o.shirt, {}, {}, {}, Figure::Tee};
    return arm(f);
}

json ownerSkeleton(const Owner& o) {
    std::string dir = "Texture/counter/owner/" + o.name + "/";
    // The owner has no legs: the body hangs directly on the root at 1.5 units. Joints and the
    // hidden marks work as in customerSkeleton.
    json parts = json::array();
    parts.push_back(part("root", "", "", 0, 0));
    parts.push_back(part("body", dir + "body", "root", 0, 1.5f));
    parts.push_back(part("armL_j", "", "body", -0.52f, 0.36f));
    parts.push_back(part("armL", dir + "arm", "armL_j", 0, -0.27f));
    parts.push_back(part("armR_j", "", "body", 0.52f, 0.36f));
    parts.push_back(part("armR", dir + "arm", "armR_j", 0, -0.27f));
    parts.push_back(part("head", dir + "head", "body", 0, 1.08f));
    json sweat = part("sweat", "Texture/counter/figure/fx/sweat", "head", 0.5f, 0.3f);
    sweat["color"] = "#FFFFFF00";
    parts.push_back(sweat);
    json spark = part("spark", "Texture/counter/figure/fx/spark", "head", -0.55f, 0.45f);
    spark["color"] = "#FFFFFF00";
    parts.push_back(spark);
    // Resting pose: slow breathing with the arms held out by 26 to 30 degrees.
    json calm = {{"duration", 2.0},
                 {"timelines",
                  {timeline("body", "scale", {key(0, {1, 1}), key(1.0, {1.015, 0.985}), key(2.0, {1, 1})}),
                   timeline("head", "rotation", {key(0, 0), key(0.5, 4), key(1.0, 0), key(1.5, -4), key(2.0, 0)}),
                   timeline("armL_j", "rotation", {key(0, -30), key(1.0, -26), key(2.0, -30)}),
                   timeline("armR_j", "rotation", {key(0, 30), key(1.0, 26), key(2.0, 30)})}}};
    // The head shakes quickly while the drop slides from 0.3 down to 0.05 and fades to a quarter
    // of its opacity. It is back at full opacity at the end, so a repeat starts with a fresh drop
    // at the top.
    json upset = {{"duration", 0.6},
                  {"timelines",
                   {timeline("head", "rotation", {key(0, -6), key(0.15, 6), key(0.3, -6), key(0.45, 6), key(0.6, -6)}),
                    timeline("armL_j", "rotation", {key(0, -10), key(0.6, -10)}),
                    timeline("armR_j", "rotation", {key(0, 10), key(0.6, 10)}),
                    timeline("sweat", "color", {key(0, "#FFFFFFFF"), key(0.5, "#FFFFFF40"), key(0.6, "#FFFFFFFF")}),
                    timeline("sweat", "position", {key(0, {0.5, 0.3}), key(0.6, {0.5, 0.05})})}}};
    // A smaller hop than the customers' cheer, 0.15 against 0.38 units, with raised arms and the
    // spark visible throughout.
    json happy = {{"duration", 0.6},
                  {"timelines",
                   {timeline("root", "position", {key(0, {0, 0}), key(0.3, {0, 0.15}), key(0.6, {0, 0})}),
                    timeline("armL_j", "rotation", {key(0, -130), key(0.3, -160), key(0.6, -130)}),
                    timeline("armR_j", "rotation", {key(0, 130), key(0.3, 160), key(0.6, 130)}),
                    timeline("spark", "color", {key(0, "#FFFFFFFF"), key(0.6, "#FFFFFFFF")}),
                    timeline("spark", "scale", {key(0, {0.8, 0.8}), key(0.3, {1.2, 1.2}), key(0.6, {0.8, 0.8})})}}};
    // The numbers mean something else than for customers: 02 is upset here but waiting there, and
    // 03 is happy here but cheering there. Code that plays them has to know which kind of skeleton
    // it holds.
    return {{"parts", parts}, {"animations", {{"animation01", calm}, {"animation02", upset}, {"animation03", happy}}}};
}

}  // namespace

// Returns 2 for wrong usage, 1 if any file could not be written and 0 otherwise; a missing emoji
// font only prints a warning.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <asset dir>\n", argv[0]);
        return 2;
    }
    gRoot = argv[1];
    engine::EmojiRenderer emojiFont;
    // The renderer is a local of main() and outlives every use, since all drawing happens before
    // main() returns.
    gEmoji = &emojiFont;
    if (!emojiFont.available()) std::fprintf(stderr, "colour emoji font missing: faces and goods drawn as discs\n");

    for (const Shop& s : shops()) {
        std::string id = std::to_string(s.id);
        savePicture(sceneryBackground(s), "Texture/counter/BG_" + id + "/home_bg_1");
        savePicture(sceneryCounter(s), "Texture/counter/BGGoods_" + id + "/hoem_zhuozi");
        savePicture(sceneryRegister(s), "Texture/counter/BGGoods_" + id + "/home_cumputer");
        savePicture(sceneryGift(s), "Texture/counter/BGGoods_" + id + "/home_gift");
    }
    savePicture(bubblePicture(), "Texture/counter/bubble");
    savePicture(emoji(U'\U00002705', 72), "Texture/counter/check");
    savePicture(coinPicture(), "Texture/counter/coin");
    savePicture(starPicture(), "Texture/counter/star");
    savePicture(stepsSign(), "Texture/counter/steps_sign");
    // These three marks are shared: customer skeletons use anger and spark, owner skeletons use
    // sweat and spark.
    savePicture(emoji(U'\U0001F4A2', 44), "Texture/counter/figure/fx/anger");
    savePicture(emoji(U'\U00002728', 50), "Texture/counter/figure/fx/spark");
    savePicture(emoji(U'\U0001F4A7', 36), "Texture/counter/figure/fx/sweat");

    for (const Figure& f : figures()) {
        std::string dir = "Texture/counter/figure/" + std::to_string(f.number) + "/";
        savePicture(emoji(f.face, 120), dir + "head");
        savePicture(torso(f), dir + "body");
        savePicture(arm(f), dir + "arm");
        savePicture(leg(f), dir + "leg");
        // Pairs with the same test in customerSkeleton, which adds the part that shows this
        // picture.
        if (f.style == Figure::Jacket) savePicture(deliveryBox(f), dir + "bag");
        saveJson(customerSkeleton(f), "Spine/customer_" + std::to_string(f.number));
        saveJson(customerTemplate(f), "CustomerObj/" + std::to_string(f.number));
    }
    saveJson(bubbleTemplate(), "CustomerObj/Parts/Bubble");
    saveJson(cheerTemplate(), "CustomerObj/Parts/Cheer");
    saveJson(coinShowerTemplate(), "Prefabs/saqian");

    // The owners differ only in name, face and two colours; size, pose and animations are common
    // to both.
    for (const Owner& o : {Owner{"syy1", U'\U0001F469', hex(0xF28C8C), hex(0xFFFFFF)},
                           Owner{"syy", U'\U0001F474', hex(0x6FA86A), hex(0xF6E7C8)}}) {
        std::string dir = "Texture/counter/owner/" + o.name + "/";
        savePicture(emoji(o.face, 130), dir + "head");
        savePicture(ownerTorso(o), dir + "body");
        savePicture(ownerArm(o), dir + "arm");
        saveJson(ownerSkeleton(o), "Spine/" + o.name);
    }
    return gOk ? 0 : 1;
}
