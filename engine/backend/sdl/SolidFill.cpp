/*
 * Draws a triangle list that is really one flat upright rectangle with SDL's rectangle fill, and
 * hands everything else to SDL_RenderGeometry unchanged. drawGeometry asks solidRectangle, which
 * first has oneColourQuad check the index order and the corner colours and then checks the corner
 * positions itself.
 */
#include "engine/backend/sdl/SolidFill.h"

namespace engine {

bool oneColourQuad(const SDL_Vertex* v, std::size_t vertexCount, const int* indices, std::size_t indexCount) {
    if (!v || vertexCount != 4 || !indices || indexCount != 6) return false;
    static constexpr int kHalves[6] = {0, 1, 2, 0, 2, 3};
    for (std::size_t i = 0; i < 6; ++i)
        if (indices[i] != kHalves[i]) return false;
    const SDL_Color c = v[0].color;
    for (std::size_t i = 1; i < 4; ++i)
        if (v[i].color.r != c.r || v[i].color.g != c.g || v[i].color.b != c.b || v[i].color.a != c.a) return false;
    return true;
}

bool solidRectangle(const SDL_Vertex* v, std::size_t vertexCount, const int* indices, std::size_t indexCount,
                    SDL_FRect& rect, SDL_Color& color) {
    if (!oneColourQuad(v, vertexCount, indices, indexCount)) return false;
    const SDL_Color c = v[0].color;
    const float x0 = v[0].position.x, y0 = v[0].position.y, x1 = v[2].position.x, y1 = v[2].position.y;
    // Written as negated comparisons so that NaN corners fail as well; an empty or mirrored quad,
    // such as x0 = 10 with x1 = 10, is refused too.
    if (!(x1 > x0) || !(y1 > y0)) return false;
    // Compared exactly: corners (0, 0) and (8, 4) need (8, 0) and (0, 4) between them, so even a
    // slightly turned quad stays geometry.
    if (v[1].position.x != x1 || v[1].position.y != y0 || v[3].position.x != x0 || v[3].position.y != y1) return false;
    rect = SDL_FRect{x0, y0, x1 - x0, y1 - y0};
    color = c;
    return true;
}

int drawGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount,
                 const int* indices, int indexCount) {
    SDL_FRect rect;
    SDL_Color c;
    if (!texture && vertexCount > 0 && indexCount > 0 &&
        solidRectangle(vertices, std::size_t(vertexCount), indices, std::size_t(indexCount), rect, c)) {
        // Blended by the renderer's draw mode, as untextured geometry is.
        Uint8 r = 0, g = 0, b = 0, a = 0;
        // The fill uses the renderer's own draw colour, so that is saved here and put back
        // whatever the fill returned.
        SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        const int rc = SDL_RenderFillRectF(renderer, &rect);
        SDL_SetRenderDrawColor(renderer, r, g, b, a);
        return rc;
    }
    return SDL_RenderGeometry(renderer, texture, vertices, vertexCount, indices, indexCount);
}

}  // namespace engine
