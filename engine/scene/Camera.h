#pragma once
// Orthographic camera. The node's world position is the view centre; orthographicSize is half
// the view height in world units; the width follows the output's aspect ratio. Screen space is
// the backend's output in pixels, y down; viewport space is 0..1 with (0, 0) at the lower left.
// Rotation and scale of the camera node are ignored.

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Engine;

enum class CameraClear { SolidColor, DepthOnly, Nothing };

class Camera final : public Cloneable<Camera> {
public:
    std::string_view typeName() const override { return "Camera"; }

    float orthographicSize() const { return orthographicSize_; }
    void setOrthographicSize(float halfHeight) { orthographicSize_ = halfHeight; }
    bool orthographic() const { return true; }
    // Cameras draw in increasing depth; equal depths keep the order they were enabled in.
    float depth() const { return depth_; }
    void setDepth(float d) { depth_ = d; }
    Color backgroundColor() const { return background_; }
    void setBackgroundColor(Color c) { background_ = c; }
    CameraClear clearFlags() const { return clear_; }
    void setClearFlags(CameraClear c) { clear_ = c; }

    Vec2 worldToScreen(Vec3 world) const;
    Vec3 screenToWorld(Vec2 screenPx) const;   // z of the camera node
    Vec2 worldToViewport(Vec3 world) const;
    Vec3 viewportToWorld(Vec2 viewport) const;
    // Screen pixels per world unit.
    float pixelsPerUnit() const;
    // Size of the view in world units.
    Vec2 viewSize() const;
    // World (y up) -> screen pixels (y down).
    Affine2 worldToScreenMatrix() const;

    // The first active camera whose node is tagged "MainCamera", else the first active camera;
    // null when there is none.
    static Camera* main(Engine& engine);
    // Active cameras in draw order (depth, then enable order).
    static const std::vector<Camera*>& all(Engine& engine);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    Vec2 outputSize() const;

    float orthographicSize_ = 5;
    float depth_ = -1;
    Color background_ = Color::rgba8(49, 77, 121);
    CameraClear clear_ = CameraClear::SolidColor;
};

}  // namespace engine
