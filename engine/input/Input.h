#pragma once
// Input: the frame's pointer and keyboard state, read from Engine::frameEvents() at the start of
// every frame, plus the two dispatchers that turn pointer events into calls on components:
// the EventSystem (UI graphics) and the WorldPointer (Collider2D objects, MouseHandler).
//
// Edges (getMouseButtonDown, getKeyUp, ...) hold for exactly the frame whose events caused them.
// The simulate* helpers queue events through Engine::pushEvent, so they take effect at the next
// frame exactly as device events do.
//
// Touch: the pointer doubles as the first touch. A held left button is one touch; the frame in
// which it is released still reports it, in phase Ended, as a touch screen does.

#include <array>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/core/Math.h"
#include "engine/input/Key.h"
#include "engine/loop/EngineService.h"

namespace engine {

class Engine;
class EventSystem;
class WorldPointer;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;       // screen pixels, y down
    Vec2 deltaPosition;  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

class Input final : public EngineService {
public:
    explicit Input(Engine& engine);
    ~Input() override;

    void beginFrame(double dt) override;
    void shutdown() override;

    // ---- pointer ----
    Vec2 mousePosition() const { return mousePosition_; }  // screen pixels, y down
    Vec2 mouseDelta() const { return mouseDelta_; }        // movement during this frame
    bool mousePresent() const { return mousePresent_; }    // a pointer event was ever seen
    bool getMouseButton(int button) const;                 // 0 left, 1 right, 2 middle
    bool getMouseButtonDown(int button) const;
    bool getMouseButtonUp(int button) const;
    Vec2 mouseScrollDelta() const { return scroll_; }      // wheel steps this frame (y > 0: away)
    int touchCount() const { return touchActive_ ? 1 : 0; }
    // Logs and returns a default touch for an index out of range.
    Touch getTouch(int index) const;

    // ---- keyboard (SDL keycodes: SDLK_a, SDLK_RETURN, ...) ----
    bool getKey(int keycode) const { return held_.count(keycode) != 0; }
    bool getKeyDown(int keycode) const { return pressed_.count(keycode) != 0; }
    bool getKeyUp(int keycode) const { return released_.count(keycode) != 0; }
    bool getKey(Key key) const { return getKey(int(key)); }
    bool getKeyDown(Key key) const { return getKeyDown(int(key)); }
    bool getKeyUp(Key key) const { return getKeyUp(int(key)); }
    bool anyKey() const { return !held_.empty() || anyButtonHeld(); }
    bool anyKeyDown() const { return !pressed_.empty() || anyButtonDown(); }
    // Whether a hardware keyboard is attached; phones have none, so text fields show the IME.
    bool keyboardPresent() const { return keyboardPresent_; }
    void setKeyboardPresent(bool present) { keyboardPresent_ = present; }
    // Text typed during this frame (UTF-8), in order.
    const std::string& inputString() const { return inputString_; }

    // The raw events of this frame in arrival order (what the dispatchers and text fields walk,
    // so a down and an up in the same frame still make a click).
    const std::vector<InputEvent>& frameEvents() const;

    // ---- dispatchers ----
    EventSystem& eventSystem() { return *eventSystem_; }
    WorldPointer& worldPointer() { return *worldPointer_; }
    // Shorthands of EventSystem::isPointerOverUI.
    bool isPointerOverUI() const;
    bool isPointerOverGameObject() const { return isPointerOverUI(); }

    // ---- injection, taking effect at the next frame ----
    void simulatePointerDown(Vec2 screen, PointerButton button = PointerButton::Left, int clicks = 1);
    void simulatePointerMove(Vec2 screen);
    void simulatePointerUp(Vec2 screen, PointerButton button = PointerButton::Left);
    void simulateWheel(Vec2 steps);
    void simulateKey(int keycode, bool down);
    // Down and up in the same frame.
    void simulateKeyTap(int keycode);
    void simulateText(std::string utf8);

private:
    bool anyButtonHeld() const { return buttons_[0] || buttons_[1] || buttons_[2]; }
    bool anyButtonDown() const { return buttonDown_[0] || buttonDown_[1] || buttonDown_[2]; }
    void applyEvent(const InputEvent& e);

    Engine& engine_;
    Vec2 mousePosition_;
    Vec2 mouseDelta_;
    Vec2 scroll_;
    bool mousePresent_ = false;
    std::array<bool, 3> buttons_{};
    std::array<bool, 3> buttonDown_{};
    std::array<bool, 3> buttonUp_{};
    bool touchActive_ = false;
    Touch touch_;
    Vec2 touchFramePosition_;
    std::unordered_set<int> held_;
    std::unordered_set<int> pressed_;
    std::unordered_set<int> released_;
    bool keyboardPresent_ = false;
    std::string inputString_;
    std::unique_ptr<EventSystem> eventSystem_;
    std::unique_ptr<WorldPointer> worldPointer_;
};

}  // namespace engine
