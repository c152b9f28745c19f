#pragma once
// A picture turned by any angle, drawn straight into a 32-bit pixel buffer. The software
// renderer turns a picture by building a turned (and, first, a scaled) copy of all of it on
// every draw and blending that; here each target pixel inside the clip is mapped back into
// the picture once, row by row, so a picture cut by its clip or by the screen's edge costs
// only what shows, and nothing is allocated.
//
// It keeps the renderer's look: flips happen in the picture before the turn, linear filtering
// leaves out the outer half pixel of the scaled picture as the renderer does, colour and alpha
// modulation and the blend equations are the renderer's.

#include <SDL2/SDL.h>

#include <cstdint>

namespace engine {

struct TurnedCopy {
    // The picture: `width` x `height` pixels with `pitch` bytes a row, drawn from `src`.
    const uint8_t* pixels = nullptr;
    int pitch = 0;
    int width = 0, height = 0;
    SDL_Rect src{};
    // Where it goes before the turn; turned clockwise by `angle` degrees about its centre.
    SDL_FRect dst{};
    double angle = 0;
    int flip = SDL_FLIP_NONE;
    SDL_Color mod{255, 255, 255, 255};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    bool linear = true;
};

// Whether drawTurned can draw a picture of `pictureFormat` into a target of `targetFormat` with
// that blend mode (else the caller lets the renderer do it).
bool turnedCopySupported(uint32_t pictureFormat, uint32_t targetFormat, SDL_BlendMode blend);

// Draws into `target` (pixels of `format`, `pitch` bytes a row), only inside `clip` (which is
// cut to the target). Returns the number of target pixels written.
long drawTurned(const TurnedCopy& copy, uint8_t* target, int pitch, int targetWidth, int targetHeight,
                uint32_t format, const SDL_Rect& clip);

// A picture laid on a parallelogram, as the renderer draws a textured quad of two triangles
// (a skewed picture): the corner `origin` shows picture point `uv`, and going along `edgeA`
// and `edgeB` moves through the picture by `uvA` and `uvB` (picture pixels). Sampled nearest,
// modulated by one colour, as the renderer's triangles are.
struct SkewedCopy {
    const uint8_t* pixels = nullptr;
    int pitch = 0;
    int width = 0, height = 0;
    SDL_FPoint origin{}, edgeA{}, edgeB{};
    SDL_FPoint uv{}, uvA{}, uvB{};
    SDL_Color mod{255, 255, 255, 255};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
};
// The textured quad as SkewedCopy, when the vertices (0 1 2, 0 2 3; one colour) make a
// parallelogram on the screen and in the picture (`width` x `height` pixels).
bool skewedQuad(const SDL_Vertex* vertices, std::size_t vertexCount, const int* indices, std::size_t indexCount,
                int width, int height, SkewedCopy& out);
long drawSkewed(const SkewedCopy& copy, uint8_t* target, int pitch, int targetWidth, int targetHeight,
                uint32_t format, const SDL_Rect& clip);

}  // namespace engine
