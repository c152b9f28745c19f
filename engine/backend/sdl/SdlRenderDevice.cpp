/*
 * Tears down the SDL objects and, as frames are counted, makes deferred textures that have gone
 * undrawn too long release their pixels.
 */
#include "engine/backend/sdl/SdlRenderDevice.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/backend/sdl/SdlTexture.h"

namespace engine {

SdlRenderDevice::~SdlRenderDevice() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    if (window) SDL_DestroyWindow(window);
}

void SdlRenderDevice::frameDone() {
    ++frame_;
    // A sweep every few frames is enough: a picture's pixels go a little later at most.
    if (frame_ % 30 != 0 || frame_ <= keepFrames_) return;
    // With 120 frames kept, the sweep at frame 150 releases pictures last used before frame 30.
    // The early return above keeps this unsigned subtraction from wrapping.
    const uint64_t oldest = frame_ - keepFrames_;
    // Collected first, because a release reported through released() reorders and shrinks
    // resident_, which would break a loop over it.
    std::vector<const SdlTexture*> stale;
    for (const SdlTexture* t : resident_)
        if (t->lastUsed() < oldest) stale.push_back(t);
    for (const SdlTexture* t : stale) t->release();
}

void SdlRenderDevice::holding(const SdlTexture* texture) { resident_.push_back(texture); }

void SdlRenderDevice::released(const SdlTexture* texture) {
    // Order in the list carries no meaning, so the last entry fills the gap; an unlisted texture
    // is ignored.
    auto it = std::find(resident_.begin(), resident_.end(), texture);
    if (it == resident_.end()) return;
    *it = resident_.back();
    resident_.pop_back();
}

}  // namespace engine
