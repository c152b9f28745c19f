#pragma once
// Turns SDL events into the engine's InputEvents: pointer positions in output pixels (through
// the letterbox), the first finger of a touch as the left pointer, application and focus
// changes as Pause/Resume.

#include <cstdint>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/backend/sdl/Letterbox.h"

union SDL_Event;

namespace engine {

class SdlEventTranslator {
public:
    void setLetterbox(const Letterbox& box) { box_ = box; }
    const Letterbox& letterbox() const { return box_; }
    // Window size in points, for finger positions (SDL gives them normalised to the window).
    void setWindowSize(int width, int height) {
        windowWidth_ = width;
        windowHeight_ = height;
    }

    // Appends what the event means (often nothing).
    void translate(const SDL_Event& event, std::vector<InputEvent>& out);

private:
    Letterbox box_;
    int windowWidth_ = 1;
    int windowHeight_ = 1;
    // The finger that acts as the pointer until it lifts; -1: none down.
    int64_t finger_ = -1;
};

}  // namespace engine
