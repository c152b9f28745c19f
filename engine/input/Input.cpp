/*
 * Turns the frame's queued events into pointer, touch and keyboard state that components can poll.
 * Each beginFrame clears what belongs to a single frame, replays the engine's events in arrival
 * order through applyEvent, works out the movement deltas, and then runs the UI dispatcher and
 * after it the world dispatcher on the finished state. The simulate functions touch none of that
 * state: they build an event and push it to the engine, so injected and device input share one
 * path.
 */
#include "engine/input/Input.h"

#include "engine/core/Log.h"
#include "engine/input/EventSystem.h"
#include "engine/input/WorldPointer.h"
#include "engine/loop/Engine.h"

namespace engine {

Input& Engine::input() { return service<Input>(); }

namespace {
int buttonIndex(PointerButton b) { return static_cast<int>(b); }
// The three button arrays hold slots 0 to 2. Callers test this before indexing, so
// getMouseButton(3) or getMouseButton(-1) answers false instead of reading past an array.
bool validButton(int i) { return i >= 0 && i < 3; }
}  // namespace

Input::Input(Engine& engine)
    : engine_(engine),
      keyboardPresent_(engine.backend().hasWindow()),
      eventSystem_(std::make_unique<EventSystem>(engine)),
      worldPointer_(std::make_unique<WorldPointer>(engine)) {}

// Defined here because the header only forward-declares the two dispatchers, and unique_ptr needs
// their complete types to delete them.
Input::~Input() = default;

void Input::shutdown() {
    eventSystem_->shutdown();
    worldPointer_->shutdown();
}

const std::vector<InputEvent>& Input::frameEvents() const { return engine_.frameEvents(); }

bool Input::getMouseButton(int button) const { return validButton(button) && buttons_[std::size_t(button)]; }
bool Input::getMouseButtonDown(int button) const { return validButton(button) && buttonDown_[std::size_t(button)]; }
bool Input::getMouseButtonUp(int button) const { return validButton(button) && buttonUp_[std::size_t(button)]; }

Touch Input::getTouch(int index) const {
    if (index != 0 || !touchActive_) {
        Log::warn("Input", "getTouch(" + std::to_string(index) + ") with touchCount " + std::to_string(touchCount()));
        return {};
    }
    return touch_;
}

bool Input::isPointerOverUI() const { return eventSystem_->isPointerOverUI(); }

void Input::beginFrame(double /*dt*/) {
    // One-frame state is wiped before any event is applied. buttons_ and held_ stay, since a
    // button or key remains down across frames until its release arrives.
    buttonDown_ = {};
    buttonUp_ = {};
    pressed_.clear();
    released_.clear();
    inputString_.clear();
    scroll_ = {};
    // Kept so that mouseDelta_ is the net movement over all of the frame's events, not just the
    // last one.
    Vec2 before = mousePosition_;
    // A touch that ended last frame is gone now; a held one is stationary until it moves.
    if (touchActive_ && touch_.phase == TouchPhase::Ended) touchActive_ = false;
    if (touchActive_) touch_.phase = TouchPhase::Stationary;
    // Start point for this frame's touch delta; a touch that begins during the frame replaces it
    // in applyEvent.
    touchFramePosition_ = touch_.position;

    for (const InputEvent& e : engine_.frameEvents()) applyEvent(e);

    mouseDelta_ = mousePosition_ - before;
    if (touchActive_) touch_.deltaPosition = touch_.position - touchFramePosition_;

    // Both dispatchers query this object, so they must run after the events and deltas are in. The
    // UI goes first, so its state is already up to date when a mouse handler asks
    // isPointerOverUI().
    eventSystem_->process(*this);
    worldPointer_->process(*this);
}

void Input::applyEvent(const InputEvent& e) {
    using T = InputEvent::Type;
    switch (e.type) {
    case T::PointerDown:
    case T::PointerUp:
    case T::PointerMove: {
        mousePresent_ = true;
        mousePosition_ = e.position;
        int b = buttonIndex(e.button);
        bool left = e.button == PointerButton::Left;
        if (e.type == T::PointerDown && validButton(b)) {
            // Only a change from up to down counts as an edge; a second down for a held button
            // leaves buttonDown_ alone.
            if (!buttons_[std::size_t(b)]) buttonDown_[std::size_t(b)] = true;
            buttons_[std::size_t(b)] = true;
            if (left) {
                touchActive_ = true;
                touch_ = Touch{0, e.position, {}, TouchPhase::Began, e.clicks > 0 ? e.clicks : 1};
                // Movement is measured from the press. Down at (10,10) and a move to (14,10) in
                // one frame give a delta of (4,0), with the phase still Began.
                touchFramePosition_ = e.position;
            }
        } else if (e.type == T::PointerUp && validButton(b)) {
            // A release without a recorded press sets no edge.
            if (buttons_[std::size_t(b)]) buttonUp_[std::size_t(b)] = true;
            buttons_[std::size_t(b)] = false;
            if (left && touchActive_) {
                touch_.position = e.position;
                touch_.phase = TouchPhase::Ended;
            }
        } else if (e.type == T::PointerMove && touchActive_ && touch_.phase != TouchPhase::Ended) {
            if (!(e.position == touch_.position)) {
                touch_.position = e.position;
                // Began outlasts moves in the same frame, so a reader polling once per frame still
                // sees the touch start.
                if (touch_.phase != TouchPhase::Began) touch_.phase = TouchPhase::Moved;
            }
        }
        break;
    }
    case T::Wheel: scroll_ = scroll_ + e.wheel; break;
    case T::KeyDown:
        // A key already held sends repeats; those are not new presses.
        if (held_.insert(e.key).second) pressed_.insert(e.key);
        break;
    case T::KeyUp:
        // erase returns 0 for a key that was not held, so a stray release is not reported.
        if (held_.erase(e.key)) released_.insert(e.key);
        break;
    case T::TextInput: inputString_ += e.text; break;
    default: break;
    }
}

// ---------------------------------------------------------------- injection

void Input::simulatePointerDown(Vec2 screen, PointerButton button, int clicks) {
    InputEvent e;
    e.type = InputEvent::Type::PointerDown;
    e.position = screen;
    e.button = button;
    e.clicks = clicks;
    engine_.pushEvent(std::move(e));
}

void Input::simulatePointerMove(Vec2 screen) {
    InputEvent e;
    e.type = InputEvent::Type::PointerMove;
    e.position = screen;
    engine_.pushEvent(std::move(e));
}

void Input::simulatePointerUp(Vec2 screen, PointerButton button) {
    InputEvent e;
    e.type = InputEvent::Type::PointerUp;
    e.position = screen;
    e.button = button;
    engine_.pushEvent(std::move(e));
}

void Input::simulateWheel(Vec2 steps) {
    InputEvent e;
    e.type = InputEvent::Type::Wheel;
    // The wheel event carries the last applied pointer position; moves still queued are not
    // reflected in it.
    e.position = mousePosition_;
    e.wheel = steps;
    engine_.pushEvent(std::move(e));
}

void Input::simulateKey(int keycode, bool down) {
    InputEvent e;
    e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    e.key = keycode;
    engine_.pushEvent(std::move(e));
}

void Input::simulateKeyTap(int keycode) {
    // Both events land in one frame, so getKeyDown and getKeyUp are true there while getKey is
    // already false.
    simulateKey(keycode, true);
    simulateKey(keycode, false);
}

void Input::simulateText(std::string utf8) {
    InputEvent e;
    e.type = InputEvent::Type::TextInput;
    e.text = std::move(utf8);
    engine_.pushEvent(std::move(e));
}

}  // namespace engine
