#include "engine/backend/sdl/SdlRenderDevice.h"

#include <SDL2/SDL.h>

namespace engine {

SdlRenderDevice::~SdlRenderDevice() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    if (window) SDL_DestroyWindow(window);
}

}  // namespace engine
