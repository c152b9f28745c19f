#pragma once
// Selectable: base of the interactive widgets. Tracks the pointer (inside, held down), the
// selection and the interactable switch, and tints its target graphic by state:
//
//   Disabled     not interactable (itself or a canvas group up the chain)
//   Pressed      left button held after a press on it, pointer inside
//   Selected     the event system's selection (a text field being edited, the last pressed)
//   Highlighted  pointer inside
//   Normal       otherwise
//
// The tint multiplies the colour the graphic has of its own: a colour set on the graphic by
// anyone else is taken as the new base, so tinting never loses it. Changes fade over
// colors().fadeDuration (instant when 0 or when the widget is enabled).
//
// The target graphic defaults to a graphic on the widget's own node.

#include "engine/core/Math.h"
#include "engine/input/EventHandlers.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace engine::ui {

class Graphic;

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
enum class Transition { None, ColorTint };

struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor = Color::rgba8(245, 245, 245);
    Color pressedColor = Color::rgba8(200, 200, 200);
    Color selectedColor = Color::rgba8(245, 245, 245);
    Color disabledColor = Color::rgba8(200, 200, 200, 128);
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
    bool operator==(const ColorBlock&) const = default;
};

class Selectable : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public SelectHandler,
                   public DeselectHandler {
public:
    std::string_view typeName() const override { return "Selectable"; }

    bool interactable() const { return interactable_; }
    void setInteractable(bool interactable);
    // Interactable itself, enabled, and allowed by every canvas group up the chain.
    bool isInteractable() const;

    Transition transition() const { return transition_; }
    void setTransition(Transition t);
    const ColorBlock& colors() const { return colors_; }
    void setColors(const ColorBlock& colors);

    // The graphic the tint applies to (own node's graphic when none was set).
    Graphic* targetGraphic() const;
    void setTargetGraphic(Graphic* graphic);
    void setTargetGraphic(NodeRef node) { setTargetGraphic(node.get() ? nodeGraphic(*node.get()) : nullptr); }

    SelectionState currentState() const { return state_; }
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }
    bool hasSelection() const { return hasSelection_; }
    // Makes this widget the event system's selection.
    void select();

    void onPointerDown(PointerEventData& e) override;
    void onPointerUp(PointerEventData& e) override;
    void onPointerEnter(PointerEventData& e) override;
    void onPointerExit(PointerEventData& e) override;
    void onSelect() override;
    void onDeselect() override;

    void remapAfterClone(const Node& sourceRoot, Node& cloneRoot) override;

protected:
    Selectable() = default;
    // Settings only: the copy starts unpressed, unhovered and unselected.
    Selectable(const Selectable& o);

    void onEnable() override;
    void onDisable() override;
    void update(double dt) override;

    // Re-reads the state and starts the transition to it when it changed.
    void evaluateState(bool instant = false);
    // Called when the state changes, after the tint was started.
    virtual void onStateChanged(SelectionState /*state*/) {}

    static Graphic* nodeGraphic(const Node& node);

private:
    SelectionState computeState() const;
    Color tintFor(SelectionState s) const;
    void applyTint(Color tint);

    bool interactable_ = true;
    Transition transition_ = Transition::ColorTint;
    ColorBlock colors_;
    NodeRef target_;
    bool targetSet_ = false;

    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool hasSelection_ = false;
    SelectionState state_ = SelectionState::Normal;

    // Tint in progress and what the graphic had before we tinted it.
    Color current_ = Color::white();
    Color fadeFrom_ = Color::white();
    Color fadeTo_ = Color::white();
    float fadeElapsed_ = 0;
    float fadeLength_ = 0;
    Color base_ = Color::white();
    Color applied_ = Color::white();
    const Graphic* tinted_ = nullptr;
    bool copiedTint_ = false;  // a clone's graphic arrives already tinted by the source
};

}  // namespace engine::ui
