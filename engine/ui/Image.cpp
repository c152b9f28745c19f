/*
 * Draws a rect in local space as a plain quad, a nine-slice or a partial fill. The setters bump
 * the graphic's version through markChanged, and draw picks the routine from type_ after dropping
 * invisible colours and empty rects. Rects here have y up while texture regions have y down, so
 * the sliced and filled paths flip the vertical axis when they pair the two.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {
namespace {
constexpr float kPi = 3.14159265358979f;

// The sprite's region in texture pixels (y down), whole texture when unset.
Rect regionOf(const Sprite& s) {
    if (s.region.w > 0 && s.region.h > 0) return s.region;
    return {0, 0, s.width(), s.height()};
}
}  // namespace

void Image::setSprite(Sprite sprite) {
    sprite_ = std::move(sprite);
    markChanged();
}

void Image::setTexture(std::shared_ptr<Texture> texture) {
    Sprite s;
    s.texture = std::move(texture);
    setSprite(std::move(s));
}

void Image::clearSprite() { setSprite(Sprite{}); }

void Image::setType(ImageType t) {
    type_ = t;
    markChanged();
}
void Image::setFillMethod(FillMethod m) {
    fillMethod_ = m;
    markChanged();
}
void Image::setFillOrigin(int origin) {
    fillOrigin_ = origin;
    markChanged();
}
void Image::setFillAmount(float amount) {
    // std::clamp would let a NaN through, because its comparisons are false, so NaN is turned into
    // 0 first.
    fillAmount_ = std::clamp(std::isnan(amount) ? 0.f : amount, 0.f, 1.f);
    markChanged();
}
void Image::setFillClockwise(bool cw) {
    fillClockwise_ = cw;
    markChanged();
}
void Image::setPreserveAspect(bool p) {
    preserveAspect_ = p;
    markChanged();
}
void Image::setFillCenter(bool f) {
    fillCenter_ = f;
    markChanged();
}

void Image::setNativeSize() {
    if (!hasSprite()) return;
    rectTransform().setSize({sprite_.width(), sprite_.height()});
}

void Image::draw(DrawContext& ctx) {
    Color c = color();
    if (c.a <= 0) return;
    Rect r = rectTransform().rect();
    // The drawing routines divide by these sizes, so empty rects have to stop here.
    if (r.w <= 0 || r.h <= 0) return;
    switch (type_) {
    case ImageType::Simple: drawSimple(ctx, r, c); break;
    case ImageType::Sliced: drawSliced(ctx, r, c); break;
    case ImageType::Filled: drawFilled(ctx, r, c); break;
    }
}

void Image::drawSimple(DrawContext& ctx, const Rect& r, Color c) {
    Rect dst = r;
    if (preserveAspect_ && hasSprite() && sprite_.height() > 0) {
        float aspect = sprite_.width() / sprite_.height();
        // A rect wider than the sprite keeps its height and narrows: 200x100 with a square sprite
        // gives a width of 100, moved right by 50.
        if (r.w / r.h > aspect) {
            dst.w = r.h * aspect;
            dst.x = r.x + (r.w - dst.w) * 0.5f;
        } else {
            dst.h = r.w / aspect;
            dst.y = r.y + (r.h - dst.h) * 0.5f;
        }
    }
    ctx.drawRect(dst, sprite_.texture.get(), hasSprite() ? regionOf(sprite_) : Rect{}, c);
}

void Image::drawSliced(DrawContext& ctx, const Rect& r, Color c) {
    // The border is stored as left, bottom, right, top.
    float l = sprite_.border[0], b = sprite_.border[1], rr = sprite_.border[2], t = sprite_.border[3];
    if (!hasSprite() || (l <= 0 && b <= 0 && rr <= 0 && t <= 0)) {
        drawSimple(ctx, r, c);
        return;
    }
    Rect src = regionOf(sprite_);
    // Corners keep their pixel size unless the rect is too small for them.
    float sx = (l + rr) > r.w ? r.w / (l + rr) : 1.f;
    // Opposite borders shrink by one factor until they just meet: with 20 + 20 in a height of 30
    // the factor is 0.75 and both become 15. The source cuts below keep the full 20, so the border
    // art is squeezed, not cropped.
    float sy = (b + t) > r.h ? r.h / (b + t) : 1.f;
    float dl = l * sx, dr = rr * sx, db = b * sy, dt = t * sy;
    float dx[4] = {r.x, r.x + dl, r.x + r.w - dr, r.x + r.w};
    float dy[4] = {r.y, r.y + db, r.y + r.h - dt, r.y + r.h};            // y up
    float ux[4] = {src.x, src.x + l, src.x + src.w - rr, src.x + src.w};
    float uy[4] = {src.y + src.h, src.y + src.h - b, src.y + t, src.y};  // texture y down
    const Texture* tex = sprite_.texture.get();
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter_) continue;
            Rect d{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
            // uy falls as j rises, so the upper edge of the source cell is uy[j + 1] and the
            // height stays positive.
            Rect s{ux[i], uy[j + 1], ux[i + 1] - ux[i], uy[j] - uy[j + 1]};
            // Skips cells that vanish, such as the middle column when the borders meet or a side
            // with no border.
            if (d.w <= 0 || d.h <= 0 || s.w <= 0 || s.h <= 0) continue;
            ctx.drawRect(d, tex, s, c);
        }
}

void Image::drawFilled(DrawContext& ctx, const Rect& r, Color c) {
    float amount = fillAmount_;
    if (amount <= 0) return;
    const Texture* tex = sprite_.texture.get();
    Rect src = hasSprite() ? regionOf(sprite_) : Rect{0, 0, 1, 1};
    if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
        Rect d = r, s = src;
        if (fillMethod_ == FillMethod::Horizontal) {
            d.w = r.w * amount;
            s.w = src.w * amount;
            // The rect and the source are cut from the same side, so the picture is uncovered in
            // place: at 0.25 a 200 wide rect keeps its last 50 and a 64 wide region its last 16.
            if (fillOrigin_ == 1) {
                d.x = r.x + r.w - d.w;
                s.x = src.x + src.w - s.w;
            }
        } else {
            d.h = r.h * amount;
            s.h = src.h * amount;
            if (fillOrigin_ == 1) {
                d.y = r.y + r.h - d.h;       // top part of the rect...
            } else {
                s.y = src.y + src.h - s.h;   // ...or the bottom rows of the texture
            }
        }
        ctx.drawRect(d, tex, hasSprite() ? s : Rect{}, c);
        return;
    }
    // Radial: a fan from the centre over the boundary of the rect, swept in the unit square so
    // the fill moves evenly around a non-square rect too.
    static const float startDeg[4] = {-90, 0, 90, 180};
    float a0 = startDeg[std::clamp(fillOrigin_, 0, 3)];
    float dir = fillClockwise_ ? -1.f : 1.f;
    float sweep = 360.f * amount;
    float angles[6];
    int n = 0;
    angles[n++] = a0;
    // Corners (45 + 90k degrees) strictly inside the sweep.
    for (int k = 0; k < 4; ++k) {
        // Distance from the start to the corner along the sweep, in 0..360; adding 720 keeps the
        // fmod argument positive for both directions. From -90 clockwise, the corner at 135 gives
        // -225 + 720 = 495, hence 135.
        float rel = std::fmod(dir * (45.f + 90.f * float(k) - a0) + 720.f, 360.f);
        if (rel > 1e-4f && rel < sweep - 1e-4f) angles[n++] = a0 + dir * rel;
    }
    // Corners are found in counter-clockwise order, which a clockwise sweep does not follow: half
    // a turn from -90 finds -225 before -135, and the fan needs them swapped.
    for (int i = 2; i < n; ++i)  // at most four corners: order them along the sweep
        for (int j = i; j > 1 && dir * (angles[j] - a0) < dir * (angles[j - 1] - a0); --j) std::swap(angles[j], angles[j - 1]);
    angles[n++] = a0 + dir * sweep;

    float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f;
    float tw = tex ? float(tex->width()) : 1.f, th = tex ? float(tex->height()) : 1.f;
    auto vertexAt = [&](float u, float v) {  // u, v in -1..1 of the rect
        Vertex vx;
        vx.position = {cx + u * r.w * 0.5f, cy + v * r.h * 0.5f};
        vx.color = c;
        float fu = (u + 1) * 0.5f, fv = (v + 1) * 0.5f;  // 0..1, v up
        vx.uv = {(src.x + fu * src.w) / tw, (src.y + (1 - fv) * src.h) / th};
        return vx;
    };
    // Room for the largest fan: start, four corners and end make 6 rim points, plus the centre 7
    // vertices, and 5 triangles use 15 indices.
    Vertex verts[7];
    int idx[15];
    int vc = 0, ic = 0;
    verts[vc++] = vertexAt(0, 0);
    for (int i = 0; i < n; ++i) {
        float rad = angles[i] * kPi / 180.f;
        float dx = std::cos(rad), dy = std::sin(rad);
        // Stretches the direction until its longer component is 1, which puts the point on the
        // edge of the square: 45 degrees gives (1, 1) rather than (0.71, 0.71).
        float t = 1.f / std::max(std::fabs(dx), std::fabs(dy));
        verts[vc++] = vertexAt(std::clamp(dx * t, -1.f, 1.f), std::clamp(dy * t, -1.f, 1.f));
        if (i > 0) {
            idx[ic++] = 0;
            idx[ic++] = vc - 2;
            idx[ic++] = vc - 1;
        }
    }
    ctx.drawTriangles(tex, verts, vc, idx, ic);
}

}  // namespace engine::ui
