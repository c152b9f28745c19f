#include "engine/backend/sdl/TurnedCopy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/backend/sdl/SolidFill.h"

namespace engine {
namespace {
// Coordinates along a row are stepped in 32.32 fixed point: exact enough over a whole screen
// row (an error far under a thousandth of a pixel) and no float work per pixel.
constexpr int kFrac = 32;
constexpr double kOne = double(int64_t(1) << kFrac);

int64_t fixed(double v) { return int64_t(std::llround(v * kOne)); }

int shiftOf(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1u)) mask >>= 1, ++s;
    return s;
}

constexpr uint32_t kLanes = 0x00FF00FFu;

// Two 8-bit lanes at once: a * (256 - t) + b * t, over 256.
inline uint32_t lerpLanes(uint32_t a, uint32_t b, uint32_t t) {
    return ((a * (256 - t) + b * t) >> 8) & kLanes;
}
inline uint32_t lerpPixel(uint32_t a, uint32_t b, uint32_t t) {
    return lerpLanes(a & kLanes, b & kLanes, t) | (lerpLanes((a >> 8) & kLanes, (b >> 8) & kLanes, t) << 8);
}
// Each lane divided by 255, rounded (lanes up to 255 * 255 + 255).
inline uint32_t div255Lanes(uint32_t x) {
    x += 0x00800080u;
    return ((x + ((x >> 8) & kLanes)) >> 8) & kLanes;
}
inline uint32_t div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

struct Channels {
    int r, g, b, a;  // shifts
    uint32_t amask;
};
}  // namespace

bool turnedCopySupported(uint32_t pictureFormat, uint32_t targetFormat, SDL_BlendMode blend) {
    if (pictureFormat != targetFormat) return false;
    if (SDL_PIXELTYPE(targetFormat) != SDL_PIXELTYPE_PACKED32 || SDL_PIXELLAYOUT(targetFormat) != SDL_PACKEDLAYOUT_8888 ||
        !SDL_ISPIXELFORMAT_ALPHA(targetFormat))
        return false;
    return blend == SDL_BLENDMODE_NONE || blend == SDL_BLENDMODE_BLEND || blend == SDL_BLENDMODE_ADD ||
           blend == SDL_BLENDMODE_MOD;
}

namespace {
// Where each target pixel's centre (X, Y) = (x + 0.5, y + 0.5) falls: the coverage coordinates
// (a, b), drawn while inside [aLo, aHi) x [bLo, bHi), and the picture point (sx, sy); each is
// c[0] + c[1] * X + c[2] * Y.
struct Mapping {
    double a[3], b[3], sx[3], sy[3];
    double aLo, aHi, bLo, bHi;
    int rx0, ry0, rx1, ry1;  // picture pixels that may be read, the last excluded
    int bx0, by0, bx1, by1;  // target pixels that may be touched, the last excluded
    bool linear;
    SDL_Color mod;
    SDL_BlendMode blend;
    const uint8_t* pixels;
    int pitch;
};

// One pixel's worth of work, with what is known per draw fixed at compile time.
struct Kernel {
    const uint8_t* pixels;
    std::ptrdiff_t pitch;
    int64_t firstX, lastX, firstY, lastY;
    Channels ch;
    uint32_t modR, modG, modB, modA;
};

template <bool Linear, int Blend, bool Modulated>
long drawRow(const Kernel& k, uint32_t* out, int count, int64_t SX, int64_t SY, int64_t stepSx, int64_t stepSy) {
    const uint8_t* const pixels = k.pixels;
    const std::ptrdiff_t pitch = k.pitch;
    const int64_t firstX = k.firstX, lastX = k.lastX, firstY = k.firstY, lastY = k.lastY;
    const Channels ch = k.ch;
    const uint32_t amask = ch.amask;
    long written = 0;
    for (int n = 0; n < count; ++n, ++out, SX += stepSx, SY += stepSy) {
        // Clamped to the region: never a read outside it, whatever the rounding.
        const int64_t fx = SX >> kFrac, fy = SY >> kFrac;
        const int64_t ix = std::clamp<int64_t>(fx, firstX, lastX), iy = std::clamp<int64_t>(fy, firstY, lastY);
        const auto* row0 = reinterpret_cast<const uint32_t*>(pixels + std::ptrdiff_t(iy) * pitch);
        uint32_t c;
        if constexpr (Linear) {
            const int64_t ix1 = std::min(ix + 1, lastX), iy1 = std::min(iy + 1, lastY);
            const auto* row1 = reinterpret_cast<const uint32_t*>(pixels + std::ptrdiff_t(iy1) * pitch);
            const uint32_t c00 = row0[ix], c01 = row0[ix1], c10 = row1[ix], c11 = row1[ix1];
            // Nothing to blend where all four are clear (most of a glow or a ray's picture).
            if constexpr (Blend == SDL_BLENDMODE_BLEND || Blend == SDL_BLENDMODE_ADD)
                if (((c00 | c01 | c10 | c11) & amask) == 0) continue;
            // A point before the region's first pixel takes that pixel whole.
            const uint32_t tx = fx < firstX ? 0 : uint32_t(SX >> (kFrac - 8)) & 0xFF;
            const uint32_t ty = fy < firstY ? 0 : uint32_t(SY >> (kFrac - 8)) & 0xFF;
            c = lerpPixel(lerpPixel(c00, c01, tx), lerpPixel(c10, c11, tx), ty);
        } else {
            c = row0[ix];
        }
        uint32_t alpha = (c >> ch.a) & 0xFF;
        if constexpr (Modulated) {
            alpha = div255(alpha * k.modA);
            const uint32_t r = div255(((c >> ch.r) & 0xFF) * k.modR), g = div255(((c >> ch.g) & 0xFF) * k.modG),
                           bl = div255(((c >> ch.b) & 0xFF) * k.modB);
            c = (r << ch.r) | (g << ch.g) | (bl << ch.b);
        } else {
            c &= ~amask;
        }
        const uint32_t d = *out;
        if constexpr (Blend == SDL_BLENDMODE_NONE) {
            *out = c | (alpha << ch.a);
        } else if constexpr (Blend == SDL_BLENDMODE_BLEND) {
            if (alpha == 0) continue;
            const uint32_t src = c | amask;  // its alpha lane blends to alpha + dst * (1 - alpha)
            if (alpha == 255) {
                *out = src;
            } else {
                const uint32_t keep = 255 - alpha;
                *out = div255Lanes((src & kLanes) * alpha + (d & kLanes) * keep) |
                       (div255Lanes(((src >> 8) & kLanes) * alpha + ((d >> 8) & kLanes) * keep) << 8);
            }
        } else if constexpr (Blend == SDL_BLENDMODE_ADD) {
            uint32_t o = d & amask;
            for (int shift : {ch.r, ch.g, ch.b}) {
                const uint32_t sum = div255(((c >> shift) & 0xFF) * alpha) + ((d >> shift) & 0xFF);
                o |= std::min<uint32_t>(sum, 255) << shift;
            }
            *out = o;
        } else {
            uint32_t o = d & amask;
            for (int shift : {ch.r, ch.g, ch.b}) o |= div255(((c >> shift) & 0xFF) * ((d >> shift) & 0xFF)) << shift;
            *out = o;
        }
        ++written;
    }
    return written;
}

using RowFn = long (*)(const Kernel&, uint32_t*, int, int64_t, int64_t, int64_t, int64_t);

template <bool Linear, bool Modulated>
RowFn rowFor(SDL_BlendMode blend) {
    switch (blend) {
    case SDL_BLENDMODE_NONE: return drawRow<Linear, SDL_BLENDMODE_NONE, Modulated>;
    case SDL_BLENDMODE_ADD: return drawRow<Linear, SDL_BLENDMODE_ADD, Modulated>;
    case SDL_BLENDMODE_MOD: return drawRow<Linear, SDL_BLENDMODE_MOD, Modulated>;
    default: return drawRow<Linear, SDL_BLENDMODE_BLEND, Modulated>;
    }
}

long drawMapped(const Mapping& m, uint8_t* target, int pitch, int targetWidth, int targetHeight, uint32_t format,
                const SDL_Rect& clip) {
    if (!m.pixels || !target || m.rx1 <= m.rx0 || m.ry1 <= m.ry0 || m.mod.a == 0) return 0;
    if (!turnedCopySupported(format, format, m.blend)) return 0;
    if (!(m.aHi > m.aLo) || !(m.bHi > m.bLo)) return 0;
    // Cut to the clip and the target before any pixel is touched.
    const int x0 = std::max({m.bx0, clip.x, 0}), y0 = std::max({m.by0, clip.y, 0});
    const int x1 = std::min({m.bx1, clip.x + clip.w, targetWidth}), y1 = std::min({m.by1, clip.y + clip.h, targetHeight});
    if (x1 <= x0 || y1 <= y0) return 0;

    int bpp = 0;
    uint32_t rm = 0, gm = 0, bm = 0, am = 0;
    SDL_PixelFormatEnumToMasks(format, &bpp, &rm, &gm, &bm, &am);
    const Kernel k{m.pixels, m.pitch, m.rx0, m.rx1 - 1, m.ry0, m.ry1 - 1,
                   Channels{shiftOf(rm), shiftOf(gm), shiftOf(bm), shiftOf(am), am},
                   m.mod.r, m.mod.g, m.mod.b, m.mod.a};
    const bool modulated = (m.mod.r & m.mod.g & m.mod.b & m.mod.a) != 255;
    const RowFn row = m.linear ? (modulated ? rowFor<true, true>(m.blend) : rowFor<true, false>(m.blend))
                               : (modulated ? rowFor<false, true>(m.blend) : rowFor<false, false>(m.blend));
    const int64_t aLo = fixed(m.aLo), aHi = fixed(m.aHi), bLo = fixed(m.bLo), bHi = fixed(m.bHi);
    const int64_t stepA = fixed(m.a[1]), stepB = fixed(m.b[1]), stepSx = fixed(m.sx[1]), stepSy = fixed(m.sy[1]);
    long written = 0;

    for (int py = y0; py < y1; ++py) {
        const double X = x0 + 0.5, Y = py + 0.5;
        const double a = m.a[0] + m.a[1] * X + m.a[2] * Y, b = m.b[0] + m.b[1] * X + m.b[2] * Y;
        // The span of this row inside, found once; a pixel either side is checked too.
        double lo = 0, hi = double(x1 - x0);
        auto within = [&](double start, double step, double from, double to) {
            if (std::fabs(step) < 1e-12) {
                if (start < from || start >= to) hi = lo - 1;
                return;
            }
            double t0 = (from - start) / step, t1 = (to - start) / step;
            if (t0 > t1) std::swap(t0, t1);
            lo = std::max(lo, t0);
            hi = std::min(hi, t1);
        };
        within(a, m.a[1], m.aLo, m.aHi);
        within(b, m.b[1], m.bLo, m.bHi);
        if (hi < lo) continue;
        int first = std::max(0, int(std::floor(lo)) - 1), end = std::min(x1 - x0, int(std::ceil(hi)) + 1);
        if (end <= first) continue;
        // Then exactly, in the stepped coordinates: inside is one run (two intervals of a line).
        const double Xf = X + first;
        const int64_t A = fixed(m.a[0] + m.a[1] * Xf + m.a[2] * Y), B = fixed(m.b[0] + m.b[1] * Xf + m.b[2] * Y);
        const int base = first;
        auto inside = [&](int n) {
            const int64_t an = A + (n - base) * stepA, bn = B + (n - base) * stepB;
            return an >= aLo && an < aHi && bn >= bLo && bn < bHi;
        };
        while (first < end && !inside(first)) ++first;
        while (end > first && !inside(end - 1)) --end;
        if (end <= first) continue;
        const double Xs = X + first;
        const int64_t SX = fixed(m.sx[0] + m.sx[1] * Xs + m.sx[2] * Y), SY = fixed(m.sy[0] + m.sy[1] * Xs + m.sy[2] * Y);
        uint32_t* out = reinterpret_cast<uint32_t*>(target + std::ptrdiff_t(py) * pitch) + (x0 + first);
        written += row(k, out, end - first, SX, SY, stepSx, stepSy);
    }
    return written;
}

void boxOf(Mapping& m, const double (&xs)[4], const double (&ys)[4]) {
    const auto [xmin, xmax] = std::minmax({xs[0], xs[1], xs[2], xs[3]});
    const auto [ymin, ymax] = std::minmax({ys[0], ys[1], ys[2], ys[3]});
    // A finite box: NaN or huge corners draw nothing.
    if (!(xmin > -1e7 && ymin > -1e7 && xmax < 1e7 && ymax < 1e7)) {
        m.bx0 = m.by0 = m.bx1 = m.by1 = 0;
        return;
    }
    m.bx0 = int(std::floor(xmin)) - 1, m.by0 = int(std::floor(ymin)) - 1;
    m.bx1 = int(std::ceil(xmax)) + 1, m.by1 = int(std::ceil(ymax)) + 1;
}
}  // namespace

long drawTurned(const TurnedCopy& copy, uint8_t* target, int pitch, int targetWidth, int targetHeight, uint32_t format,
                const SDL_Rect& clip) {
    const double w = copy.dst.w, h = copy.dst.h;
    if (!(w > 0) || !(h > 0)) return 0;
    Mapping m{};
    m.pixels = copy.pixels;
    m.pitch = copy.pitch;
    m.rx0 = std::max(copy.src.x, 0), m.ry0 = std::max(copy.src.y, 0);
    m.rx1 = std::min(copy.src.x + copy.src.w, copy.width), m.ry1 = std::min(copy.src.y + copy.src.h, copy.height);
    m.linear = copy.linear;
    m.mod = copy.mod;
    m.blend = copy.blend;
    const double rad = copy.angle * (3.14159265358979323846 / 180.0);
    const double cs = std::cos(rad), sn = std::sin(rad);
    const double cx = copy.dst.x + w * 0.5, cy = copy.dst.y + h * 0.5;
    // Back into the unturned box, from its corner: u along its width, v along its height.
    m.a[0] = -cx * cs - cy * sn + w * 0.5, m.a[1] = cs, m.a[2] = sn;
    m.b[0] = cx * sn - cy * cs + h * 0.5, m.b[1] = -sn, m.b[2] = cs;
    // Linear filtering reaches half a pixel past the sampled point; the renderer leaves out the
    // outer half pixel of the scaled picture rather than reach past its edge.
    const double inset = copy.linear ? 0.5 : 0.0;
    m.aLo = inset, m.aHi = w - inset, m.bLo = inset, m.bHi = h - inset;
    // Mirrored inside the box, then into the region's pixels (linear samples between centres).
    const double kx = double(m.rx1 - m.rx0) / w, ky = double(m.ry1 - m.ry0) / h;
    const double shift = copy.linear ? 0.5 : 0.0;
    const bool fh = (copy.flip & SDL_FLIP_HORIZONTAL) != 0, fv = (copy.flip & SDL_FLIP_VERTICAL) != 0;
    for (int k = 0; k < 3; ++k) {
        m.sx[k] = (fh ? -m.a[k] : m.a[k]) * kx;
        m.sy[k] = (fv ? -m.b[k] : m.b[k]) * ky;
    }
    m.sx[0] += m.rx0 - shift + (fh ? w * kx : 0);
    m.sy[0] += m.ry0 - shift + (fv ? h * ky : 0);
    const double ex = (std::fabs(cs) * w + std::fabs(sn) * h) * 0.5, ey = (std::fabs(sn) * w + std::fabs(cs) * h) * 0.5;
    boxOf(m, {cx - ex, cx + ex, cx - ex, cx + ex}, {cy - ey, cy - ey, cy + ey, cy + ey});
    return drawMapped(m, target, pitch, targetWidth, targetHeight, format, clip);
}

bool skewedQuad(const SDL_Vertex* v, std::size_t vertexCount, const int* indices, std::size_t indexCount, int width,
                int height, SkewedCopy& out) {
    if (width <= 0 || height <= 0 || !oneColourQuad(v, vertexCount, indices, indexCount)) return false;
    const SDL_Color c = v[0].color;
    // Opposite corners meet in the middle: a parallelogram, on the screen and in the picture.
    auto near = [](float p, float q, float tolerance) { return std::fabs(p - q) <= tolerance; };
    const float pt = 1e-3f, tt = 1e-5f;
    if (!near(v[0].position.x + v[2].position.x, v[1].position.x + v[3].position.x, pt) ||
        !near(v[0].position.y + v[2].position.y, v[1].position.y + v[3].position.y, pt) ||
        !near(v[0].tex_coord.x + v[2].tex_coord.x, v[1].tex_coord.x + v[3].tex_coord.x, tt) ||
        !near(v[0].tex_coord.y + v[2].tex_coord.y, v[1].tex_coord.y + v[3].tex_coord.y, tt))
        return false;
    // The software renderer cuts corners and picture points to whole pixels (toward zero), and
    // reaches from the lowest picture point to one pixel short of the highest; so the same
    // picture pixels land on the same screen pixels here.
    for (std::size_t i = 0; i < 4; ++i)
        if (!(std::fabs(v[i].position.x) < 1e7f && std::fabs(v[i].position.y) < 1e7f &&
              std::fabs(v[i].tex_coord.x) < 1e3f && std::fabs(v[i].tex_coord.y) < 1e3f))
            return false;
    auto whole = [](float f) { return float(int(f)); };
    SDL_FPoint p[4], t[4];
    for (std::size_t i = 0; i < 4; ++i) {
        p[i] = SDL_FPoint{whole(v[i].position.x), whole(v[i].position.y)};
        t[i] = SDL_FPoint{whole(v[i].tex_coord.x * float(width)), whole(v[i].tex_coord.y * float(height))};
    }
    const auto [tx0, tx1] = std::minmax({t[0].x, t[1].x, t[2].x, t[3].x});
    const auto [ty0, ty1] = std::minmax({t[0].y, t[1].y, t[2].y, t[3].y});
    for (SDL_FPoint& q : t) {
        if (tx1 > tx0) q.x = tx0 + (q.x - tx0) * (tx1 - tx0 - 1) / (tx1 - tx0);
        if (ty1 > ty0) q.y = ty0 + (q.y - ty0) * (ty1 - ty0 - 1) / (ty1 - ty0);
    }
    out.origin = p[0];
    out.edgeA = SDL_FPoint{p[1].x - p[0].x, p[1].y - p[0].y};
    out.edgeB = SDL_FPoint{p[3].x - p[0].x, p[3].y - p[0].y};
    // An upright rectangle the renderer copies its own (scaled) way.
    if ((out.edgeA.y == 0 && out.edgeB.x == 0) || (out.edgeA.x == 0 && out.edgeB.y == 0)) return false;
    out.uv = t[0];
    out.uvA = SDL_FPoint{t[1].x - t[0].x, t[1].y - t[0].y};
    out.uvB = SDL_FPoint{t[3].x - t[0].x, t[3].y - t[0].y};
    out.mod = c;
    return std::fabs(double(out.edgeA.x) * out.edgeB.y - double(out.edgeA.y) * out.edgeB.x) > 1e-6;
}

long drawSkewed(const SkewedCopy& copy, uint8_t* target, int pitch, int targetWidth, int targetHeight, uint32_t format,
                const SDL_Rect& clip) {
    const double ax = copy.edgeA.x, ay = copy.edgeA.y, bx = copy.edgeB.x, by = copy.edgeB.y;
    const double det = ax * by - ay * bx;
    if (!(std::fabs(det) > 1e-9)) return 0;
    const double ox = copy.origin.x, oy = copy.origin.y;
    Mapping m{};
    m.pixels = copy.pixels;
    m.pitch = copy.pitch;
    m.linear = false;
    m.mod = copy.mod;
    m.blend = copy.blend;
    // The point's share of each edge: P = origin + a * edgeA + b * edgeB.
    m.a[0] = (-ox * by + oy * bx) / det, m.a[1] = by / det, m.a[2] = -bx / det;
    m.b[0] = (-oy * ax + ox * ay) / det, m.b[1] = -ay / det, m.b[2] = ax / det;
    m.aLo = 0, m.aHi = 1, m.bLo = 0, m.bHi = 1;
    for (int k = 0; k < 3; ++k) {
        m.sx[k] = m.a[k] * copy.uvA.x + m.b[k] * copy.uvB.x;
        m.sy[k] = m.a[k] * copy.uvA.y + m.b[k] * copy.uvB.y;
    }
    m.sx[0] += copy.uv.x, m.sy[0] += copy.uv.y;
    // Only the picture's part the quad shows is read.
    const double us[4] = {copy.uv.x, copy.uv.x + copy.uvA.x, copy.uv.x + copy.uvB.x, copy.uv.x + copy.uvA.x + copy.uvB.x};
    const double vs[4] = {copy.uv.y, copy.uv.y + copy.uvA.y, copy.uv.y + copy.uvB.y, copy.uv.y + copy.uvA.y + copy.uvB.y};
    const auto [u0, u1] = std::minmax({us[0], us[1], us[2], us[3]});
    const auto [v0, v1] = std::minmax({vs[0], vs[1], vs[2], vs[3]});
    if (!(u0 > -1e7 && v0 > -1e7 && u1 < 1e7 && v1 < 1e7)) return 0;
    m.rx0 = std::max(int(std::floor(u0)), 0), m.ry0 = std::max(int(std::floor(v0)), 0);
    m.rx1 = std::min(int(std::floor(u1)) + 1, copy.width), m.ry1 = std::min(int(std::floor(v1)) + 1, copy.height);
    boxOf(m, {ox, ox + ax, ox + bx, ox + ax + bx}, {oy, oy + ay, oy + by, oy + ay + by});
    return drawMapped(m, target, pitch, targetWidth, targetHeight, format, clip);
}

}  // namespace engine
