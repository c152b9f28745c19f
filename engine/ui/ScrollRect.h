#pragma once
// ScrollRect: moves a content rect inside a viewport rect by dragging and by the scroll wheel.
//
//  - movementType: Unrestricted lets the content go anywhere; Elastic lets it be pulled past
//    the viewport's edges with growing resistance and springs it back (elasticity is the
//    spring's time, in seconds); Clamped stops it at the edges;
//  - inertia: after a drag the content keeps moving at the release speed, which decays by
//    decelerationRate per second (0.135: to 13.5 % after one second);
//  - normalizedPosition: (0, 0) shows the content's bottom-left, (1, 1) its top-right;
//  - scrollbars, when set, show the view's position and size and move the content when used.
//
// Content smaller than the viewport counts as the viewport's size, placed by its pivot.
// The viewport defaults to the scroll rect's own node; content should be a child of it (or of
// a node of the same scale) so content positions and viewport units agree.

#include "engine/core/Math.h"
#include "engine/core/Signal.h"
#include "engine/input/EventHandlers.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace engine::ui {

class RectTransform;
class Scrollbar;

enum class MovementType { Unrestricted, Elastic, Clamped };

class ScrollRect final : public Cloneable<ScrollRect>,
                         public InitializePotentialDragHandler,
                         public BeginDragHandler,
                         public DragHandler,
                         public EndDragHandler,
                         public ScrollHandler {
public:
    ScrollRect() = default;
    ScrollRect(const ScrollRect& o);
    std::string_view typeName() const override { return "ScrollRect"; }

    Node* content() const { return content_.get(); }
    void setContent(Node* node) { content_ = node; }
    // The viewport node (the scroll rect's own node when none was set).
    Node* viewport() const;
    void setViewport(Node* node) { viewport_ = node; }
    bool horizontal() const { return horizontal_; }
    void setHorizontal(bool on) { horizontal_ = on; }
    bool vertical() const { return vertical_; }
    void setVertical(bool on) { vertical_ = on; }
    MovementType movementType() const { return movement_; }
    void setMovementType(MovementType m) { movement_ = m; }
    float elasticity() const { return elasticity_; }
    void setElasticity(float seconds) { elasticity_ = seconds; }
    bool inertia() const { return inertia_; }
    void setInertia(bool on) { inertia_ = on; }
    float decelerationRate() const { return deceleration_; }
    void setDecelerationRate(float rate) { deceleration_ = rate; }
    // Content units per wheel step.
    float scrollSensitivity() const { return sensitivity_; }
    void setScrollSensitivity(float s) { sensitivity_ = s; }

    Scrollbar* horizontalScrollbar() const;
    void setHorizontalScrollbar(Scrollbar* bar);
    Scrollbar* verticalScrollbar() const;
    void setVerticalScrollbar(Scrollbar* bar);

    // Content units per second.
    Vec2 velocity() const { return velocity_; }
    void setVelocity(Vec2 v) { velocity_ = v; }
    void stopMovement() { velocity_ = {}; }
    bool dragging() const { return dragging_; }

    Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void setNormalizedPosition(Vec2 p);
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float v) { setNormalized(v, 0); }
    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float v) { setNormalized(v, 1); }

    // Sent from lateUpdate when the content moved or the bounds changed.
    Event<Vec2> onValueChanged;

    void onInitializePotentialDrag(PointerEventData& e) override;
    void onBeginDrag(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    void onEndDrag(PointerEventData& e) override;
    void onScroll(PointerEventData& e) override;
    void remapAfterClone(const Node& sourceRoot, Node& cloneRoot) override;

protected:
    void onEnable() override;
    void onDisable() override;
    void lateUpdate(double dt) override;

private:
    struct Bounds {
        Vec2 min, max;
        Vec2 size() const { return max - min; }
        bool operator==(const Bounds&) const = default;
    };
    RectTransform* contentRect() const;
    RectTransform* viewRect() const;
    // Viewport rect, and the content's rect in viewport space (grown to the view when smaller).
    void bounds(Bounds& view, Bounds& content) const;
    // How far the content must move to sit inside the view after moving by delta.
    Vec2 offsetFor(Vec2 delta, const Bounds& view, const Bounds& content) const;
    void setContentPosition(Vec2 position);
    void setNormalized(float value, int axis);
    float normalizedAlong(int axis) const;
    void updateScrollbars(Vec2 offset, const Bounds& view, const Bounds& content);
    void hookScrollbars();
    void unhookScrollbars();

    NodeRef content_;
    NodeRef viewport_;
    NodeRef hBar_;
    NodeRef vBar_;
    bool horizontal_ = true;
    bool vertical_ = true;
    MovementType movement_ = MovementType::Elastic;
    float elasticity_ = 0.1f;
    bool inertia_ = true;
    float deceleration_ = 0.135f;
    float sensitivity_ = 1;

    Vec2 velocity_;
    bool dragging_ = false;
    bool scrolling_ = false;
    Vec2 cursorStart_;
    Vec2 contentStart_;
    bool hasPrev_ = false;
    Vec2 prevPosition_;
    Bounds prevView_, prevContent_;
    ListenerHandle hHook_, vHook_;
    NodeRef hooked_[2];  // the scrollbar nodes our listeners are on
    bool updatingBars_ = false;
};

}  // namespace engine::ui
