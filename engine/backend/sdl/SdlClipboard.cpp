/*
 * Reads and writes the system clipboard through SDL, starting the video subsystem when it is not
 * up yet; failure shows as false or an empty string.
 */
#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/ui/Clipboard.h"

namespace engine {

namespace {
bool videoUp() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    Log::warn("SDL", std::string("no clipboard: ") + SDL_GetError());
    return false;
}
}  // namespace

bool setClipboardText(const std::string& text) {
    if (!videoUp()) return false;
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    Log::warn("SDL", std::string("the clipboard refused the text: ") + SDL_GetError());
    return false;
}

std::string clipboardText() {
    if (!videoUp() || !SDL_HasClipboardText()) return {};
    // SDL allocates this text, so it is copied and then returned with SDL_free().
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

}  // namespace engine
