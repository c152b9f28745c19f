/*
 * Maps node-local geometry to screen pixels through the current matrix and hands it to the
 * backend. A rectangle goes out as one quad while its mapped edges stay perpendicular, otherwise
 * as two triangles through the general triangle path. Both paths fold the inherited opacity into
 * the colour exactly once and add one to the submission count.
 */
#include "engine/render/DrawContext.h"

#include <cmath>

#include "engine/render/FontRenderer.h"

namespace engine {

FontRenderer& DrawContext::fonts() const { return backend_->fonts(); }

// Length of the mapped y unit, so rotation leaves it unchanged and x scale is ignored: scaling x
// by 3 and y by 2 gives 2.
float DrawContext::pixelScale() const { return matrix_.applyVector({0, 1}).length(); }

void DrawContext::drawRect(const Rect& local, const Texture* texture, const Rect& src, Color color, bool flipX,
                           bool flipY) {
    color.a *= alpha_;
    if (color.a <= 0.f || local.w == 0 || local.h == 0) return;
    Vec2 ex = matrix_.applyVector({local.w, 0});
    Vec2 ey = matrix_.applyVector({0, local.h});
    float lx = ex.length(), ly = ey.length();
    if (lx < 1e-4f || ly < 1e-4f) return;
    Vec2 center = matrix_.apply({local.x + local.w * 0.5f, local.y + local.h * 0.5f});
    float dot = ex.x * ey.x + ex.y * ey.y;
    // Compares the cosine of the angle between the edges with 0.001, so the tolerance doesn't
    // depend on the rectangle's size.
    if (std::fabs(dot) <= 1e-3f * lx * ly) {
        // Screen y is down, so the local up axis normally maps to a vector turned
        // counter-clockwise from the x axis (negative cross product); positive means mirrored.
        float cross = ex.x * ey.y - ex.y * ey.x;
        QuadCmd q;
        q.texture = texture;
        q.src = src;
        q.center = center;
        q.size = {lx, ly};
        if (flipX) q.size.x = -q.size.x;
        // A mirrored matrix and flipY cancel out: only one of them alone negates the height.
        if (flipY != (cross > 0)) q.size.y = -q.size.y;
        q.angle = std::atan2(ex.y, ex.x) * 180.f / 3.14159265358979f;
        if (std::fabs(q.angle) < 1e-3f) q.angle = 0;
        q.color = color;
        backend_->drawQuad(q);
        ++submitted_;
        return;
    }
    // Skewed (rotated parent with non-uniform scale): two triangles.
    float tw = texture ? float(texture->width()) : 1.f, th = texture ? float(texture->height()) : 1.f;
    Rect s = src.w > 0 ? src : Rect{0, 0, tw, th};
    float u0 = s.x / tw, u1 = (s.x + s.w) / tw, v0 = s.y / th, v1 = (s.y + s.h) / th;
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    // Local y points up but texture v points down, so the bottom corners take v1.
    Vertex v[4] = {
        {{local.x, local.y}, color, {u0, v1}},
        {{local.x, local.y + local.h}, color, {u0, v0}},
        {{local.x + local.w, local.y + local.h}, color, {u1, v0}},
        {{local.x + local.w, local.y}, color, {u1, v1}},
    };
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    float a = alpha_;
    // Left at 0.5, alpha_ would be multiplied in twice, giving 0.25.
    alpha_ = 1;  // already applied to the colour
    drawTriangles(texture, v, 4, idx, 6);
    alpha_ = a;
}

void DrawContext::drawTriangles(const Texture* texture, const Vertex* localVertices, int vertexCount,
                                const int* indices, int indexCount) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    // Vertices keep their order, so the caller's indices pass through unchanged.
    scratch_.resize(std::size_t(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        Vertex v = localVertices[i];
        v.position = matrix_.apply(v.position);
        v.color.a *= alpha_;
        scratch_[std::size_t(i)] = v;
    }
    backend_->drawTriangles(texture, scratch_.data(), vertexCount, indices, indexCount);
    ++submitted_;
}

}  // namespace engine
