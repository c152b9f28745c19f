/*
 * Checks the engine's own drawing of turned and skewed pictures against SDL's software renderer. A
 * generated picture is drawn by SDL onto a patterned background, the result is copied out, the
 * background is restored, and the engine draws the same thing into the same surface. The two
 * results are compared pixel by pixel well inside the shape, while pixels well outside it must
 * still equal the background. Further tests cover which quads, formats and blend modes are
 * accepted, and that reads stay within the chosen region. The last one goes through the backend,
 * drawing a whole frame with the shortcuts on and again with them off.
 */
#include "engine/backend/sdl/TurnedCopy.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "tests/support/EngineFixture.h"

namespace {

constexpr int kW = 240, kH = 180;

// Red runs along x, green along y, alpha fades to the right: a wrong turn, flip or region
// shows as a large difference, while filtering differs by little.
std::vector<uint8_t> picture(int w, int h) {
    // Both sizes must be at least 2, because the ramps divide by w - 1 and h - 1. With w = 37,
    // column 18 gets red 255 * 18 / 36 = 127 and alpha 255 - 80 = 175; the last column ends at red
    // 255 and alpha 95, so no pixel is fully transparent.
    std::vector<uint8_t> px(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
            p[0] = uint8_t(255 * x / (w - 1));
            p[1] = uint8_t(255 * y / (h - 1));
            p[2] = 128;
            p[3] = uint8_t(255 - 160 * x / (w - 1));
        }
    return px;
}

// What the picture is drawn over: a gentle pattern with some alpha of its own.
void fillBackground(SDL_Surface* s) {
    // Writes straight into the surface's memory, so the renderer must have no draw pending. Rows
    // are stepped by pitch, since SDL may pad them. Red stays within 40..119 and green within
    // 111..200; the right half has alpha 200, so blending into a target that is not opaque is
    // compared too.
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            uint8_t* p = static_cast<uint8_t*>(s->pixels) + std::ptrdiff_t(y) * s->pitch + x * 4;
            p[0] = uint8_t(40 + x / 3);
            p[1] = uint8_t(200 - y / 2);
            p[2] = uint8_t(90);
            p[3] = uint8_t(x < kW / 2 ? 255 : 200);
        }
}

// One draw, described once and handed to both SDL and the engine. A zero width in src or clip
// marks it as not given, so a real region or clip needs a width above 0.
struct Case {
    const char* name;
    int pw, ph;         // the picture
    SDL_Rect src;       // w 0: the whole picture
    SDL_FRect dst;
    double angle;
    int flip;
    SDL_Color mod;
    SDL_BlendMode blend;
    bool linear;
    SDL_Rect clip;      // w 0: none
};

// Holds one RGBA32 surface and a software renderer that draws into that surface's own memory. SDL
// and the engine thus write to the same pixels, so a result has to be copied out with pixels()
// before the next background is filled in.
class TurnedCopyVsSdl : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, but TearDown still runs, which is why it
        // checks both pointers before releasing them.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface, nullptr);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override {
        // The renderer goes first, as it refers to the surface it draws into.
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    std::vector<uint8_t> pixels() const {
        // Packs the rows without the surface's padding, so callers can find pixel (x, y) at (y *
        // kW + x) * 4 whatever the pitch is.
        std::vector<uint8_t> out(std::size_t(kW) * kH * 4);
        for (int y = 0; y < kH; ++y)
            std::memcpy(&out[std::size_t(y) * kW * 4], static_cast<uint8_t*>(surface->pixels) + std::ptrdiff_t(y) * surface->pitch,
                        std::size_t(kW) * 4);
        return out;
    }
    // The same draw by SDL and by drawTurned, each over a fresh background.
    void drawBoth(const Case& c, std::vector<uint8_t>& bySdl, std::vector<uint8_t>& ours, long& written) {
        // Feeds the engine's copy as well as the texture, so it has to live until drawTurned has
        // returned.
        std::vector<uint8_t> px = picture(c.pw, c.ph);
        SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, c.pw, c.ph);
        ASSERT_NE(t, nullptr);
        SDL_UpdateTexture(t, nullptr, px.data(), c.pw * 4);
        SDL_SetTextureBlendMode(t, c.blend);
        SDL_SetTextureScaleMode(t, c.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_SetTextureColorMod(t, c.mod.r, c.mod.g, c.mod.b);
        SDL_SetTextureAlphaMod(t, c.mod.a);
        // The engine is always given an explicit region, so a missing one is widened to the whole
        // picture here and used for both draws.
        const SDL_Rect src = c.src.w ? c.src : SDL_Rect{0, 0, c.pw, c.ph};

        fillBackground(surface);
        SDL_RenderSetClipRect(renderer, c.clip.w ? &c.clip : nullptr);
        // The null centre makes SDL turn the picture about the middle of dst; depthInside measures
        // from the same point.
        SDL_RenderCopyExF(renderer, t, &src, &c.dst, c.angle, nullptr, SDL_RendererFlip(c.flip));
        // The renderer queues its commands. Without the flush, pixels() could read the surface
        // before SDL has drawn, and the queued draw would later land on the engine's background.
        SDL_RenderFlush(renderer);
        bySdl = pixels();

        fillBackground(surface);
        engine::TurnedCopy copy;
        copy.pixels = px.data();
        copy.pitch = c.pw * 4;
        copy.width = c.pw;
        copy.height = c.ph;
        copy.src = src;
        copy.dst = c.dst;
        copy.angle = c.angle;
        copy.flip = c.flip;
        copy.mod = c.mod;
        copy.blend = c.blend;
        copy.linear = c.linear;
        // Takes the bare pixels, pitch and size instead of the renderer. Where SDL accepts a null
        // clip, this call gets the full target as its clip rectangle.
        written = engine::drawTurned(copy, static_cast<uint8_t*>(surface->pixels), surface->pitch, kW, kH,
                                     SDL_PIXELFORMAT_RGBA32, c.clip.w ? c.clip : SDL_Rect{0, 0, kW, kH});
        ours = pixels();
        SDL_DestroyTexture(t);
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
};

// How far a pixel's centre lies inside the turned box (negative: outside it).
double depthInside(const Case& c, int x, int y) {
    // Turns the offset from the box's centre back by the angle, which gives u and v along the
    // box's own sides, then takes the smaller margin. For dst {80, 60, 100, 50} at 90 degrees the
    // centre is (130, 85); pixel (130, 40) has u = -44.5 and v = -0.5, so its depth is min(50 -
    // 44.5, 25 - 0.5) = 5.5. It is inside, though the unturned box starts only at y = 60.
    const double rad = c.angle * 3.14159265358979323846 / 180.0;
    const double cx = c.dst.x + c.dst.w / 2.0, cy = c.dst.y + c.dst.h / 2.0;
    const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
    const double u = dx * std::cos(rad) + dy * std::sin(rad), v = -dx * std::sin(rad) + dy * std::cos(rad);
    return std::min(c.dst.w / 2.0 - std::fabs(u), c.dst.h / 2.0 - std::fabs(v));
}

// The right and bottom ends are excluded, as in SDL's rectangles: with x = 100 and w = 50 the last
// column is 149.
bool insideRect(const SDL_Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

TEST_F(TurnedCopyVsSdl, MatchesSdlsTurnedCopyBesidesAntiAliasedEdges) {
    const SDL_Color white{255, 255, 255, 255};
    const SDL_Rect none{0, 0, 0, 0};
    // Two cases must draw nothing. Off the screen, the centre is (360, 90) and half the diagonal
    // about 72, so the picture ends near x = 288, beyond the 240 columns. Beside the clip, the
    // centre is (90, 70) and half the diagonal about 36, so it reaches x = 126 while the clip
    // starts at 180.
    const Case cases[] = {
        {"scaled up, 30 degrees", 37, 23, {}, {60, 50, 120, 80}, 30, 0, white, SDL_BLENDMODE_BLEND, true, none},
        {"one to one, 45 degrees", 64, 48, {}, {80, 60, 64, 48}, 45, 0, white, SDL_BLENDMODE_BLEND, true, none},
        {"scaled down, -70 degrees", 150, 90, {}, {90, 70, 75, 45}, -70, 0, white, SDL_BLENDMODE_BLEND, true, none},
        {"a quarter turn", 40, 20, {}, {80, 60, 100, 50}, 90, 0, white, SDL_BLENDMODE_BLEND, true, none},
        {"nearly a full turn", 40, 30, {}, {70, 50, 100, 75}, 350, 0, white, SDL_BLENDMODE_BLEND, true, none},
        {"mirrored, then turned", 37, 23, {}, {60, 50, 120, 80}, 20, SDL_FLIP_HORIZONTAL, white, SDL_BLENDMODE_BLEND, true, none},
        {"both flips, turned", 37, 23, {}, {60, 50, 120, 80}, 160, SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL, white,
         SDL_BLENDMODE_BLEND, true, none},
        {"a region of the picture", 60, 40, {10, 8, 30, 20}, {70, 50, 90, 60}, 25, 0, white, SDL_BLENDMODE_BLEND, true, none},
        {"tinted and faded", 37, 23, {}, {60, 50, 120, 80}, 33, 0, {200, 120, 255, 140}, SDL_BLENDMODE_BLEND, true, none},
        {"clipped inside", 37, 23, {}, {60, 50, 120, 80}, 30, 0, white, SDL_BLENDMODE_BLEND, true, {100, 40, 50, 70}},
        {"partly off the screen", 37, 23, {}, {-40, 120, 120, 80}, 30, 0, white, SDL_BLENDMODE_BLEND, true, none},
        {"fully off the screen", 37, 23, {}, {300, 50, 120, 80}, 30, 0, white, SDL_BLENDMODE_BLEND, true, none},
        {"clip beside the picture", 37, 23, {}, {60, 50, 60, 40}, 30, 0, white, SDL_BLENDMODE_BLEND, true, {180, 120, 50, 50}},
        {"nearest", 37, 23, {}, {60, 50, 120, 80}, 30, 0, white, SDL_BLENDMODE_BLEND, false, none},
        {"replacing", 37, 23, {}, {60, 50, 120, 80}, 30, 0, {255, 255, 255, 180}, SDL_BLENDMODE_NONE, true, none},
        {"adding", 37, 23, {}, {60, 50, 120, 80}, 30, 0, {160, 255, 80, 200}, SDL_BLENDMODE_ADD, true, none},
        {"modulating", 37, 23, {}, {60, 50, 120, 80}, 30, 0, white, SDL_BLENDMODE_MOD, true, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bySdl, ours;
        long written = 0;
        drawBoth(c, bySdl, ours, written);
        // The surface holds the engine's drawing at this point, so the pattern is written again to
        // get a clean reference.
        fillBackground(surface);
        const std::vector<uint8_t> background = pixels();
        const SDL_Rect clip = c.clip.w ? c.clip : SDL_Rect{0, 0, kW, kH};
        int worstInside = 0;
        long inside = 0, touchedOutside = 0, sdlDrawn = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::size_t at = (std::size_t(y) * kW + x) * 4;
                const double depth = depthInside(c, x, y);
                // Counted before the skips below, so that pixels on the soft edge are included in
                // the comparison with `written`.
                sdlDrawn += std::memcmp(&bySdl[at], &background[at], 4) != 0;
                // Nothing outside the clip or away from the picture is touched.
                if (!insideRect(clip, x, y) || depth < -1.5) {
                    // Compared with the background and not with SDL's result: what SDL does near
                    // the edge or the clip has no influence on this check.
                    touchedOutside += std::memcmp(&ours[at], &background[at], 4) != 0;
                    continue;
                }
                // Pixels within 1.5 of the outline, on either side, are not judged, since the two
                // ways may smooth an edge differently.
                if (depth < 1.5) continue;  // the anti-aliased edge
                ++inside;
                // Keeps the largest difference of a single channel, alpha included, so one bad
                // pixel is enough to fail the case.
                for (int k = 0; k < 4; ++k) worstInside = std::max(worstInside, std::abs(int(ours[at + k]) - int(bySdl[at + k])));
            }
        EXPECT_EQ(touchedOutside, 0);
        // Filtering once instead of scaling and then turning moves values by a few steps;
        // nearest may pick the neighbouring picture pixel (a wrong turn or flip is off by 100s).
        EXPECT_LE(worstInside, c.linear ? 6 : 16) << "over " << inside << " pixels inside the picture";
        // Only whether something was drawn has to agree, not the counts. In the two cases that
        // draw nothing, worstInside stays 0, so this line is what requires a `written` of zero.
        EXPECT_EQ(written > 0, sdlDrawn > 0) << written << " written, SDL changed " << sdlDrawn;
    }
}

// A point of the quad is corner + a * edgeA + b * edgeB with a and b in 0..1, and its picture
// position follows from uv, uvA and uvB in the same way. The mirrored case starts at u = 1 with
// uvA.x = -1, so u falls to 0 along edgeA.
struct SkewCase {
    const char* name;
    SDL_FPoint corner, edgeA, edgeB;  // on the screen
    SDL_FPoint uv, uvA, uvB;          // 0..1 of the picture
    SDL_Color color;
    SDL_Rect clip;                    // w 0: none
    bool textured = true;             // else a solid quad of its colour
};

TEST_F(TurnedCopyVsSdl, SkewedQuadMatchesSdlsTrianglesBesidesEdges) {
    const SDL_Color white{255, 255, 255, 255};
    const SDL_Rect none{0, 0, 0, 0};
    const SkewCase cases[] = {
        {"turned and squashed", {70, 40}, {110, 30}, {-20, 70}, {0, 0}, {1, 0}, {0, 1}, white, none},
        {"mirrored picture", {60, 60}, {100, 0}, {30, 80}, {1, 0}, {-1, 0}, {0, 1}, white, none},
        {"part of the picture, tinted", {50, 50}, {90, -30}, {40, 90}, {0.25f, 0.2f}, {0.5f, 0}, {0, 0.6f},
         {200, 255, 120, 160}, none},
        {"clipped", {70, 40}, {110, 30}, {-20, 70}, {0, 0}, {1, 0}, {0, 1}, white, {90, 60, 60, 50}},
        {"across the screen's edge", {-40, 100}, {120, -40}, {30, 90}, {0, 0}, {1, 0}, {0, 1}, white, none},
        {"solid, turned", {80, 30}, {60, 35}, {-35, 60}, {}, {}, {}, {240, 140, 20, 255}, none, false},
        {"solid, see-through, clipped", {80, 30}, {60, 35}, {-35, 60}, {}, {}, {}, {40, 90, 250, 120}, {70, 50, 40, 60},
         false},
    };
    const int pw = 37, ph = 23;
    std::vector<uint8_t> px = picture(pw, ph);
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, pw, ph);
    ASSERT_NE(t, nullptr);
    SDL_UpdateTexture(t, nullptr, px.data(), pw * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    for (const SkewCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the vertex at (a, b) of the parallelogram. In the first case at(1, 1) lies at x =
        // 70 + 110 - 20 = 160 and y = 40 + 30 + 70 = 140.
        auto at = [&](float a, float b) {
            return SDL_Vertex{{c.corner.x + a * c.edgeA.x + b * c.edgeB.x, c.corner.y + a * c.edgeA.y + b * c.edgeB.y},
                              c.color,
                              {c.uv.x + a * c.uvA.x + b * c.uvB.x, c.uv.y + a * c.uvA.y + b * c.uvB.y}};
        };
        const SDL_Vertex quad[4] = {at(0, 0), at(1, 0), at(1, 1), at(0, 1)};
        // The corners run round the outline, and both triangles share the diagonal from corner 0
        // to corner 2. skewedQuad is given these same indices and refuses a split along the other
        // diagonal.
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        fillBackground(surface);
        SDL_RenderSetClipRect(renderer, c.clip.w ? &c.clip : nullptr);
        // Geometry without a texture blends by the renderer's mode, textured geometry by the mode
        // set on the texture. The see-through solid quad depends on this line.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        ASSERT_EQ(SDL_RenderGeometry(renderer, c.textured ? t : nullptr, quad, 4, idx, 6), 0) << SDL_GetError();
        SDL_RenderFlush(renderer);
        const std::vector<uint8_t> bySdl = pixels();

        fillBackground(surface);
        const std::vector<uint8_t> background = pixels();
        engine::SkewedCopy copy;
        // All four bytes are 255, so the byte order does not matter. The solid cases pass it as a
        // 1 by 1 picture with a pitch of 4, and the vertex colour alone decides what is seen.
        const uint32_t whitePixel = 0xFFFFFFFFu;  // a solid quad is a tinted white pixel
        const int w = c.textured ? pw : 1, h = c.textured ? ph : 1;
        // Turns the vertices into the geometry of the copy, given the picture's size; the pixels,
        // pitch and size are then filled in by the caller before drawSkewed.
        ASSERT_TRUE(engine::skewedQuad(quad, 4, idx, 6, w, h, copy));
        copy.pixels = c.textured ? px.data() : reinterpret_cast<const uint8_t*>(&whitePixel);
        copy.pitch = w * 4;
        copy.width = w;
        copy.height = h;
        const SDL_Rect clip = c.clip.w ? c.clip : SDL_Rect{0, 0, kW, kH};
        EXPECT_GT(engine::drawSkewed(copy, static_cast<uint8_t*>(surface->pixels), surface->pitch, kW, kH,
                                     SDL_PIXELFORMAT_RGBA32, clip),
                  0);
        const std::vector<uint8_t> ours = pixels();
        // The signed area of the parallelogram, used below to solve for a and b, so the two edges
        // must not be parallel. In the first case it is 110 * 70 - 30 * -20 = 8300.
        const double det = double(c.edgeA.x) * c.edgeB.y - double(c.edgeA.y) * c.edgeB.x;
        const double lenA = std::hypot(c.edgeA.x, c.edgeA.y), lenB = std::hypot(c.edgeB.x, c.edgeB.y);
        int worstInside = 0;
        long touchedOutside = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::size_t i = (std::size_t(y) * kW + x) * 4;
                const double dx = x + 0.5 - c.corner.x, dy = y + 0.5 - c.corner.y;
                // The inverse of the corner + a * edgeA + b * edgeB formula: a and b lie in 0..1
                // inside the quad. Area divided by the length of one edge is the distance between
                // the two sides parallel to it, so 8300 / 72.8 makes the first quad about 114
                // pixels across along a. The depth below uses this to turn fractions into pixels.
                const double a = (dx * c.edgeB.y - dy * c.edgeB.x) / det, b = (c.edgeA.x * dy - c.edgeA.y * dx) / det;
                // Pixels from the nearest edge.
                const double depth = std::min(std::min(a, 1 - a) * std::fabs(det) / lenB, std::min(b, 1 - b) * std::fabs(det) / lenA);
                if (!insideRect(clip, x, y) || depth < -1.5) {
                    touchedOutside += std::memcmp(&ours[i], &background[i], 4) != 0;
                    continue;
                }
                if (depth < 1.5) continue;
                for (int k = 0; k < 4; ++k) worstInside = std::max(worstInside, std::abs(int(ours[i + k]) - int(bySdl[i + k])));
            }
        EXPECT_EQ(touchedOutside, 0);
        // Both sample the nearest picture pixel; at a boundary between two they may pick apart.
        EXPECT_LE(worstInside, 16);
    }
    SDL_DestroyTexture(t);
}

TEST(SkewedQuad, OnlyOneColouredParallelogramsAreTaken) {
    const SDL_Color white{255, 255, 255, 255};
    // With no skew the third corner is the second plus the fourth minus the first: (50 + 0 - 10,
    // 20 + 50 - 10) = (40, 60). A skew of 7 moves it to x = 47, and uvSkew breaks the same rule in
    // the picture while the outline stays a parallelogram.
    auto quad = [&](float skew, float uvSkew, SDL_Color last) {
        return std::vector<SDL_Vertex>{{{10, 10}, white, {0, 0}},
                                       {{50, 20}, white, {1, 0}},
                                       {{40 + skew, 60}, white, {1 + uvSkew, 1}},
                                       {{0, 50}, last, {0, 1}}};
    };
    // Both lists cover the same area, but `fan` splits it along the diagonal between corners 1 and
    // 3. It is refused all the same, so callers have to send the `halves` order to get the copy.
    const int halves[6] = {0, 1, 2, 0, 2, 3}, fan[6] = {0, 1, 3, 1, 2, 3};
    struct Shape {
        const char* name;
        std::vector<SDL_Vertex> v;
        const int* idx;
        bool taken;
    };
    const Shape cases[] = {
        {"parallelogram", quad(0, 0, white), halves, true},
        {"not one on the screen", quad(7, 0, white), halves, false},
        {"not one in the picture", quad(0, 0.2f, white), halves, false},
        {"another colour at a corner", quad(0, 0, SDL_Color{255, 0, 0, 255}), halves, false},
        {"other triangles", quad(0, 0, white), fan, false},
    };
    for (const Shape& c : cases) {
        engine::SkewedCopy out;
        EXPECT_EQ(engine::skewedQuad(c.v.data(), c.v.size(), c.idx, 6, 16, 16, out), c.taken) << c.name;
    }
}

TEST_F(TurnedCopyVsSdl, NothingIsReadOutsideTheRegionNorWrittenOutsideTheTarget) {
    // The picture is surrounded by poison: a read outside the region would show as magenta.
    const int pw = 20, ph = 12;
    std::vector<uint8_t> px(std::size_t(pw) * ph * 4);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            uint8_t* p = &px[(std::size_t(y) * pw + x) * 4];
            // The same 10 by 6 pixels as copy.src below; the two must be changed together.
            const bool region = x >= 5 && x < 15 && y >= 3 && y < 9;
            p[0] = region ? 0 : 255, p[1] = region ? 200 : 0, p[2] = region ? 0 : 255, p[3] = 255;
        }
    for (double angle : {12.5, 77.0, 133.0, -101.0}) {
        SCOPED_TRACE(angle);
        fillBackground(surface);
        // Flip, tint, blend mode and filter are not set, so this test runs with TurnedCopy's
        // defaults.
        engine::TurnedCopy copy;
        copy.pixels = px.data();
        copy.pitch = pw * 4;
        copy.width = pw;
        copy.height = ph;
        copy.src = {5, 3, 10, 6};
        copy.dst = {-30, -20, 200, 120};  // across the top-left corner
        copy.angle = angle;
        // The clip reaches far past the 240 by 180 target on each side, so drawTurned has to cut
        // it down to the size it is given; otherwise it would write beyond the surface's memory.
        EXPECT_GT(engine::drawTurned(copy, static_cast<uint8_t*>(surface->pixels), surface->pitch, kW, kH,
                                     SDL_PIXELFORMAT_RGBA32, SDL_Rect{-50, -50, 1000, 1000}),
                  0);
        const std::vector<uint8_t> out = pixels();
        long poisoned = 0;
        // The region has no red or blue and the background's blue is 90, so neither can give a
        // pixel with red and blue both above 200.
        for (std::size_t i = 0; i < out.size(); i += 4) poisoned += out[i] > 200 && out[i + 2] > 200 && out[i + 1] < 50;
        EXPECT_EQ(poisoned, 0);
    }
}

TEST_F(TurnedCopyVsSdl, DrawsOnlyFormatsAndBlendModesItKnows) {
    struct FormatCase {
        uint32_t picture, target;
        SDL_BlendMode blend;
        bool drawn;
    };
    // Picture and target have to share one layout: RGBA32 and ARGB8888 are each taken with
    // themselves but not mixed. RGB888 has no alpha channel and RGB565 packs a pixel into 16 bits;
    // both are refused even with matching ends.
    const FormatCase cases[] = {
        {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_RGBA32, SDL_BLENDMODE_BLEND, true},
        {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, SDL_BLENDMODE_ADD, true},
        {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_ARGB8888, SDL_BLENDMODE_BLEND, false},
        {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB888, SDL_BLENDMODE_BLEND, false},
        {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB565, SDL_BLENDMODE_BLEND, false},
        {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_RGBA32, SDL_BLENDMODE_MUL, false},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(engine::turnedCopySupported(c.picture, c.target, c.blend), c.drawn)
            << SDL_GetPixelFormatName(c.picture) << " into " << SDL_GetPixelFormatName(c.target);
}

// Through the frame target: turned pictures drawn with the shortcuts (TurnedCopy) against the
// same frame drawn as asked (SDL's turn), under clips, across the screen's edge, tinted.
class TurnedDrawing : public testsupport::EngineTest {
protected:
    // Keeps the common test configuration and changes only what this test relies on: frames are
    // drawn, at a size of 200 by 300 that the coordinates below are laid out for.
    engine::EngineConfig makeConfig() override {
        auto c = EngineTest::makeConfig();
        c.drawFrames = true;
        c.surfaceWidth = 200;
        c.surfaceHeight = 300;
        return c;
    }
};

TEST_F(TurnedDrawing, FrameWithTurnedPicturesLooksAsSdlDrawsIt) {
    engine::Backend& backend = engine().backend();
    engine::Image art(33, 21);
    std::vector<uint8_t> px = picture(33, 21);
    // Relies on the image holding tightly packed RGBA rows, 33 * 21 * 4 = 2772 bytes, just as
    // picture() makes them.
    std::memcpy(art.rgba.data(), px.data(), px.size());
    auto tex = backend.createTexture(art);
    // Draws one complete frame and returns its pixels. Apart from the shortcut switch, two calls
    // with the same spin issue identical commands, so a difference in the result comes from the
    // way of drawing.
    auto draw = [&](float spin, bool shortcuts) {
        backend.setDrawShortcuts(shortcuts);
        backend.beginFrame(engine::Color(0.2f, 0.3f, 0.4f));
        backend.drawQuad({tex.get(), {}, {100, 80}, {120, 76}, spin, engine::Color::white()});
        // Turns against the first picture, so a spin of 17 gives 183 here and 34 for the clipped
        // picture below.
        backend.drawQuad({tex.get(), {4, 2, 20, 12}, {10, 200}, {-90, 50}, 200 - spin, engine::Color(1, 0.5f, 1, 0.7f)});
        const engine::Rect mask{60, 160, 90, 70};
        backend.setClip(&mask);
        backend.drawQuad({tex.get(), {}, {110, 190}, {100, 64}, spin * 2, engine::Color::white()});
        backend.setClip(nullptr);
        // Skewed: a turned parent squashed along one axis.
        const float sk = spin / 100.f;
        // Stays a parallelogram for each spin, as corners 1 and 2 move down together: the edges
        // are (60, 20 + 20 * sk) and (-20, 50). With one colour and the index order used below, it
        // has the shape skewedQuad accepts.
        const engine::Vertex quad[4] = {{{120, 220}, engine::Color(1, 1, 1, 0.9f), {0, 0}},
                                        {{180, 240 + 20 * sk}, engine::Color(1, 1, 1, 0.9f), {1, 0}},
                                        {{160, 290 + 20 * sk}, engine::Color(1, 1, 1, 0.9f), {1, 1}},
                                        {{100, 270}, engine::Color(1, 1, 1, 0.9f), {0, 1}}};
        const int halves[6] = {0, 1, 2, 0, 2, 3};
        backend.drawTriangles(tex.get(), quad, 4, halves, 6);
        backend.endFrame();
        // Switched back on after each frame, so the reference draw does not leave the backend
        // without its shortcuts.
        backend.setDrawShortcuts(true);
        engine::Image img;
        // An ASSERT cannot be used here, because it returns without a value and this lambda
        // returns an image. The size check after the two draws stops the test if the images differ
        // in size.
        EXPECT_TRUE(backend.readPixels(img));
        return img;
    };
    for (float spin : {0.f, 17.f, 63.f, 118.f}) {
        SCOPED_TRACE(spin);
        const engine::Image shown = draw(spin, true), reference = draw(spin, false);
        ASSERT_EQ(shown.rgba.size(), reference.rgba.size());
        // Counts pixels by their worst channel instead of limiting the largest difference, because
        // edge pixels are not left out here. Pixels in farOff are in off as well. Of the frame's
        // 60,000 pixels, 900 are 1.5 percent, while a misplaced picture would exceed that by its
        // area.
        long off = 0, farOff = 0;
        for (std::size_t i = 0; i < shown.rgba.size(); i += 4) {
            int d = 0;
            for (int k = 0; k < 4; ++k) d = std::max(d, std::abs(int(shown.rgba[i + k]) - int(reference.rgba[i + k])));
            off += d > 12;
            farOff += d > 96;
        }
        // Edges only: the outlines of four pictures are a few hundred pixels.
        EXPECT_LE(off, 900);
        EXPECT_LE(farOff, 200);
    }
}

}  // namespace
