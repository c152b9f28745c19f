#pragma once
// Canvas: the root of a UI tree. A root canvas (no canvas above it) in a screen-space mode is
// the design resolution (EngineConfig designWidth x designHeight) scaled uniformly to fit the
// output and centred in it; canvas units are design pixels, origin at the centre, y up.
// A world-space canvas lives in world units of its node and is seen through the main camera
// (or its camera when one is set).
//
// Draw order: canvases sort by (sortingOrder, tree order). A nested canvas with overrideSorting
// draws as its own layer at its own sortingOrder; without it, it is part of its parent's layer.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace engine {
class Camera;
class Engine;
}

namespace engine::ui {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas final : public Cloneable<Canvas> {
public:
    std::string_view typeName() const override { return "Canvas"; }

    RenderMode renderMode() const { return mode_; }
    void setRenderMode(RenderMode m);
    // Camera node for ScreenSpaceCamera (and WorldSpace); empty: the main camera.
    NodeRef camera() const { return camera_; }
    void setCamera(NodeRef cameraNode) { camera_ = std::move(cameraNode); }
    Camera* worldCamera() const;
    bool overrideSorting() const { return overrideSorting_; }
    void setOverrideSorting(bool o) { overrideSorting_ = o; }
    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int order) { sortingOrder_ = order; }
    float planeDistance() const { return planeDistance_; }
    void setPlaneDistance(float d) { planeDistance_ = d; }

    // The nearest canvas above this one (null for a root canvas).
    Canvas* parentCanvas() const;
    bool isRootCanvas() const { return parentCanvas() == nullptr; }
    Canvas& rootCanvas();
    // Sorting order this canvas draws at: its own for roots and overriding canvases, else its
    // parent canvas's.
    int effectiveSortingOrder() const;
    // True when this canvas starts its own draw layer (root, or nested with overrideSorting).
    bool startsLayer() const { return isRootCanvas() || overrideSorting_; }

    // Screen pixels per canvas unit for screen-space roots.
    float scaleFactor() const;
    // Canvas space of the root -> screen pixels.
    Affine2 canvasToScreen() const;
    Vec2 screenToCanvas(Vec2 screenPx) const;

    // Scale and size a screen-space root canvas gets from the engine's output and design size.
    static float screenScale(Engine& engine);
    static Vec2 designSize(Engine& engine);

    void remapAfterClone(const Node& sourceRoot, Node& cloneRoot) override;

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    RenderMode mode_ = RenderMode::ScreenSpaceOverlay;
    NodeRef camera_;
    bool overrideSorting_ = false;
    int sortingOrder_ = 0;
    float planeDistance_ = 100;
};

}  // namespace engine::ui
