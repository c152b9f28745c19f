#pragma once
// Small questions the game asks the engine.

class GameUtil {
public:
    // Layer 5 is "UI" in the game's layer names.
    static constexpr int kUiLayer = 5;

    // Whether the first touch (the pointer when no touch is down) is over a UI element: true
    // when any raycast-target UI node under it is on the "UI" layer. Board taps check this so a
    // tap on a dialog does not also hit the goods behind it.
    static bool IsPointerOverUIObject();
};
