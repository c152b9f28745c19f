#pragma once
// Slider: a value between minValue and maxValue chosen by dragging along the slider's rect.
//
// The fill rect stretches from the start edge to the value (or, when it carries a Filled
// Image, keeps its rect and gets fillAmount); the handle rect is anchored at the value. Pressing
// the track jumps to the pointer; pressing the handle keeps the grab point under the pointer.
// The drag area is the handle's parent rect (else the fill's parent, else the slider's own).

#include "engine/core/Signal.h"
#include "engine/scene/Node.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider final : public Cloneable<Slider, Selectable>,
                     public DragHandler,
                     public InitializePotentialDragHandler {
public:
    std::string_view typeName() const override { return "Slider"; }

    float minValue() const { return min_; }
    void setMinValue(float v);
    float maxValue() const { return max_; }
    void setMaxValue(float v);
    bool wholeNumbers() const { return whole_; }
    void setWholeNumbers(bool whole);
    SliderDirection direction() const { return direction_; }
    void setDirection(SliderDirection d);

    float value() const { return value_; }
    // Clamped (and rounded for whole numbers); notifies onValueChanged when it changed.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    // 0..1 between minValue and maxValue.
    float normalizedValue() const;
    void setNormalizedValue(float t);

    Node* fillRect() const { return fill_.get(); }
    void setFillRect(Node* node);
    Node* handleRect() const { return handle_.get(); }
    void setHandleRect(Node* node);

    Event<float> onValueChanged;

    void onPointerDown(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    void onInitializePotentialDrag(PointerEventData& e) override;

    void remapAfterClone(const Node& sourceRoot, Node& cloneRoot) override;

protected:
    void onEnable() override;

private:
    void set(float v, bool notify);
    float clampValue(float v) const;
    void updateVisuals();
    void updateDrag(const PointerEventData& e);
    RectTransform* dragArea() const;
    int axis() const { return direction_ == SliderDirection::LeftToRight || direction_ == SliderDirection::RightToLeft ? 0 : 1; }
    bool reversed() const { return direction_ == SliderDirection::RightToLeft || direction_ == SliderDirection::TopToBottom; }

    float min_ = 0;
    float max_ = 1;
    bool whole_ = false;
    SliderDirection direction_ = SliderDirection::LeftToRight;
    float value_ = 0;
    NodeRef fill_;
    NodeRef handle_;
    Vec2 grabOffset_;  // pointer position in the handle at the press
};

}  // namespace engine::ui
