#pragma once
// Prefab readers of the widgets, so skins and the tip resource can carry them. Members (all
// optional; value forms as in engine/res/Prefab.h, "->" a node path inside the prefab):
//
//   TweenScale, TweenPosition, TweenRotation
//                  from to ([x, y, z]; for TweenScale a number scales all axes) style
//                  (Once|Loop|Repeatedly|PingPong) ease ("OutQuad", any ease name) delay duration
//                  IsStartRun isEditorDisabled
//   TweenAlpha     the same, with numbers for from and to
//   TweenTransform from-> to-> finishedFlag, and the style members
//   ButtonEx       interactable transition (ColorTint|None)
//   ToggleEx       interactable transition isOn graphic-> group-> CheckItemShow
//   TipsView       -

namespace engine {
class ComponentRegistry;
class Resources;
}

class WidgetReaders {
public:
    static void Register(engine::ComponentRegistry& registry);
    // Registers them with the engine's resources unless that was done already.
    static void EnsureRegistered(engine::Resources& resources);
};
