#include "engine/backend/sdl/SdlRuntime.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>
#include <SDL2/SDL_ttf.h>

#include <mutex>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {
std::mutex runtimeMutex;
int coreUsers = 0;
int mixerUsers = 0;

void setHints() {
    // Downscaled pictures stay smooth; SDL_Quit clears hints, so this runs on every first use.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Touches arrive as finger events; mouse events SDL would invent from them are dropped by
    // the event translator, and no touches are invented from the mouse.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}
}  // namespace

SdlRuntime::SdlRuntime(unsigned features) {
    std::lock_guard lock(runtimeMutex);
    if (coreUsers++ == 0) {
        setHints();
        if (SDL_Init(0) != 0) Log::warn("SDL", std::string("SDL_Init failed: ") + SDL_GetError());
        if (TTF_Init() != 0) Log::warn("SDL", std::string("TTF_Init failed: ") + TTF_GetError());
        int want = IMG_INIT_PNG | IMG_INIT_JPG;
        if ((IMG_Init(want) & want) != want) Log::warn("SDL", std::string("IMG_Init: ") + IMG_GetError());
    }
    if (features & Video) {
        video_ = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        if (!video_) Log::warn("SDL", std::string("no video: ") + SDL_GetError());
    }
    if (features & Audio) {
        audio_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!audio_) {
            Log::warn("SDL", std::string("no audio: ") + SDL_GetError());
        } else if (mixerUsers++ == 0) {
            // OGG decoding is built into the mixer; a missing optional decoder is not fatal.
            if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
                Log::info("SDL", std::string("Mix_Init(ogg): ") + Mix_GetError());
        }
    }
}

SdlRuntime::~SdlRuntime() {
    std::lock_guard lock(runtimeMutex);
    if (audio_) {
        if (--mixerUsers == 0) Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (--coreUsers == 0) {
        IMG_Quit();
        TTF_Quit();
        SDL_Quit();
    }
}

}  // namespace engine
