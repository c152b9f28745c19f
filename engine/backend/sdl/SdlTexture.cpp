#include "engine/backend/sdl/SdlTexture.h"

#include <SDL2/SDL.h>

namespace engine {

SdlTexture::~SdlTexture() {
    if (handle_) SDL_DestroyTexture(handle_);
}

}  // namespace engine
