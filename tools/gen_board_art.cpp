// Draws every picture of the link board into <asset dir>/Texture/: goods tiles per shop (colour
// emoji on rounded tiles), glows, props, board background, cell, overlay, ring, dot, bubble, line,
// hand, effect particles and the celebration words.
//   gen_board_art <asset dir>
//
// Sizes are given in board units through pixelsPerUnit sidecars: a cell is 1.28 units wide and
// a tile picture of 144 px at 112.5 px a unit fills it exactly.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/backend/sdl/EmojiRenderer.h"
#include "engine/backend/sdl/FontLocator.h"
#include "engine/backend/sdl/TtfFontRenderer.h"
#include "engine/render/Image.h"

using engine::Image;

namespace {

// Pictures start as transparent float canvases, get their shapes layered on back to front, and
// leave through save(), which writes an 8-bit PNG and a small JSON file with its scale. A shape is
// a function giving a signed distance in pixels; Canvas::fill turns the distance into edge
// coverage and blends the colour, so the order of calls decides what lies on top. main() creates
// the emoji and text renderers once and runs the make functions in turn, none of which needs
// another's output. They share gOk, which a failed PNG write clears and main() turns into the exit
// code.
constexpr int kTile = 144;
constexpr float kTilePpu = 112.5f;  // 144 px = one 1.28-unit cell
constexpr float kPi = 3.14159265358979f;

struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
};

Rgba hex(uint32_t rgb, float a = 1) {
    return {((rgb >> 16) & 0xFF) / 255.f, ((rgb >> 8) & 0xFF) / 255.f, (rgb & 0xFF) / 255.f, a};
}

// Does not clamp t, so a caller whose t can leave 0..1 has to clamp it first, as drawTile does for
// its gradient.
Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Float picture with straight alpha; shapes are composited "over" with analytic coverage.
class Canvas {
public:
    // Pixels start white with alpha 0. The white never shows, because blend() weights the old
    // colour by its old alpha.
    Canvas(int w, int h) : w_(w), h_(h), px_(std::size_t(w) * h, Rgba{1, 1, 1, 0}) {}
    int width() const { return w_; }
    int height() const { return h_; }

    // Coverage from a signed distance in pixels (negative inside), with a one-pixel soft edge.
    static float cover(float d) { return std::clamp(0.5f - d, 0.f, 1.f); }

    // Straight-alpha "over": the new colour counts with weight a, the old one with what is left of
    // its own alpha, and the sum is divided by the resulting alpha. White at coverage 0.5 on
    // opaque black gives alpha 1 and grey 0.5; on an empty pixel it gives alpha 0.5 and stays pure
    // white, so soft edges pick up no dark fringe. Pixels outside the canvas are ignored, which
    // lets callers draw past the border.
    void blend(int x, int y, Rgba c, float coverage) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        float a = c.a * coverage;
        if (a <= 0) return;
        Rgba& d = px_[std::size_t(y) * w_ + x];
        float outA = a + d.a * (1 - a);
        if (outA <= 0) return;
        d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
        d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
        d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
        d.a = outA;
    }

    // Fills by a distance function (pixel centre -> signed distance) and a colour function.
    void fill(const std::function<float(float, float)>& sdf, const std::function<Rgba(float, float)>& colour) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                float fx = x + 0.5f, fy = y + 0.5f;
                // The distance is taken at the pixel centre: -0.5 or less covers the pixel fully,
                // 0 covers half of it and 0.5 or more leaves it alone. Adding a constant to a
                // distance therefore shrinks the shape by that many pixels, and subtracting one
                // grows it.
                float c = cover(sdf(fx, fy));
                if (c > 0) blend(x, y, colour(fx, fy), c);
            }
    }
    void fill(const std::function<float(float, float)>& sdf, Rgba c) {
        fill(sdf, [c](float, float) { return c; });
    }

    // Draws a picture scaled into the box (x, y, size, size), bilinear through resampleImage.
    void draw(const Image& img, int x, int y, int w, int h, float alpha = 1, Rgba tint = {1, 1, 1, 1}) {
        // The tint multiplies each channel. A tint of {0, 0, 0, 1} blackens the picture but keeps
        // its alpha, which is how the callers get a drop shadow out of the same image before
        // drawing it in colour.
        Image scaled = engine::resampleImage(img, w, h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const uint8_t* p = scaled.pixel(i, j);
                Rgba c{p[0] / 255.f * tint.r, p[1] / 255.f * tint.g, p[2] / 255.f * tint.b, p[3] / 255.f * tint.a};
                blend(x + i, y + j, c, alpha);
            }
    }

    Image toImage() const {
        Image out(w_, h_);
        for (int i = 0; i < w_ * h_; ++i) {
            const Rgba& c = px_[std::size_t(i)];
            // Four bytes a pixel, row by row, in the same order as px_. Rounding happens only
            // here, so stacked layers do not add up 8-bit errors; 0.5 becomes 128.
            uint8_t* p = &out.rgba[std::size_t(i) * 4];
            p[0] = uint8_t(std::lround(std::clamp(c.r, 0.f, 1.f) * 255));
            p[1] = uint8_t(std::lround(std::clamp(c.g, 0.f, 1.f) * 255));
            p[2] = uint8_t(std::lround(std::clamp(c.b, 0.f, 1.f) * 255));
            p[3] = uint8_t(std::lround(std::clamp(c.a, 0.f, 1.f) * 255));
        }
        return out;
    }

private:
    int w_, h_;
    std::vector<Rgba> px_;
};

// ---- distance functions (pixels) ----

float roundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    // qx and qy measure how far the point lies beyond the inner box that is left after taking r
    // off each side. Outside a corner the hypot gives the true distance to the corner arc; inside,
    // the larger of the two negative values gives the distance to the nearest side.
    float qx = std::fabs(x - cx) - (hw - r), qy = std::fabs(y - cy) - (hh - r);
    return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
}

float circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// Projects the point onto the line and clamps t to 0..1, so beyond an end the distance is measured
// to that end and the caps come out round. The two ends must differ, since the squared length is
// the divisor.
float segment(float x, float y, float ax, float ay, float bx, float by, float r) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.f, 1.f);
    return std::hypot(px - dx * t, py - dy * t) - r;
}

// Convex polygon, vertices in either winding.
float polygon(float x, float y, const std::vector<std::array<float, 2>>& v) {
    float d = 1e9f;
    bool inside = false;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        float ax = v[j][0], ay = v[j][1], bx = v[i][0], by = v[i][1];
        d = std::min(d, segment(x, y, ax, ay, bx, by, 0));
        // Even-odd test: each edge that crosses the horizontal ray to the right of the point flips
        // the flag. The first half requires the edge's ends to lie on different sides of y, so by
        // - ay cannot be zero in the division.
        if (((ay > y) != (by > y)) && (x < (bx - ax) * (y - ay) / (by - ay) + ax)) inside = !inside;
    }
    return inside ? -d : d;
}

// Five-pointed star (points = 5) or any n-pointed star.
std::vector<std::array<float, 2>> starPoints(float cx, float cy, float outer, float inner, int points, float turn = 0) {
    std::vector<std::array<float, 2>> v;
    for (int i = 0; i < points * 2; ++i) {
        // Starts at -90 degrees, which is straight up because y grows downwards, and steps by half
        // a point's angle. Even steps use the outer radius and odd ones the inner: 5 points give
        // 10 vertices, 36 degrees apart.
        float a = turn - kPi / 2 + i * kPi / points;
        float r = i % 2 ? inner : outer;
        v.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
    }
    return v;
}

// Star polygons are not convex: even-odd inside test with the edge distance still works.
float star(float x, float y, const std::vector<std::array<float, 2>>& v) { return polygon(x, y, v); }

// ---- files ----

bool gOk = true;

// The path comes without an extension. The sidecar is written only after the PNG succeeded, and a
// failure is remembered in gOk while the run goes on, so one bad path does not stop the other
// pictures.
void save(const Canvas& c, const std::string& path, float ppu) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!engine::savePng(c.toImage(), path + ".png")) {
        std::fprintf(stderr, "cannot write %s.png\n", path.c_str());
        gOk = false;
        return;
    }
    std::ofstream(path + ".png.meta.json") << "{\"pixelsPerUnit\": " << ppu << "}\n";
}

// ---- shared pieces ----

// Pastel tile colour of each goods kind, so kinds differ by colour as well as by picture.
const uint32_t kKindHue[9] = {0, 0xFF8A80, 0xFFB74D, 0xFFE066, 0x9CDB6E, 0x5FD3C6, 0x7FB2FF, 0xB99CFF, 0xFF9CCB};

// The white is given c's own alpha, so mixing towards it changes the colour but not the opacity;
// darken does the same with black.
Rgba lighten(Rgba c, float t) { return mix(c, {1, 1, 1, c.a}, t); }
Rgba darken(Rgba c, float t) { return mix(c, {0, 0, 0, c.a}, t); }

// Rounded tile with a top-lit gradient, a soft inner highlight and a darker rim.
void drawTile(Canvas& cv, Rgba base, float margin = 6, float radius = 26) {
    // The size comes from the width alone, so the canvas must be square. With the default margin
    // on 144 px, hw is 66 and the tile spans 6 to 138.
    float s = float(cv.width());
    float hw = s / 2 - margin;
    float c = s / 2;
    // Drop shadow below the tile.
    cv.fill([&](float x, float y) { return roundBox(x, y, c, c + 4, hw, hw, radius) + 1.5f; }, Rgba{0, 0, 0, 0.22f});
    // The whole tile is painted in the rim colour first; the lighter face is then laid 4 px
    // further in on every side, and what stays uncovered is the rim. The radius shrinks by the
    // same 4 px to keep the rim even around the corners.
    cv.fill([&](float x, float y) { return roundBox(x, y, c, c, hw, hw, radius); }, darken(base, 0.28f));
    cv.fill([&](float x, float y) { return roundBox(x, y, c, c, hw - 4, hw - 4, radius - 4); },
            [&](float, float y) { return mix(lighten(base, 0.55f), base, std::clamp((y - margin) / (s - 2 * margin), 0.f, 1.f)); });
    // Gloss on the upper half.
    cv.fill([&](float x, float y) { return roundBox(x, y, c, c - hw * 0.45f, hw - 12, hw * 0.42f, radius - 10); },
            Rgba{1, 1, 1, 0.28f});
}

// Soft halo around a tile-sized square.
void drawGlow(Canvas& cv, Rgba colour, float inner) {
    float c = cv.width() / 2.f;
    for (int y = 0; y < cv.height(); ++y)
        for (int x = 0; x < cv.width(); ++x) {
            // Inside the rounded square the alpha is a flat 0.9; outside it falls off as a bell
            // curve with a spread of 9 px. For inner = 62 on a 176 px canvas the nearest border is
            // 26 px away, where exp(-676 / 162) is about 0.015, so the halo has practically faded
            // before the picture ends.
            float d = roundBox(x + 0.5f, y + 0.5f, c, c, inner, inner, 28);
            float a = d < 0 ? 0.9f : std::exp(-d * d / (2 * 9.f * 9.f));
            cv.blend(x, y, colour, a);
        }
}

// Arrow with a head at both ends. The shaft stops 0.9 head lengths short of each tip while each
// head is 1.2 deep, so the round shaft ends stay hidden under the heads. For width 16 from x 24 to
// 120 the head size is 35.2, and the shaft's centre line runs from 55.7 to 88.3. The end points
// must differ, because the direction is divided by their distance.
void drawArrow(Canvas& cv, float ax, float ay, float bx, float by, float width, Rgba colour, float head = 0) {
    float dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
    float ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
    if (head <= 0) head = width * 2.2f;
    float sx0 = ax + ux * head * 0.9f, sy0 = ay + uy * head * 0.9f, sx1 = bx - ux * head * 0.9f, sy1 = by - uy * head * 0.9f;
    cv.fill([&](float x, float y) { return segment(x, y, sx0, sy0, sx1, sy1, width / 2); }, colour);
    for (int end = 0; end < 2; ++end) {
        // dir turns the head round: the base of each triangle is placed from its tip back towards
        // the other end of the arrow.
        float tx = end ? bx : ax, ty = end ? by : ay, dir = end ? 1.f : -1.f;
        float baseX = tx - ux * head * 1.2f * dir, baseY = ty - uy * head * 1.2f * dir;
        std::vector<std::array<float, 2>> tri = {
            {tx, ty}, {baseX + nx * head, baseY + ny * head}, {baseX - nx * head, baseY - ny * head}};
        // Subtracting 1 grows the triangle by a pixel and rounds its corners slightly.
        cv.fill([&](float x, float y) { return polygon(x, y, tri) - 1.f; }, colour);
    }
}

// ---- goods ----

struct Shop {
    int id;
    // Ordered by kind: entry 0 is kind 1. The position also picks the tile colour through
    // kKindHue, so swapping two goods swaps their colours and file names too.
    std::array<char32_t, 8> goods;
};

const Shop kShops[] = {
    {1, {U'\U0001F35E', U'\U0001F950', U'\U0001F382', U'\U0001F369', U'\U0001F36A', U'\U0001F9C1', U'\U0001F967', U'\U0001F956'}},
    {2, {U'\U0001F34E', U'\U0001F34C', U'\U0001F347', U'\U0001F353', U'\U0001F349', U'\U0001F351', U'\U0001F34D', U'\U0001F95D'}},
    {3, {U'\U0001F375', U'\U0001F95F', U'\U0001F34A', U'\U0001F95C', U'\U0001F361', U'\U0001F96E', U'\U0001F358', U'\U0001F359'}},
    {4, {U'\u2615', U'\U0001F9CB', U'\U0001F964', U'\U0001F9C3', U'\U0001F379', U'\U0001F95B', U'\U0001F34B', U'\U0001F9CA'}},
    {5, {U'\U0001F35C', U'\U0001F95F', U'\U0001F35A', U'\U0001F373', U'\U0001F364', U'\U0001F336', U'\U0001F95A', U'\U0001F362'}},
    {6, {U'\U0001F366', U'\U0001F370', U'\U0001F36E', U'\U0001F36B', U'\U0001F36D', U'\U0001F36C', U'\U0001F368', U'\U0001F367'}},
};

// tex must end in a slash, since paths are built by joining strings. Each shop gets its own folder
// with a tile and a "_guang" halo per kind, plus one shared "guang" halo.
void makeGoods(const std::string& tex, engine::EmojiRenderer& emoji) {
    for (const Shop& shop : kShops) {
        std::string dir = tex + std::to_string(shop.id) + "/";
        for (int kind = 1; kind <= 8; ++kind) {
            Rgba hue = hex(kKindHue[kind]);
            Canvas tile(kTile, kTile);
            drawTile(tile, hue);
            Image pic;
            char32_t cp = shop.goods[std::size_t(kind - 1)];
            // The emoji is 100 px wide and starts at 22, so 22 px stay free on both sides. Its
            // shadow is the same picture blackened and set 6 px lower. Without a glyph a light
            // disc takes its place and the tile is still saved, so the set of files does not
            // depend on the font.
            if (emoji.available() && emoji.render(cp, 100, pic)) {
                tile.draw(pic, 22, 26, 100, 100, 0.25f, {0, 0, 0, 1});  // shadow
                tile.draw(pic, 22, 20, 100, 100);
            } else {
                std::fprintf(stderr, "no emoji U+%X: shop %d kind %d drawn as a plain tile\n", unsigned(cp), shop.id, kind);
                tile.fill([](float x, float y) { return circle(x, y, 72, 72, 34); }, lighten(hue, 0.7f));
            }
            save(tile, dir + std::to_string(kind), kTilePpu);

            // 176 px at the tile's scale, so the halo reaches 16 px beyond a 144 px tile on each
            // side.
            Canvas glow(176, 176);
            drawGlow(glow, lighten(hue, 0.35f), 62);
            save(glow, dir + std::to_string(kind) + "_guang", kTilePpu);
        }
        Canvas united(176, 176);
        drawGlow(united, hex(0xFFF3B0), 62);
        save(united, dir + "guang", kTilePpu);
    }
}

// ---- props ----

void makeProps(const std::string& tex) {
    const Rgba white{1, 1, 1, 1};
    {  // 5: bomb
        Canvas cv(kTile, kTile);
        drawTile(cv, hex(0xFF7043));
        // The gradient is centred at (56, 66), up and left of the ball's centre (68, 80), which
        // makes the ball look lit from there. The far edge is about 56 px away from that point, so
        // t reaches 0.94 and the ball turns nearly to the dark colour.
        cv.fill([](float x, float y) { return circle(x, y, 68, 80, 38); }, [](float x, float y) {
            float t = std::clamp(std::hypot(x - 56, y - 66) / 60.f, 0.f, 1.f);
            return mix(hex(0x58627A), hex(0x1B1F2B), t);
        });
        cv.fill([](float x, float y) { return circle(x, y, 55, 66, 9); }, Rgba{1, 1, 1, 0.55f});
        cv.fill([](float x, float y) { return roundBox(x, y, 84, 42, 9, 8, 3); }, hex(0x3A4150));
        cv.fill([](float x, float y) { return segment(x, y, 88, 36, 104, 22, 3.5f); }, hex(0xC8A26A));
        auto spark = starPoints(108, 18, 15, 6, 6);
        cv.fill([&](float x, float y) { return star(x, y, spark); }, hex(0xFFE14D));
        cv.fill([](float x, float y) { return circle(x, y, 108, 18, 4); }, white);
        save(cv, tex + "5", kTilePpu);
    }
    {  // 6: horizontal line
        Canvas cv(kTile, kTile);
        drawTile(cv, hex(0x42A5F5));
        drawArrow(cv, 24, 72, 120, 72, 16, white);
        save(cv, tex + "6", kTilePpu);
    }
    {  // 7: vertical line
        Canvas cv(kTile, kTile);
        drawTile(cv, hex(0x66BB6A));
        drawArrow(cv, 72, 24, 72, 120, 16, white);
        save(cv, tex + "7", kTilePpu);
    }
    {  // 8: cross
        Canvas cv(kTile, kTile);
        drawTile(cv, hex(0xAB47BC));
        // The two arrows are thinner than on the single-line tiles, and the yellow disc goes on
        // last to cover the place where they cross.
        drawArrow(cv, 24, 72, 120, 72, 14, white);
        drawArrow(cv, 72, 24, 72, 120, 14, white);
        cv.fill([](float x, float y) { return circle(x, y, 72, 72, 13); }, hex(0xFFE14D));
        save(cv, tex + "8", kTilePpu);
    }
    {  // 9: three lines
        Canvas cv(kTile, kTile);
        drawTile(cv, hex(0xFFB300));
        // The head size is given here because the default of 9 * 2.2 = 19.8 would make each arrow
        // about 40 px tall while the rows are only 32 px apart. With 13 plus the 1 px growth an
        // arrow is 28 px tall, and 4 px stay free between rows.
        for (float y : {40.f, 72.f, 104.f}) drawArrow(cv, 24, y, 120, y, 9, white, 13);
        save(cv, tex + "9", kTilePpu);
    }
}

// ---- board pieces ----

void makeBoard(const std::string& tex, engine::EmojiRenderer& emoji) {
    {  // background: the 52-cell shape grown by a margin, white so the shop colour tints it
        // A cell is 64 px here and the margin 13 px, so 8 cells and two margins take 538 of the
        // 540 px and leave one pixel on each side for the soft edge.
        const float ppu = 50, pitch = 1.28f * ppu, margin = 0.26f * ppu;
        const int size = 540;
        std::vector<std::array<float, 2>> centres;
        for (int row = 1; row <= 8; ++row)
            for (int col = 1; col <= 8; ++col) {
                // First column used in the row; the last one mirrors it as 9 - lo. The rows hold
                // 4, 6, 8, 8, 8, 8, 6 and 4 cells.
                int lo = (row == 1 || row == 8) ? 3 : (row == 2 || row == 7) ? 2 : 1;
                if (col < lo || col > 9 - lo) continue;
                centres.push_back({size / 2.f + (col - 4.5f) * pitch, size / 2.f + (row - 4.5f) * pitch});
            }
        auto dist = [&](float x, float y) {
            float d = 1e9f;
            // The smallest distance to any cell is the distance to their union. Where two cells
            // touch it is 0, but both fills subtract the margin first, so no seam shows between
            // cells.
            for (auto& c : centres) d = std::min(d, roundBox(x, y, c[0], c[1], pitch / 2, pitch / 2, 0));
            return d;
        };
        Canvas cv(size, size);
        // The grey shape reaches 12.5 px beyond the cells and the white one 8 px, which leaves a
        // grey rim of 4.5 px.
        cv.fill([&](float x, float y) { return dist(x, y) - margin + 0.5f; }, Rgba{0.62f, 0.62f, 0.62f, 1});
        cv.fill([&](float x, float y) { return dist(x, y) - margin + 5.f; }, Rgba{1, 1, 1, 1});
        save(cv, tex + "bg", ppu);
    }
    {  // cell: a shade darker than the background once both take the shop colour
        Canvas cv(kTile, kTile);
        cv.fill([](float x, float y) { return roundBox(x, y, 72, 72, 70, 70, 16); }, Rgba{0.86f, 0.86f, 0.86f, 1});
        save(cv, tex + "grid", kTilePpu);
    }
    {  // dimming overlay, 12 x 12 units
        Canvas cv(16, 16);
        // A constant distance of -10 means full coverage everywhere, so the whole picture gets the
        // flat colour.
        cv.fill([](float, float) { return -10.f; }, Rgba{0.05f, 0.04f, 0.08f, 0.55f});
        save(cv, tex + "black", 16 / 12.f);
    }
    {  // ring around a chained tile
        Canvas cv(176, 176);
        for (int y = 0; y < 176; ++y)
            for (int x = 0; x < 176; ++x) {
                // The absolute value turns the box into its outline: the distance now grows on
                // both sides of the edge. The glow fades with it, and the fill below keeps a crisp
                // band 3 px to each side.
                float d = std::fabs(roundBox(x + 0.5f, y + 0.5f, 88, 88, 70, 70, 30));
                cv.blend(x, y, hex(0xFFD54F), std::exp(-d * d / (2 * 6.f * 6.f)) * 0.8f);
            }
        cv.fill([](float x, float y) { return std::fabs(roundBox(x, y, 88, 88, 70, 70, 30)) - 3.f; }, hex(0xFFF8E1));
        save(cv, tex + "quanquan", kTilePpu);
    }
    {  // dot
        Canvas cv(32, 32);
        cv.fill([](float x, float y) { return circle(x, y, 16, 16, 14); }, hex(0xFFB300));
        cv.fill([](float x, float y) { return circle(x, y, 16, 16, 9); }, Rgba{1, 1, 1, 1});
        save(cv, tex + "point", kTilePpu);
    }
    {  // chain-number bubble
        Canvas cv(64, 64);
        // The shadow disc sits 2 px lower and is 1 px larger than the white one, so 3 px of it
        // show at the bottom. The white then stays visible as a 5 px ring around the red.
        cv.fill([](float x, float y) { return circle(x, y, 32, 33, 30); }, Rgba{0, 0, 0, 0.25f});
        cv.fill([](float x, float y) { return circle(x, y, 32, 31, 29); }, Rgba{1, 1, 1, 1});
        cv.fill([](float x, float y) { return circle(x, y, 32, 31, 24); }, hex(0xE84A5F));
        save(cv, tex + "bubble", 100);
    }
    {  // link line: points up from its bottom end; white core, warm edge
        Canvas cv(36, 280);
        cv.fill([](float x, float y) { return segment(x, y, 18, 18, 18, 262, 16); }, hex(0xFFB300, 0.95f));
        cv.fill([](float x, float y) { return segment(x, y, 18, 20, 18, 260, 8); }, hex(0xFFFDE7));
        save(cv, tex + "line", 100);
    }
    {  // pointer hand
        Canvas cv(128, 128);
        Image pic;
        if (emoji.available() && emoji.render(U'\U0001F446', 120, pic)) {
            cv.draw(pic, 6, 8, 120, 120, 0.3f, {0, 0, 0, 1});
            cv.draw(pic, 4, 4, 120, 120);
        } else {
            cv.fill([](float x, float y) { return circle(x, y, 64, 64, 40); }, hex(0xFFE0B2));
        }
        save(cv, tex + "hand", 100);
    }
}

// ---- effect particles ----

void makeFx(const std::string& tex) {
    const Rgba white{1, 1, 1, 1};
    {
        Canvas cv(64, 64);
        auto s = starPoints(32, 33, 30, 11, 5);
        cv.fill([&](float x, float y) { return star(x, y, s); }, white);
        save(cv, tex + "star", 100);
    }
    {  // soft spark
        Canvas cv(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                float d = std::hypot(x + 0.5f - 32, y + 0.5f - 32) / 32.f;
                cv.blend(x, y, white, std::clamp(std::pow(1 - d, 2.2f), 0.f, 1.f));
            }
        save(cv, tex + "spark", 100);
    }
    {  // wide soft glow
        Canvas cv(128, 128);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                float d = std::hypot(x + 0.5f - 64, y + 0.5f - 64) / 64.f;
                // The cut at d = 1 makes the glow a clean circle; the curve is already down to
                // exp(-5), about 0.007, there.
                cv.blend(x, y, white, std::clamp(std::exp(-d * d * 5.f), 0.f, 1.f) * (d < 1 ? 1.f : 0.f));
            }
        save(cv, tex + "glow", 100);
    }
    {  // beam: symmetric streak along y, so it reads right at any of the beam turns
        Canvas cv(96, 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 96; ++x) {
                // The streak is widest in the middle and narrows as a parabola: 46 px to each side
                // at the centre, 34.5 halfway to an end. Across the width t runs from 0 to 1, the
                // white turns fully blue at t = 0.625, and the opacity falls both towards the
                // sides and towards the ends.
                float ty = std::fabs(y + 0.5f - 240) / 240.f;   // 0 centre .. 1 ends
                float halfW = 46.f * (1 - ty * ty);
                float dx = std::fabs(x + 0.5f - 48);
                if (halfW <= 0) continue;
                float t = dx / halfW;
                if (t >= 1) continue;
                Rgba c = mix(Rgba{1, 1, 1, 1}, hex(0x4FC3F7), std::clamp(t * 1.6f, 0.f, 1.f));
                cv.blend(x, y, c, (1 - t * t) * (1 - ty * 0.6f));
            }
        save(cv, tex + "beam", 100);
    }
    {  // petal
        Canvas cv(48, 48);
        cv.fill([](float x, float y) {
            float dx = (x - 24) / 20.f, dy = (y - 24) / 12.f;
            // Distance in units of the ellipse, scaled back by the shorter half axis of 12 px. It
            // is exact at the top and bottom and only an estimate at the pointed ends, where the
            // edge comes out a little softer.
            return (std::sqrt(dx * dx + dy * dy) - 1.f) * 12.f;
        }, hex(0xFF8FB1));
        cv.fill([](float x, float y) { return segment(x, y, 10, 24, 38, 24, 1.2f); }, hex(0xFFD1DF));
        save(cv, tex + "petal", 100);
    }
}

// ---- celebration words ----

// Glyph coverage of the text, centred in a size x size picture, scaled to fit `width`.
bool wordMask(engine::FontRenderer& fonts, const std::string& text, int size, int width, std::vector<float>& mask) {
    Image glyphs;
    if (!fonts.available() || !fonts.render(text, 150, true, glyphs) || glyphs.empty()) return false;
    // The smaller factor wins, so the text fits both the width and half the picture's height.
    // Glyphs of 600 x 200 in size 512 and width 460 get min(0.77, 1.28) and become about 460 x
    // 153. The result must stay within size x size, because the copy below writes to the mask
    // without a bounds check.
    float scale = std::min(float(width) / glyphs.width, float(size) * 0.5f / glyphs.height);
    int w = std::max(1, int(glyphs.width * scale)), h = std::max(1, int(glyphs.height * scale));
    Image scaled = engine::resampleImage(glyphs, w, h);
    mask.assign(std::size_t(size) * size, 0.f);
    int ox = (size - w) / 2, oy = (size - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) mask[std::size_t(oy + y) * size + ox + x] = scaled.pixel(x, y)[3] / 255.f;
    return true;
}

void makeWords(const std::string& tex, engine::FontRenderer& fonts) {
    struct Word {
        const char* name;
        const char* text;
        uint32_t top, bottom;
    } words[] = {
        {"great", "真棒!", 0xFFF59D, 0xFFB300},
        {"awesome", "太棒了!", 0xB9F6CA, 0x00C853},
        {"excellent", "棒极了!", 0xFFCCBC, 0xFF3D00},
    };
    const int size = 512;
    for (const Word& w : words) {
        Canvas cv(size, size);
        std::vector<float> mask;
        // The badge is saved under the word's own name and gOk stays set, so a missing font still
        // gives a complete set of files.
        if (!wordMask(fonts, w.text, size, 460, mask)) {
            std::fprintf(stderr, "no CJK font: word %s left as a plain badge\n", w.name);
            cv.fill([](float x, float y) { return roundBox(x, y, 256, 256, 220, 80, 60); }, hex(w.bottom));
            save(cv, tex + w.name, 100);
            continue;
        }
        // Outline: the coverage grown by a disc; drawn dark, then the lit fill on top.
        auto grown = [&](int radius) {
            std::vector<float> out(mask.size(), 0.f);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    float m = 0;
                    // Takes the strongest coverage found within the disc, which thickens the
                    // glyphs by radius pixels all round. The search ends once full coverage is
                    // found, since nothing can exceed it; radius 14 would otherwise look at 29 x
                    // 29 offsets for each pixel.
                    for (int dy = -radius; dy <= radius && m < 1; ++dy)
                        for (int dx = -radius; dx <= radius; ++dx) {
                            if (dx * dx + dy * dy > radius * radius) continue;
                            int sx = x + dx, sy = y + dy;
                            if (sx < 0 || sy < 0 || sx >= size || sy >= size) continue;
                            m = std::max(m, mask[std::size_t(sy) * size + sx]);
                        }
                    out[std::size_t(y) * size + x] = m;
                }
            return out;
        };
        auto outer = grown(14);
        auto inner = grown(7);
        // Rows where the glyphs begin and end, so the gradient spans the letters and not the whole
        // picture. If no pixel passes 0.5, top stays below bottom's row and the lower limit of 1
        // keeps the later division valid.
        float top = size, bottom = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (mask[std::size_t(y) * size + x] > 0.5f) top = std::min(top, float(y)), bottom = std::max(bottom, float(y));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                std::size_t i = std::size_t(y) * size + x;
                // Rows must be handled from top to bottom. The shadow is put 6 rows ahead, before
                // that row receives its own outline and fill, so those cover it; in the other
                // direction the shadow would fall on finished letters. Within a pixel the order is
                // brown outline of 14 px, white one of 7 px, then the coloured glyph.
                cv.blend(x, y + 6, Rgba{0, 0, 0, 0.3f}, outer[i]);
                cv.blend(x, y, hex(0x5D2A0C), outer[i]);
                cv.blend(x, y, Rgba{1, 1, 1, 1}, inner[i]);
                float t = std::clamp((y - top) / std::max(1.f, bottom - top), 0.f, 1.f);
                cv.blend(x, y, mix(hex(w.top), hex(w.bottom), t), mask[i]);
            }
        // Each entry is x, y and outer radius of a four-pointed sparkle, placed near the corners
        // around the text.
        for (auto [sx, sy, r] : {std::array<float, 3>{60, 150, 26}, {460, 130, 20}, {440, 380, 28}, {80, 360, 18}}) {
            auto s = starPoints(sx, sy, r, r * 0.38f, 4);
            cv.fill([&](float x, float y) { return star(x, y, s); }, hex(0xFFF9C4));
        }
        save(cv, tex + w.name, 100);
    }
}

}  // namespace

// Returns 2 for wrong usage, 1 if a PNG could not be written and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <asset dir>\n", argv[0]);
        return 2;
    }
    const std::string tex = std::string(argv[1]) + "/Texture/";
    engine::EmojiRenderer emoji;
    if (!emoji.available()) std::fprintf(stderr, "colour emoji font missing: goods drawn as plain tiles\n");
    engine::TtfFontRenderer fonts(engine::fonts::locateTextFaces(""));
    makeGoods(tex, emoji);
    makeProps(tex + "prop/");
    makeBoard(tex + "board/", emoji);
    makeFx(tex + "fx/");
    makeWords(tex + "word/", fonts);
    return gOk ? 0 : 1;
}
