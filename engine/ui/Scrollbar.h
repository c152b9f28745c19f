#pragma once
// Scrollbar: a handle of relative length `size` (0..1) sliding along the bar's rect; value 0 is
// the start edge, 1 the end. Dragging the handle moves it with the pointer; a press on the bar
// beside the handle moves the value a page (one handle length) towards the press. With
// numberOfSteps > 1 the value snaps to that many evenly spaced stops.

#include "engine/core/Signal.h"
#include "engine/scene/Node.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class RectTransform;

enum class ScrollbarDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Scrollbar final : public Cloneable<Scrollbar, Selectable>,
                        public BeginDragHandler,
                        public DragHandler,
                        public InitializePotentialDragHandler {
public:
    std::string_view typeName() const override { return "Scrollbar"; }

    float value() const { return value_; }
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float size() const { return size_; }
    void setSize(float s);
    int numberOfSteps() const { return steps_; }
    void setNumberOfSteps(int steps);
    ScrollbarDirection direction() const { return direction_; }
    void setDirection(ScrollbarDirection d);
    Node* handleRect() const { return handle_.get(); }
    void setHandleRect(Node* node);

    Event<float> onValueChanged;

    void onPointerDown(PointerEventData& e) override;
    void onBeginDrag(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    void onInitializePotentialDrag(PointerEventData& e) override;
    void remapAfterClone(const Node& sourceRoot, Node& cloneRoot) override;

protected:
    void onEnable() override;

private:
    void set(float v, bool notify);
    float snapped(float v) const;
    void updateVisuals();
    void updateDrag(const PointerEventData& e);
    RectTransform* handleArea() const;
    int axis() const { return direction_ == ScrollbarDirection::LeftToRight || direction_ == ScrollbarDirection::RightToLeft ? 0 : 1; }
    bool reversed() const { return direction_ == ScrollbarDirection::RightToLeft || direction_ == ScrollbarDirection::TopToBottom; }
    bool mayDrag(const PointerEventData& e) const;

    float value_ = 0;
    float size_ = 0.2f;
    int steps_ = 0;
    ScrollbarDirection direction_ = ScrollbarDirection::LeftToRight;
    NodeRef handle_;
    Vec2 grabOffset_;
};

}  // namespace engine::ui
