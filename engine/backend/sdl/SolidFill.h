#pragma once
// Untextured geometry that is one solid axis-aligned rectangle (a dim behind a dialog, a plain
// panel) is filled as a rectangle. The software renderer fills a blended triangle through a
// scratch picture the size of its box, so a full-screen dim held 8 MB for a moment every frame;
// a filled rectangle blends in place, to the same pixels.

#include <SDL2/SDL.h>

#include <cstddef>

namespace engine {

// True when the triangles are the two halves (0 1 2, 0 2 3) of one quad of four corners, all of
// one colour.
bool oneColourQuad(const SDL_Vertex* vertices, std::size_t vertexCount, const int* indices, std::size_t indexCount);

// True when the triangles are the two halves (0 1 2, 0 2 3) of one rectangle whose corners run
// top-left, top-right, bottom-right, bottom-left, all of one colour; then `rect` and `color` say
// what to fill.
bool solidRectangle(const SDL_Vertex* vertices, std::size_t vertexCount, const int* indices, std::size_t indexCount,
                    SDL_FRect& rect, SDL_Color& color);

// SDL_RenderGeometry, or a rectangle fill for what solidRectangle recognises (untextured only).
int drawGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount,
                 const int* indices, int indexCount);

}  // namespace engine
