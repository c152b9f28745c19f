/*
 * Turns each SDL event into at most one engine InputEvent appended to out; kinds it does not know
 * add nothing. Mouse and finger positions pass through the Letterbox, so the box and window size
 * must be up to date before translate() is called. finger_ carries state between events: it holds
 * the finger acting as the pointer from its press to its lift and is -1 in between, which reduces
 * multi-touch to a single pointer.
 */
#include "engine/backend/sdl/SdlEventTranslator.h"

#include <SDL2/SDL.h>

#include "engine/input/Key.h"

namespace engine {
namespace {
// False for the extra side buttons, whose presses and releases the caller then drops.
bool mapButton(uint8_t sdlButton, PointerButton& out) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: out = PointerButton::Left; return true;
    case SDL_BUTTON_RIGHT: out = PointerButton::Right; return true;
    case SDL_BUTTON_MIDDLE: out = PointerButton::Middle; return true;
    default: return false;
    }
}

InputEvent ofType(InputEvent::Type type) {
    InputEvent e;
    e.type = type;
    return e;
}
}  // namespace

void SdlEventTranslator::translate(const SDL_Event& ev, std::vector<InputEvent>& out) {
    switch (ev.type) {
    case SDL_QUIT: out.push_back(ofType(InputEvent::Type::Quit)); break;

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Touches come as finger events; SDL's copies of them as mouse events would double them.
        if (ev.button.which == SDL_TOUCH_MOUSEID) break;
        InputEvent e = ofType(ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp);
        if (!mapButton(ev.button.button, e.button)) break;
        e.position = box_.toOutput({float(ev.button.x), float(ev.button.y)});
        // At least 1, so a press never reports zero clicks.
        e.clicks = ev.button.clicks > 0 ? ev.button.clicks : 1;
        out.push_back(std::move(e));
        break;
    }
    case SDL_MOUSEMOTION: {
        if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
        InputEvent e = ofType(InputEvent::Type::PointerMove);
        e.position = box_.toOutput({float(ev.motion.x), float(ev.motion.y)});
        // Later tests overwrite earlier ones, so with several buttons held Left wins over Middle
        // and Middle over Right. With none held the button keeps its default.
        if (ev.motion.state & SDL_BUTTON_RMASK) e.button = PointerButton::Right;
        if (ev.motion.state & SDL_BUTTON_MMASK) e.button = PointerButton::Middle;
        if (ev.motion.state & SDL_BUTTON_LMASK) e.button = PointerButton::Left;
        out.push_back(std::move(e));
        break;
    }
    case SDL_MOUSEWHEEL: {
        if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
        InputEvent e = ofType(InputEvent::Type::Wheel);
        // With a flipped wheel SDL reports reversed amounts; the sign is turned back, so a
        // preciseY of -1 becomes 1.
        float flip = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
        e.wheel = Vec2{ev.wheel.preciseX * flip, ev.wheel.preciseY * flip};
        e.position = box_.toOutput({float(ev.wheel.mouseX), float(ev.wheel.mouseY)});
        out.push_back(std::move(e));
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        int64_t id = int64_t(ev.tfinger.fingerId);
        if (ev.type == SDL_FINGERDOWN) {
            if (finger_ != -1) break;  // a second finger does not move the pointer
            finger_ = id;
        } else if (id != finger_) {
            // Moves and lifts of other fingers are dropped, even after the tracked finger has
            // lifted, until a new press is taken.
            break;
        }
        InputEvent e = ofType(ev.type == SDL_FINGERDOWN ? InputEvent::Type::PointerDown
                              : ev.type == SDL_FINGERUP ? InputEvent::Type::PointerUp
                                                        : InputEvent::Type::PointerMove);
        // Finger positions are fractions of the window, so they are scaled to window points first:
        // 0.5 across a 540-point window is 270.
        e.position = box_.toOutput({ev.tfinger.x * float(windowWidth_), ev.tfinger.y * float(windowHeight_)});
        if (ev.type == SDL_FINGERUP) finger_ = -1;
        out.push_back(std::move(e));
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        InputEvent e = ofType(ev.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp);
        // The SDL keycode is stored unchanged, which works only while the assertions at the end of
        // the file hold.
        e.key = int(ev.key.keysym.sym);
        out.push_back(std::move(e));
        break;
    }
    case SDL_TEXTINPUT: {
        InputEvent e = ofType(InputEvent::Type::TextInput);
        e.text = ev.text.text;
        out.push_back(std::move(e));
        break;
    }
    case SDL_APP_WILLENTERBACKGROUND: out.push_back(ofType(InputEvent::Type::Pause)); break;
    case SDL_APP_WILLENTERFOREGROUND: out.push_back(ofType(InputEvent::Type::Resume)); break;
    case SDL_WINDOWEVENT:
        switch (ev.window.event) {
        // Losing focus is reported like going to the background, so a desktop window pauses when
        // another one is selected.
        case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back(ofType(InputEvent::Type::Pause)); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back(ofType(InputEvent::Type::Resume)); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            InputEvent e = ofType(InputEvent::Type::Resized);
            // The size sent is that of the drawing, not the window: a 1920x1080 drawable at 9:16
            // reports 608x1080.
            e.width = box_.width;
            e.height = box_.height;
            out.push_back(std::move(e));
            break;
        }
        default: break;
        }
        break;
    default: break;
    }
}

}  // namespace engine

// Input keeps this backend's keycodes, so the engine's key names must be them.
static_assert(int(engine::Key::F5) == SDLK_F5 && int(engine::Key::Return) == SDLK_RETURN &&
              int(engine::Key::Home) == SDLK_HOME && int(engine::Key::Up) == SDLK_UP && int(engine::Key::F12) == SDLK_F12 &&
              int(engine::Key::Delete) == SDLK_DELETE && int(engine::Key::End) == SDLK_END && int(engine::Key::Left) == SDLK_LEFT);
