/*
 * Checks a shortcut that draws a plain rectangle as a fill instead of two triangles. The first
 * test asks solidRectangle which vertex and index lists qualify and what rectangle and colour it
 * reports. The second draws the same quad on two identical canvases, once with SDL_RenderGeometry
 * and once with drawGeometry, and requires identical bytes, because the shortcut must not change
 * the picture.
 */
#include "engine/backend/sdl/SolidFill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

SDL_Vertex vtx(float x, float y, SDL_Color c) { return SDL_Vertex{SDL_FPoint{x, y}, c, SDL_FPoint{0, 0}}; }

// Corners run top left, top right, bottom right, bottom left, which is the order kHalves relies
// on.
std::vector<SDL_Vertex> quad(float x0, float y0, float x1, float y1, SDL_Color c) {
    return {vtx(x0, y0, c), vtx(x1, y0, c), vtx(x1, y1, c), vtx(x0, y1, c)};
}

// Two triangles that share the diagonal from corner 0 to corner 2.
constexpr int kHalves[6] = {0, 1, 2, 0, 2, 3};
constexpr SDL_Color kDim{0, 0, 0, 178};

TEST(SolidFill, OnlyOneSolidAxisAlignedRectangleIsFilled) {
    std::vector<SDL_Vertex> mixed = quad(0, 0, 10, 10, kDim);
    // A single corner with another alpha is enough to make it a gradient.
    mixed[2].color.a = 90;
    // A diamond: four equal colours and the usual indices, but no side runs along an axis.
    std::vector<SDL_Vertex> turned = {vtx(5, 0, kDim), vtx(10, 5, kDim), vtx(5, 10, kDim), vtx(0, 5, kDim)};
    // Covers the same rectangle, split from corner 1 to corner 3. It is refused although the area
    // is equal.
    const int otherOrder[6] = {0, 1, 3, 1, 2, 3};
    // The refused sizes are a width of 4 - 4 = 0 and a quad whose top, 10, lies below its bottom,
    // 0.
    struct Case {
        const char* name;
        std::vector<SDL_Vertex> vertices;
        const int* indices;
        std::size_t indexCount;
        bool filled;
    } cases[] = {
        {"a dim over the screen", quad(0, 0, 1080, 1920, kDim), kHalves, 6, true},
        {"between pixels and off the edge", quad(-3.4f, 2.5f, 40.3f, 30.7f, kDim), kHalves, 6, true},
        {"corners of two colours", mixed, kHalves, 6, false},
        {"turned", turned, kHalves, 6, false},
        {"split along the other diagonal", quad(0, 0, 10, 10, kDim), otherOrder, 6, false},
        {"no indices", quad(0, 0, 10, 10, kDim), nullptr, 0, false},
        {"empty", quad(4, 4, 4, 9, kDim), kHalves, 6, false},
        {"upside down", quad(0, 10, 10, 0, kDim), kHalves, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_FRect rect{};
        SDL_Color colour{};
        EXPECT_EQ(engine::solidRectangle(c.vertices.data(), c.vertices.size(), c.indices, c.indexCount, rect, colour),
                  c.filled);
        if (c.filled) {
            // Compared exactly, so the rectangle keeps fractions such as -3.4 and is not rounded
            // or cut to the screen here.
            EXPECT_EQ(rect.x, c.vertices[0].position.x);
            EXPECT_EQ(rect.w, c.vertices[2].position.x - c.vertices[0].position.x);
            EXPECT_EQ(colour.a, kDim.a);
        }
    }
}

// A software renderer over a patterned picture, as the off-screen target draws.
struct Canvas {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    Canvas() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, SDL_PIXELFORMAT_RGBA32);
        auto* p = static_cast<Uint8*>(surface->pixels);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                // Rows are found by pitch, which is in bytes and may exceed width * 4.
                Uint8* q = p + y * surface->pitch + x * 4;
                // The background varies from pixel to pixel, so a fill that is misplaced or
                // blended differently shows up.
                q[0] = Uint8(x * 4), q[1] = Uint8(y * 5), q[2] = Uint8((x * y) & 255), q[3] = 255;
            }
        renderer = SDL_CreateSoftwareRenderer(surface);
        // Applies to fills and to untextured geometry alike, so both ways of drawing blend with
        // the same rule.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }
    ~Canvas() {
        // The renderer draws into the surface, so it must go before the surface is freed.
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    std::vector<Uint8> pixels() {
        // SDL may hold draw calls back in a batch; without the flush the copy could miss them.
        SDL_RenderFlush(renderer);
        const auto* p = static_cast<const Uint8*>(surface->pixels);
        return std::vector<Uint8>(p, p + std::size_t(surface->pitch) * surface->h);
    }
};

TEST(SolidFill, AFilledRectangleGivesTheTrianglesPixels) {
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        SDL_Color colour;
        bool clip;
    } cases[] = {
        {"whole surface", 0, 0, 64, 48, kDim, false},
        {"past every edge", -10, -7, 70, 60, SDL_Color{255, 255, 255, 128}, false},
        {"between pixels", 2.5f, 1.5f, 40.3f, 30.7f, SDL_Color{20, 200, 90, 37}, false},
        {"half pixels at the edges", 0.5f, 0.49f, 63.5f, 47.51f, kDim, false},
        {"clipped and off the left", -3.4f, 10.6f, 20.2f, 47.5f, SDL_Color{250, 10, 10, 255}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas triangles, filled;
        ASSERT_TRUE(triangles.renderer && filled.renderer);
        if (c.clip) {
            // Both canvases get the same clip, covering x 5 to 54 and y 4 to 40.
            const SDL_Rect clip{5, 4, 50, 37};
            SDL_RenderSetClipRect(triangles.renderer, &clip);
            SDL_RenderSetClipRect(filled.renderer, &clip);
        }
        const std::vector<SDL_Vertex> v = quad(c.x0, c.y0, c.x1, c.y1, c.colour);
        ASSERT_EQ(SDL_RenderGeometry(triangles.renderer, nullptr, v.data(), 4, kHalves, 6), 0);
        ASSERT_EQ(engine::drawGeometry(filled.renderer, nullptr, v.data(), 4, kHalves, 6), 0);
        // No tolerance: one differing byte fails the case.
        EXPECT_TRUE(triangles.pixels() == filled.pixels());
    }
}

}  // namespace
