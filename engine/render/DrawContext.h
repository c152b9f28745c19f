#pragma once
// What a drawable component gets while the renderer walks the scene: the mapping from its node's
// local space (y up) to screen pixels (y down), the inherited opacity and the backend to draw on.
// Helpers take local-space geometry so components never do screen maths themselves.

#include "engine/backend/Backend.h"
#include "engine/core/Math.h"

namespace engine {

class FontRenderer;

class DrawContext {
public:
    explicit DrawContext(Backend& backend) : backend_(&backend) {}

    Backend& backend() const { return *backend_; }
    FontRenderer& fonts() const;

    // Node local space -> screen pixels.
    const Affine2& matrix() const { return matrix_; }
    void setMatrix(const Affine2& m) { matrix_ = m; }
    // Multiplies the alpha of everything drawn (canvas groups up the chain).
    float alpha() const { return alpha_; }
    void setAlpha(float a) { alpha_ = a; }
    // Screen pixels per local unit along y (what text rasterises at to stay crisp).
    float pixelScale() const;

    // A local-space rectangle showing the texture region `src` (texture pixels, y down; w == 0:
    // whole texture). Null texture: solid colour. Rotation is honoured; a skewed matrix falls
    // back to triangles.
    void drawRect(const Rect& local, const Texture* texture, const Rect& src, Color color,
                  bool flipX = false, bool flipY = false);
    // Triangles with local-space positions; uv in 0..1 of the whole texture.
    void drawTriangles(const Texture* texture, const Vertex* localVertices, int vertexCount,
                       const int* indices, int indexCount);
    // Quads and triangle batches submitted through this context (for tests and stats).
    int submitted() const { return submitted_; }

private:
    Backend* backend_;
    Affine2 matrix_{};
    float alpha_ = 1;
    int submitted_ = 0;
    std::vector<Vertex> scratch_;
};

}  // namespace engine
