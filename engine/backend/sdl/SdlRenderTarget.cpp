#include "engine/backend/sdl/SdlRenderTarget.h"

#include <SDL2/SDL.h>

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cmath>
#include <cstring>
#include <string>

#include "engine/backend/sdl/SdlTexture.h"
#include "engine/backend/sdl/SolidFill.h"
#include "engine/backend/sdl/TurnedCopy.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
uint8_t to8(float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

SDL_Color toSdl(Color c) { return SDL_Color{to8(c.r), to8(c.g), to8(c.b), to8(c.a)}; }

// Asked once per renderer (the answer of the last one asked is kept).
bool isSoftwareRenderer(SDL_Renderer* r) {
    static thread_local SDL_Renderer* last = nullptr;
    static thread_local bool software = false;
    if (r != last) {
        SDL_RendererInfo info{};
        software = r && SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        last = r;
    }
    return software;
}
}  // namespace

SdlRenderTarget::SdlRenderTarget(std::shared_ptr<SdlRenderDevice> device, Mode mode)
    : device_(std::move(device)), mode_(mode) {
#if defined(__GLIBC__)
    // Turned and flipped copies make large surfaces for a moment, every frame. Left to itself,
    // the C library raises its threshold for mapping big blocks after the first such free and
    // then keeps every later one in the heap, where the process never gives it back.
    static const bool fixed = mallopt(M_MMAP_THRESHOLD, 256 * 1024) == 1;
    (void)fixed;
#endif
}

SdlRenderTarget::~SdlRenderTarget() {
    if (snapshotTexture_) SDL_DestroyTexture(snapshotTexture_);
    for (auto& [key, copy] : scaled_)
        if (copy.texture) SDL_DestroyTexture(copy.texture);
    if (frame_) SDL_DestroyTexture(frame_);
}

bool SdlRenderTarget::resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width != width_ || height != height_) {
        kept_ = false;
        lastItems_.clear();
        snapshotLength_ = 0;
        if (snapshotTexture_) SDL_DestroyTexture(snapshotTexture_);
        snapshotTexture_ = nullptr;
    }
    if (mode_ == Mode::Surface) {
        width_ = width;
        height_ = height;
        return true;
    }
    if (frame_ && width == width_ && height == height_) return true;
    if (frame_) SDL_DestroyTexture(frame_);
    hasFrame_ = false;
    kept_ = false;
    frame_ = SDL_CreateTexture(device_->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!frame_) {
        Log::warn("Render", "cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                                " frame texture: " + SDL_GetError());
        width_ = height_ = 0;
        return false;
    }
    // The frame is copied 1:1 and opaque onto the window.
    SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
    width_ = width;
    height_ = height;
    return true;
}

std::shared_ptr<Texture> SdlRenderTarget::createTexture(const Image& image) {
    bool consistent = image.rgba.size() == std::size_t(std::max(image.width, 0)) * std::max(image.height, 0) * 4;
    if (image.empty() || !consistent) {
        if (!consistent) Log::warn("Render", "createTexture: pixel data does not match the picture size");
        return std::make_shared<SdlTexture>(device_, nullptr, std::max(image.width, 0), std::max(image.height, 0));
    }
    SdlTexture::Coverage coverage = SdlTexture::Coverage::Mixed;
    SDL_Texture* t = SdlTexture::upload(device_->renderer, image, coverage);
    if (!t) return std::make_shared<SdlTexture>(device_, nullptr, image.width, image.height);
    return std::make_shared<SdlTexture>(device_, t, image.width, image.height, coverage);
}

bool SdlRenderTarget::software() const { return isSoftwareRenderer(device_->renderer); }

void SdlRenderTarget::begin(Color clear) {
    if (mode_ == Mode::FrameTexture && !frame_) return;
    inFrame_ = true;
    clipEmpty_ = false;
    clear_ = clear;
    items_.clear();
    clips_.clear();
    currentClip_ = -1;
    vertexPool_.clear();
    indexPool_.clear();
}

const SdlTexture* SdlRenderTarget::textureOf(const Texture* texture) const {
    // A texture of another renderer (another engine) would be refused by SDL; skip it quietly.
    auto* t = dynamic_cast<const SdlTexture*>(texture);
    return t && t->device() == device_.get() && t->drawable() ? t : nullptr;
}

namespace {
SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect r;
    if (!SDL_IntersectRect(&a, &b, &r)) return SDL_Rect{0, 0, 0, 0};
    return r;
}
bool inside(const SDL_Rect& inner, const SDL_Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}
// Whole pixels a float box may touch, with a pixel of slack for filtering.
SDL_Rect touched(float x0, float y0, float x1, float y1) {
    int a = int(std::floor(x0)) - 1, b = int(std::floor(y0)) - 1;
    int c = int(std::ceil(x1)) + 1, d = int(std::ceil(y1)) + 1;
    return SDL_Rect{a, b, std::max(0, c - a), std::max(0, d - b)};
}
// Whole pixels a float box surely fills, a pixel in from each edge.
SDL_Rect filled(float x0, float y0, float x1, float y1) {
    int a = int(std::ceil(x0)) + 1, b = int(std::ceil(y0)) + 1;
    int c = int(std::floor(x1)) - 1, d = int(std::floor(y1)) - 1;
    return SDL_Rect{a, b, std::max(0, c - a), std::max(0, d - b)};
}
// A turn of 180 degrees is both flips; near 0 or 180 counts as exact.
void foldTurn(double& angle, int& flip) {
    double a = std::fmod(angle, 360.0);
    if (a < 0) a += 360.0;
    if (std::fabs(a) < 1e-3 || std::fabs(a - 360.0) < 1e-3) {
        angle = 0;
    } else if (std::fabs(a - 180.0) < 1e-3) {
        angle = 0;
        flip ^= SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL;
    }
}
}  // namespace

void SdlRenderTarget::queue(Item& item, const SDL_Rect& bounds) {
    SDL_Rect screen{0, 0, width_, height_};
    item.clip = currentClip_;
    item.bounds = intersect(bounds, currentClip_ >= 0 ? clips_[std::size_t(currentClip_)] : screen);
    if (shortcuts_ && (item.bounds.w <= 0 || item.bounds.h <= 0)) {
        ++skipped_;
        return;
    }
    if (item.opaque) {
        item.covers = intersect(item.covers, currentClip_ >= 0 ? clips_[std::size_t(currentClip_)] : screen);
        item.opaque = item.covers.w > 0 && item.covers.h > 0;
    }
    items_.push_back(item);
}

void SdlRenderTarget::drawQuad(const QuadCmd& cmd) {
    if (!inFrame_ || clipEmpty_) return;
    float w = std::fabs(cmd.size.x), h = std::fabs(cmd.size.y);
    if (!(w > 0) || !(h > 0) || !(cmd.color.a > 0)) return;
    if (!cmd.texture) {
        solidQuad(cmd);
        return;
    }
    const SdlTexture* t = textureOf(cmd.texture);
    if (!t) return;
    SDL_Color c = toSdl(cmd.color);
    if (shortcuts_ && (c.a == 0 || t->coverage() == SdlTexture::Coverage::Invisible)) {
        ++skipped_;
        return;
    }
    Item item;
    item.texture = t;
    item.serial = t->serial();
    item.color = c;
    if (cmd.src.w > 0 && cmd.src.h > 0) {
        item.src = SDL_Rect{int(std::lround(cmd.src.x)), int(std::lround(cmd.src.y)), int(std::lround(cmd.src.w)),
                            int(std::lround(cmd.src.h))};
        item.hasSrc = true;
    }
    SDL_FRect dst{cmd.center.x - w * 0.5f, cmd.center.y - h * 0.5f, w, h};
    // The software renderer cuts position and size to whole pixels apart, so pieces meeting
    // between pixels (nine-sliced pictures) left a one-pixel gap; rounding each edge closes it.
    if (software()) {
        const float x0 = std::round(dst.x), y0 = std::round(dst.y);
        dst = SDL_FRect{x0, y0, std::round(dst.x + dst.w) - x0, std::round(dst.y + dst.h) - y0};
        if (!(dst.w > 0) || !(dst.h > 0)) return;
    }
    item.dst = dst;
    item.angle = cmd.angle;
    item.flip = (cmd.size.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (cmd.size.y < 0 ? SDL_FLIP_VERTICAL : 0);
    if (shortcuts_) foldTurn(item.angle, item.flip);
    SDL_Rect bounds;
    if (item.angle == 0) {
        item.kind = item.flip == 0 ? SdlDrawCall::Kind::Copy : SdlDrawCall::Kind::CopyEx;
        bounds = touched(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h);
        item.opaque = c.a == 255 && t->coverage() == SdlTexture::Coverage::Opaque;
        if (item.opaque) item.covers = filled(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h);
    } else {
        item.kind = SdlDrawCall::Kind::CopyEx;
        // Turned about its centre: the box of the turned corners.
        const float rad = float(item.angle) * 3.14159265358979f / 180.f;
        const float ex = (std::fabs(std::cos(rad)) * dst.w + std::fabs(std::sin(rad)) * dst.h) * 0.5f;
        const float ey = (std::fabs(std::sin(rad)) * dst.w + std::fabs(std::cos(rad)) * dst.h) * 0.5f;
        const float cx = dst.x + dst.w * 0.5f, cy = dst.y + dst.h * 0.5f;
        bounds = touched(cx - ex - 1, cy - ey - 1, cx + ex + 1, cy + ey + 1);
    }
    queue(item, bounds);
}

void SdlRenderTarget::solidQuad(const QuadCmd& cmd) {
    // Two triangles, so a rotated solid quad is exact (no texture to rotate).
    float hw = std::fabs(cmd.size.x) * 0.5f, hh = std::fabs(cmd.size.y) * 0.5f;
    float rad = cmd.angle * 3.14159265358979f / 180.f;
    float cs = std::cos(rad), sn = std::sin(rad);
    SDL_Color c = toSdl(cmd.color);
    if (shortcuts_ && c.a == 0) {
        ++skipped_;
        return;
    }
    const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    Item item;
    item.kind = SdlDrawCall::Kind::Geometry;
    item.firstVertex = vertexPool_.size();
    item.vertexCount = 4;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = 0; i < 4; ++i) {
        float x = corners[i][0], y = corners[i][1];
        // Clockwise on screen with y down.
        SDL_FPoint p{cmd.center.x + x * cs - y * sn, cmd.center.y + x * sn + y * cs};
        vertexPool_.push_back(SDL_Vertex{p, c, SDL_FPoint{0, 0}});
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    item.firstIndex = indexPool_.size();
    item.indexCount = 6;
    for (int i : {0, 1, 2, 0, 2, 3}) indexPool_.push_back(i);
    item.opaque = c.a == 255 && std::fabs(sn) < 1e-6f;
    if (item.opaque) item.covers = filled(x0, y0, x1, y1);
    queue(item, touched(x0, y0, x1, y1));
}

void SdlRenderTarget::drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount,
                                    const int* indices, int indexCount) {
    if (!inFrame_ || clipEmpty_ || !vertices || vertexCount < 3) return;
    const SdlTexture* t = nullptr;
    if (texture) {
        t = textureOf(texture);
        // Geometry is tinted by vertex colours only; SDL ignores the texture's modulation here.
        if (!t) return;
        if (shortcuts_ && t->coverage() == SdlTexture::Coverage::Invisible) {
            ++skipped_;
            return;
        }
    }
    Item item;
    item.kind = SdlDrawCall::Kind::Geometry;
    item.texture = t;
    item.serial = t ? t->serial() : 0;
    item.firstVertex = vertexPool_.size();
    item.vertexCount = std::size_t(vertexCount);
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    bool visible = false;
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex& src = vertices[i];
        SDL_Vertex v{SDL_FPoint{src.position.x, src.position.y}, toSdl(src.color), SDL_FPoint{src.uv.x, src.uv.y}};
        visible = visible || v.color.a > 0;
        x0 = std::min(x0, v.position.x), y0 = std::min(y0, v.position.y);
        x1 = std::max(x1, v.position.x), y1 = std::max(y1, v.position.y);
        vertexPool_.push_back(v);
    }
    if (!visible && shortcuts_) {
        vertexPool_.resize(item.firstVertex);
        ++skipped_;
        return;
    }
    item.firstIndex = indexPool_.size();
    item.indexCount = indices ? std::size_t(indexCount) : 0;
    if (indices) indexPool_.insert(indexPool_.end(), indices, indices + indexCount);
    // A finite box: a NaN or huge vertex would otherwise make it empty or overflow.
    if (!(x0 > -1e7f && y0 > -1e7f && x1 < 1e7f && y1 < 1e7f)) x0 = y0 = 0, x1 = float(width_), y1 = float(height_);
    queue(item, touched(x0, y0, x1, y1));
}

void SdlRenderTarget::setClip(const Rect* screenRect) {
    if (!inFrame_) return;
    if (!screenRect) {
        clipEmpty_ = false;
        currentClip_ = -1;
        return;
    }
    // Whole pixels that the rectangle touches.
    int x0 = int(std::floor(screenRect->x)), y0 = int(std::floor(screenRect->y));
    int x1 = int(std::ceil(screenRect->x + screenRect->w)), y1 = int(std::ceil(screenRect->y + screenRect->h));
    x0 = std::clamp(x0, 0, width_);
    y0 = std::clamp(y0, 0, height_);
    x1 = std::clamp(x1, 0, width_);
    y1 = std::clamp(y1, 0, height_);
    clipEmpty_ = x1 <= x0 || y1 <= y0;
    if (clipEmpty_) return;
    clips_.push_back(SDL_Rect{x0, y0, x1 - x0, y1 - y0});
    currentClip_ = int(clips_.size()) - 1;
}

void SdlRenderTarget::cullHidden() {
    // From the top down: a draw whose every pixel a later opaque one replaces cannot show. A few
    // of the largest opaque boxes are enough for backgrounds, panels and full-screen covers.
    constexpr std::size_t kOccluders = 6;
    SDL_Rect occluders[kOccluders];
    std::size_t count = 0;
    keep_.assign(items_.size(), 1);
    if (!shortcuts_) return;
    for (std::size_t i = items_.size(); i-- > 0;) {
        const Item& it = items_[i];
        bool hidden = false;
        for (std::size_t k = 0; k < count && !hidden; ++k) hidden = inside(it.bounds, occluders[k]);
        if (hidden) {
            keep_[i] = 0;
            ++skipped_;
            continue;
        }
        if (!it.opaque) continue;
        const long area = long(it.covers.w) * it.covers.h;
        if (count < kOccluders) {
            occluders[count++] = it.covers;
            continue;
        }
        std::size_t smallest = 0;
        for (std::size_t k = 1; k < count; ++k)
            if (long(occluders[k].w) * occluders[k].h < long(occluders[smallest].w) * occluders[smallest].h) smallest = k;
        if (area > long(occluders[smallest].w) * occluders[smallest].h) occluders[smallest] = it.covers;
    }
}

bool SdlRenderTarget::sameDraw(const Item& a, const Item& b) const {
    auto sameRect = [](const SDL_Rect& x, const SDL_Rect& y) { return x.x == y.x && x.y == y.y && x.w == y.w && x.h == y.h; };
    if (a.kind != b.kind || a.serial != b.serial || a.hasSrc != b.hasSrc || a.angle != b.angle || a.flip != b.flip)
        return false;
    if (a.hasSrc && !sameRect(a.src, b.src)) return false;
    if (a.dst.x != b.dst.x || a.dst.y != b.dst.y || a.dst.w != b.dst.w || a.dst.h != b.dst.h) return false;
    if (a.color.r != b.color.r || a.color.g != b.color.g || a.color.b != b.color.b || a.color.a != b.color.a) return false;
    if ((a.clip >= 0) != (b.clip >= 0)) return false;
    if (a.clip >= 0 && !sameRect(clips_[std::size_t(a.clip)], lastClips_[std::size_t(b.clip)])) return false;
    if (a.vertexCount != b.vertexCount || a.indexCount != b.indexCount) return false;
    for (std::size_t i = 0; i < a.vertexCount; ++i) {
        const SDL_Vertex& u = vertexPool_[a.firstVertex + i];
        const SDL_Vertex& v = lastVertices_[b.firstVertex + i];
        if (u.position.x != v.position.x || u.position.y != v.position.y || u.tex_coord.x != v.tex_coord.x ||
            u.tex_coord.y != v.tex_coord.y || u.color.r != v.color.r || u.color.g != v.color.g ||
            u.color.b != v.color.b || u.color.a != v.color.a)
            return false;
    }
    for (std::size_t i = 0; i < a.indexCount; ++i)
        if (indexPool_[a.firstIndex + i] != lastIndices_[b.firstIndex + i]) return false;
    return true;
}

namespace {
uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}
template <class T>
uint64_t bitsOf(T v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, std::min(sizeof v, sizeof b));
    return b;
}
long areaOf(const SDL_Rect& r) { return long(r.w) * long(r.h); }
SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}
}  // namespace

std::size_t SdlRenderTarget::ScaledHash::operator()(const ScaledKey& k) const {
    uint64_t h = k.serial;
    for (int v : {k.flip, k.x, k.y, k.w, k.h, k.dw, k.dh}) h = mix(h, uint64_t(uint32_t(v)));
    return std::size_t(h);
}

uint64_t SdlRenderTarget::hashOf(const Item& it) const {
    // Over what sameDraw compares, from this frame's pools (the last frame's hashes are kept).
    uint64_t h = mix(uint64_t(it.kind), it.serial);
    h = mix(h, uint64_t(it.flip) | (uint64_t(it.hasSrc) << 8));
    if (it.hasSrc) h = mix(mix(h, bitsOf(it.src.x) | bitsOf(it.src.y) << 32), bitsOf(it.src.w) | bitsOf(it.src.h) << 32);
    h = mix(mix(h, bitsOf(it.dst.x) | bitsOf(it.dst.y) << 32), bitsOf(it.dst.w) | bitsOf(it.dst.h) << 32);
    h = mix(mix(h, bitsOf(it.angle)), bitsOf(it.color));
    if (it.clip >= 0) {
        const SDL_Rect& c = clips_[std::size_t(it.clip)];
        h = mix(mix(h, bitsOf(c.x) | bitsOf(c.y) << 32), bitsOf(c.w) | bitsOf(c.h) << 32);
    }
    for (std::size_t i = 0; i < it.vertexCount; ++i) {
        const SDL_Vertex& v = vertexPool_[it.firstVertex + i];
        h = mix(mix(h, bitsOf(v.position)), mix(bitsOf(v.tex_coord), bitsOf(v.color)));
    }
    for (std::size_t i = 0; i < it.indexCount; ++i) h = mix(h, uint64_t(uint32_t(indexPool_[it.firstIndex + i])));
    return h;
}

void SdlRenderTarget::addDirty(const SDL_Rect& r) {
    SDL_Rect c = intersect(r, SDL_Rect{0, 0, width_, height_});
    if (c.w > 0 && c.h > 0) dirty_.push_back(c);
}

bool SdlRenderTarget::findChanges() {
    // A pixel none of whose draws came, went or changed is what the last frame left: the draws
    // kept in both frames keep their order (a common subsequence), so they stack up alike there.
    dirty_.clear();
    const std::size_t n = order_.size(), m = lastItems_.size();
    auto same = [&](std::size_t i, std::size_t j) {
        return hashes_[i] == lastHashes_[j] && sameDraw(items_[order_[i]], lastItems_[j]);
    };
    std::size_t head = 0;
    while (head < n && head < m && same(head, head)) ++head;
    head_ = head;
    std::size_t tail = 0;
    while (tail < n - head && tail < m - head && same(n - 1 - tail, m - 1 - tail)) ++tail;
    const std::size_t rows = n - head - tail, cols = m - head - tail;
    // Beyond this the table costs more than redrawing; a few hundred draws is the usual case.
    if (rows * cols > (std::size_t(1) << 20)) return false;
    const std::size_t stride = cols + 1;
    common_.assign((rows + 1) * stride, 0);
    for (std::size_t i = rows; i-- > 0;)
        for (std::size_t j = cols; j-- > 0;)
            common_[i * stride + j] = same(head + i, head + j)
                                          ? uint16_t(common_[(i + 1) * stride + j + 1] + 1)
                                          : std::max(common_[(i + 1) * stride + j], common_[i * stride + j + 1]);
    std::size_t i = 0, j = 0;
    while (i < rows || j < cols) {
        if (i < rows && j < cols && same(head + i, head + j) &&
            common_[i * stride + j] == common_[(i + 1) * stride + j + 1] + 1) {
            ++i, ++j;
        } else if (j == cols || (i < rows && common_[(i + 1) * stride + j] >= common_[i * stride + j + 1])) {
            addDirty(items_[order_[head + i]].bounds);
            ++i;
        } else {
            addDirty(lastItems_[head + j].bounds);
            ++j;
        }
    }
    return true;
}

void SdlRenderTarget::mergeDirty() {
    // Overlapping rectangles become their union until none overlap: a draw inside one then
    // touches no other, so a changed draw is never cut by a rectangle's edge.
    constexpr std::size_t kMaxRects = 8;
    for (;;) {
        bool merged = false;
        for (std::size_t a = 0; a < dirty_.size(); ++a)
            for (std::size_t b = a + 1; b < dirty_.size();) {
                if (SDL_HasIntersection(&dirty_[a], &dirty_[b])) {
                    dirty_[a] = unite(dirty_[a], dirty_[b]);
                    dirty_.erase(dirty_.begin() + long(b));
                    merged = true;
                } else {
                    ++b;
                }
            }
        if (merged) continue;
        if (dirty_.size() <= kMaxRects) return;
        // Too many: join the pair whose union adds the fewest pixels.
        std::size_t ba = 0, bb = 1;
        long best = -1;
        for (std::size_t a = 0; a < dirty_.size(); ++a)
            for (std::size_t b = a + 1; b < dirty_.size(); ++b) {
                const long extra = areaOf(unite(dirty_[a], dirty_[b])) - areaOf(dirty_[a]) - areaOf(dirty_[b]);
                if (best < 0 || extra < best) best = extra, ba = a, bb = b;
            }
        dirty_[ba] = unite(dirty_[ba], dirty_[bb]);
        dirty_.erase(dirty_.begin() + long(bb));
    }
}

bool SdlRenderTarget::scalesClipped(const Item& it) const {
    // The software renderer scales a picture that reaches off the target whole into a scratch
    // picture and copies that one to one; one inside the target it scales clipped, rounding the
    // cut source region, so a cut changes its pixels.
    if (it.kind != SdlDrawCall::Kind::Copy || !it.texture) return false;
    const int sw = it.hasSrc ? it.src.w : it.texture->width(), sh = it.hasSrc ? it.src.h : it.texture->height();
    const int x = int(it.dst.x), y = int(it.dst.y), w = int(it.dst.w), h = int(it.dst.h);
    return (w != sw || h != sh) && x >= 0 && y >= 0 && x + w <= width_ && y + h <= height_;
}

bool SdlRenderTarget::clipExact(const Item& it) const {
    // Does a draw cut by a rectangle give the same pixels inside it as the whole draw?
    return !software() || it.scaled || !scalesClipped(it);
}

void SdlRenderTarget::growForInexact(std::size_t from) {
    for (bool grown = true; grown;) {
        grown = false;
        for (std::size_t n = from; n < order_.size(); ++n) {
            const Item& it = items_[order_[n]];
            if (clipExact(it)) continue;
            for (SDL_Rect& d : dirty_)
                if (SDL_HasIntersection(&it.bounds, &d) && !inside(it.bounds, d)) {
                    d = unite(d, it.bounds);
                    grown = true;
                }
        }
        if (grown) mergeDirty();
    }
}

SDL_Texture* SdlRenderTarget::makeScaled(SDL_Texture* base, const Item& it, int w, int h, uint32_t format) {
    SDL_Renderer* r = device_->renderer;
    SDL_Texture* copy = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!copy) return nullptr;
    // Scaled with nothing blended or tinted, as SDL scales into its scratch picture; the tint
    // and blending come with the one-to-one draw.
    if (!SdlTexture::copyInto(r, base, it.hasSrc ? &it.src : nullptr, copy, SDL_FLIP_NONE)) {
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    return copy;
}

void SdlRenderTarget::useScaledCopies(std::size_t from, bool make) {
    // A copy is made for a redrawn rectangle, the second frame in a row a picture is drawn at
    // one size: what pulses or zooms keeps SDL's own scaling, and a whole redraw needs none.
    // Held beside the frame and the kept opening, the copies set the peak of memory; a picture
    // past the bound is scaled by SDL on each draw, as without copies.
    constexpr std::size_t kBudget = 4u << 20;
    constexpr int kTurnedCopy = 4;  // beside the flips 0..3
    for (std::size_t n = 0; n < order_.size(); ++n) {
        Item& it = items_[order_[n]];
        it.scaled = nullptr;
        if (n < from) continue;  // comes from the kept picture
        // A turned picture is scaled whole before SDL turns it, into the format it turns in;
        // TurnedCopy scales as it turns.
        const bool turned = it.kind == SdlDrawCall::Kind::CopyEx && it.angle != 0;
        if (turned && ownTurns_) continue;
        if ((it.kind != SdlDrawCall::Kind::Copy && !turned) || !it.texture) continue;
        const int dw = int(it.dst.w), dh = int(it.dst.h);
        const SDL_Rect src = it.hasSrc ? it.src : SDL_Rect{0, 0, it.texture->width(), it.texture->height()};
        if ((dw == src.w && dh == src.h) || dw <= 0 || dh <= 0 || src.w <= 0 || src.h <= 0) continue;
        // Cut by its own clip, SDL's clipped scaling is what every frame has shown: kept as is.
        if (it.clip >= 0 && scalesClipped(it)) {
            const SDL_Rect whole{int(it.dst.x), int(it.dst.y), dw, dh};
            if (!inside(whole, clips_[std::size_t(it.clip)])) continue;
        }
        const int variant = turned ? kTurnedCopy : it.flip;
        Scaled& copy = scaled_[ScaledKey{it.serial, variant, src.x, src.y, src.w, src.h, dw, dh}];
        const bool again = copy.seen != ~uint64_t(0) && copy.seen + 1 >= frames_;
        copy.seen = frames_;
        bool wanted = make && !copy.texture && again;
        if (wanted) {
            wanted = false;
            for (const SDL_Rect& d : dirty_) wanted = wanted || SDL_HasIntersection(&it.bounds, &d);
        }
        if (wanted) {
            const std::size_t bytes = std::size_t(dw) * std::size_t(dh) * 4;
            if (scaledBytes_ + bytes > kBudget) continue;
            SDL_Texture* base = !turned && it.flip ? it.texture->mirrored(it.flip) : it.texture->handle();
            if (base)
                copy.texture = makeScaled(base, it, dw, dh, turned ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGBA32);
            if (copy.texture) scaledBytes_ += bytes;
        }
        it.scaled = copy.texture;
    }
}

void SdlRenderTarget::dropUnusedScaled() {
    // Copies not drawn for a second or two go (a scene's pictures leave with it).
    constexpr uint64_t kIdleFrames = 60;
    for (auto e = scaled_.begin(); e != scaled_.end();) {
        if (e->second.seen + kIdleFrames < frames_) {
            if (e->second.texture) {
                int w = 0, h = 0;
                SDL_QueryTexture(e->second.texture, nullptr, nullptr, &w, &h);
                scaledBytes_ -= std::min(scaledBytes_, std::size_t(w) * std::size_t(h) * 4);
                SDL_DestroyTexture(e->second.texture);
            }
            e = scaled_.erase(e);
        } else {
            ++e;
        }
    }
}

void SdlRenderTarget::drawItem(const Item& it) {
    SDL_Renderer* r = device_->renderer;
    // Drawn from its scaled copy, the picture's own pixels are not used (they may be released).
    SDL_Texture* t = it.texture && !it.scaled ? it.texture->handle() : nullptr;
    switch (it.kind) {
    case SdlDrawCall::Kind::Copy:
    case SdlDrawCall::Kind::CopyEx: {
        const SDL_Rect* src = it.hasSrc ? &it.src : nullptr;
        if (it.scaled) {
            t = it.scaled;
            src = nullptr;
        } else if (it.kind == SdlDrawCall::Kind::Copy && it.flip) {
            t = it.texture->mirrored(it.flip);
        } else if (ownTurns_ && it.kind == SdlDrawCall::Kind::CopyEx && it.angle != 0 && drawTurnedItem(it)) {
            break;
        }
        SDL_SetTextureColorMod(t, it.color.r, it.color.g, it.color.b);
        SDL_SetTextureAlphaMod(t, it.color.a);
        if (it.kind == SdlDrawCall::Kind::Copy)
            SDL_RenderCopyF(r, t, src, &it.dst);
        else
            SDL_RenderCopyExF(r, t, src, &it.dst, it.angle, nullptr, SDL_RendererFlip(it.flip));
        break;
    }
    case SdlDrawCall::Kind::Geometry:
        if (ownTurns_ && drawSkewedItem(it, t)) break;
        if (drawGeometry(r, t, vertexPool_.data() + it.firstVertex, int(it.vertexCount),
                         it.indexCount ? indexPool_.data() + it.firstIndex : nullptr, int(it.indexCount)) != 0)
            Log::warn("Render", std::string("drawTriangles refused: ") + SDL_GetError());
        break;
    default: break;
    }
}

bool SdlRenderTarget::turnsOwn() const {
    if (!shortcuts_ || mode_ != Mode::Surface || !software()) return false;
    const SDL_Surface* sf = device_->surface;
    if (!sf || !sf->pixels || sf->w != width_ || sf->h != height_ || sf->format->BytesPerPixel != 4 || SDL_MUSTLOCK(sf))
        return false;
    // Our pixels are the renderer's only without a scale or a smaller viewport.
    float sx = 1, sy = 1;
    SDL_Rect view{};
    SDL_RenderGetScale(device_->renderer, &sx, &sy);
    SDL_RenderGetViewport(device_->renderer, &view);
    return sx == 1 && sy == 1 && view.x == 0 && view.y == 0 && view.w == width_ && view.h == height_;
}

bool SdlRenderTarget::drawTurnedItem(const Item& it) {
    // False leaves the draw to SDL: a picture whose pixels cannot be read, or a format or blend
    // mode TurnedCopy does not draw.
    SDL_Texture* t = it.texture->handle();
    if (!t) return false;
    uint32_t format = 0;
    int access = 0, w = 0, h = 0;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_ScaleMode scale = SDL_ScaleModeLinear;
    SDL_Surface* sf = device_->surface;
    if (SDL_QueryTexture(t, &format, &access, &w, &h) != 0 || access != SDL_TEXTUREACCESS_STREAMING ||
        SDL_GetTextureBlendMode(t, &blend) != 0 || SDL_GetTextureScaleMode(t, &scale) != 0 ||
        !turnedCopySupported(format, sf->format->format, blend))
        return false;
    SDL_Renderer* r = device_->renderer;
    // The draws queued before this one land first.
    SDL_RenderFlush(r);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) return false;
    TurnedCopy copy;
    copy.pixels = static_cast<const uint8_t*>(pixels);
    copy.pitch = pitch;
    copy.width = w;
    copy.height = h;
    copy.src = it.hasSrc ? it.src : SDL_Rect{0, 0, w, h};
    copy.dst = it.dst;
    copy.angle = it.angle;
    copy.flip = it.flip;
    copy.mod = it.color;
    copy.blend = blend;
    copy.linear = scale != SDL_ScaleModeNearest;
    drawTurned(copy, static_cast<uint8_t*>(sf->pixels), sf->pitch, sf->w, sf->h, sf->format->format, drawClip_);
    SDL_UnlockTexture(t);
    return true;
}

bool SdlRenderTarget::drawSkewedItem(const Item& it, SDL_Texture* t) {
    // Quads of their own colour, each a parallelogram (a skewed picture, a particle, a turned
    // solid quad); anything else is left to SDL. Solid ones are a white pixel tinted.
    static const uint32_t kWhitePixel = 0xFFFFFFFFu;
    SDL_Surface* sf = device_->surface;
    const std::size_t quads = it.vertexCount / 4;
    if (quads == 0 || it.vertexCount != quads * 4 || it.indexCount != quads * 6) return false;
    const SDL_Vertex* v = vertexPool_.data() + it.firstVertex;
    const int* idx = indexPool_.data() + it.firstIndex;
    static constexpr int kHalves[6] = {0, 1, 2, 0, 2, 3};
    uint32_t format = sf->format->format;
    int access = SDL_TEXTUREACCESS_STREAMING, w = 1, h = 1;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    if (t && (SDL_QueryTexture(t, &format, &access, &w, &h) != 0 || SDL_GetTextureBlendMode(t, &blend) != 0)) return false;
    if (!t) SDL_GetRenderDrawBlendMode(device_->renderer, &blend);
    if (access != SDL_TEXTUREACCESS_STREAMING || !turnedCopySupported(format, sf->format->format, blend)) return false;
    copies_.resize(quads);
    for (std::size_t q = 0; q < quads; ++q) {
        for (int k = 0; k < 6; ++k)
            if (idx[q * 6 + std::size_t(k)] != int(q * 4) + kHalves[k]) return false;
        if (!skewedQuad(v + q * 4, 4, kHalves, 6, w, h, copies_[q])) return false;
    }
    SDL_RenderFlush(device_->renderer);
    void* pixels = const_cast<uint32_t*>(&kWhitePixel);
    int pitch = 4;
    if (t && SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) return false;
    for (SkewedCopy& copy : copies_) {
        copy.pixels = static_cast<const uint8_t*>(pixels);
        copy.pitch = pitch;
        copy.width = w;
        copy.height = h;
        copy.blend = blend;
        drawSkewed(copy, static_cast<uint8_t*>(sf->pixels), sf->pitch, sf->w, sf->h, sf->format->format, drawClip_);
    }
    if (t) SDL_UnlockTexture(t);
    return true;
}

bool SdlRenderTarget::saveSnapshot() {
    SDL_Renderer* r = device_->renderer;
    SDL_RenderFlush(r);
    if (mode_ == Mode::Surface) {
        SDL_Surface* sf = device_->surface;
        if (!sf || !sf->pixels || sf->w != width_ || sf->h != height_) return false;
        const std::size_t bytes = std::size_t(sf->pitch) * std::size_t(sf->h);
        snapshotPixels_.resize(bytes);
        std::memcpy(snapshotPixels_.data(), sf->pixels, bytes);
        return true;
    }
    if (!snapshotTexture_) {
        snapshotTexture_ = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width_, height_);
        if (!snapshotTexture_) return false;
        SDL_SetTextureBlendMode(snapshotTexture_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(snapshotTexture_, SDL_ScaleModeNearest);
    }
    bool ok = SDL_SetRenderTarget(r, snapshotTexture_) == 0;
    if (ok) {
        SDL_RenderSetClipRect(r, nullptr);
        ok = SDL_RenderCopy(r, frame_, nullptr, nullptr) == 0;
    }
    SDL_SetRenderTarget(r, frame_);
    return ok;
}

bool SdlRenderTarget::restoreSnapshot(const SDL_Rect* area) {
    SDL_Renderer* r = device_->renderer;
    const SDL_Rect all{0, 0, width_, height_};
    const SDL_Rect a = area ? intersect(*area, all) : all;
    if (a.w <= 0 || a.h <= 0) return true;
    if (mode_ == Mode::Surface) {
        SDL_Surface* sf = device_->surface;
        const std::size_t bytes = sf ? std::size_t(sf->pitch) * std::size_t(sf->h) : 0;
        if (!sf || !sf->pixels || bytes != snapshotPixels_.size()) return false;
        SDL_RenderFlush(r);
        const std::size_t pitch = std::size_t(sf->pitch), row = std::size_t(a.w) * 4;
        auto* to = static_cast<unsigned char*>(sf->pixels);
        for (int y = a.y; y < a.y + a.h; ++y) {
            const std::size_t at = std::size_t(y) * pitch + std::size_t(a.x) * 4;
            std::memcpy(to + at, snapshotPixels_.data() + at, row);
        }
        return true;
    }
    if (!snapshotTexture_) return false;
    SDL_RenderSetClipRect(r, &a);
    return SDL_RenderCopy(r, snapshotTexture_, &a, &a) == 0;
}

void SdlRenderTarget::execute() {
    SDL_Renderer* r = device_->renderer;
    // Mirrored and scaled copies are made before the frame's target is set: making one
    // switches targets.
    const bool mirror = shortcuts_ && software();
    ownTurns_ = turnsOwn();
    drawClip_ = SDL_Rect{0, 0, width_, height_};
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Item& it = items_[i];
        if (!keep_[i] || it.kind != SdlDrawCall::Kind::CopyEx || it.angle != 0 || !mirror) continue;
        if (it.texture->mirrored(it.flip)) {
            it.kind = SdlDrawCall::Kind::Copy;
            if (it.hasSrc) {
                // The region mirrored inside the mirrored picture.
                if (it.flip & SDL_FLIP_HORIZONTAL) it.src.x = it.texture->width() - it.src.x - it.src.w;
                if (it.flip & SDL_FLIP_VERTICAL) it.src.y = it.texture->height() - it.src.y - it.src.h;
            }
        }
    }
    order_.clear();
    hashes_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (keep_[i]) {
            order_.push_back(i);
            hashes_.push_back(hashOf(items_[i]));
        }
    const long screen = long(width_) * long(height_);
    const bool unsure = !shortcuts_ || !kept_ || !(clear_ == lastClear_);
    head_ = 0;
    bool full = unsure || !findChanges();
    // The kept picture holds the frame after its first snapshotLength_ draws, good while every
    // frame since opened with the same draws.
    if (unsure || head_ < snapshotLength_) snapshotLength_ = 0;
    const std::size_t from = snapshotLength_;
    long area = 0;
    if (!full) mergeDirty();
    if (mirror) useScaledCopies(from, !full);
    if (!full) {
        growForInexact(from);
        for (const SDL_Rect& d : dirty_) area += areaOf(d);
    }
    std::size_t saveAt = 0;
    if (shortcuts_ && from == 0 && head_ > 0 && (full || area * 3 >= screen)) {
        // Much to redraw over a still opening of about a screen of pixels: the frame is drawn
        // whole once and the picture after the opening kept, so later frames copy it back.
        double opening = 0;
        for (std::size_t n = 0; n < head_; ++n) opening += double(areaOf(items_[order_[n]].bounds));
        if (opening >= double(screen)) {
            saveAt = head_;
            full = true;
        }
    }
    // Most of the screen without a kept picture: one plain redraw costs less.
    if (!full && from == 0 && area * 4 >= screen * 3) full = true;

    if (mode_ == Mode::FrameTexture) SDL_SetRenderTarget(r, frame_);
    SDL_Color c = toSdl(clear_);
    auto drawFrom = [&](std::size_t first, const SDL_Rect* within) {
        // Untextured geometry blends with the renderer's draw mode.
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        int clip = -2;  // unknown: set before the first draw
        for (std::size_t n = first; n <= order_.size(); ++n) {
            if (saveAt > 0 && n == saveAt) {
                snapshotLength_ = saveSnapshot() ? saveAt : 0;
                clip = -2;
            }
            if (n == order_.size()) break;
            const Item& it = items_[order_[n]];
            if (within && !SDL_HasIntersection(&it.bounds, within)) continue;
            if (it.clip != clip) {
                clip = it.clip;
                if (within) {
                    const SDL_Rect cut = clip >= 0 ? intersect(clips_[std::size_t(clip)], *within) : *within;
                    SDL_RenderSetClipRect(r, &cut);
                    drawClip_ = cut;
                } else {
                    SDL_RenderSetClipRect(r, clip >= 0 ? &clips_[std::size_t(clip)] : nullptr);
                    drawClip_ = clip >= 0 ? clips_[std::size_t(clip)] : SDL_Rect{0, 0, width_, height_};
                }
            }
            drawItem(it);
        }
    };
    if (full) {
        std::size_t first = 0;
        if (from > 0 && restoreSnapshot(nullptr)) {
            first = from;
        } else {
            snapshotLength_ = 0;
            SDL_RenderSetClipRect(r, nullptr);
            SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
            SDL_RenderClear(r);
        }
        drawFrom(first, nullptr);
        restoredLength_ = int(first);
        dirtyRectsLast_ = 1;
        redrawnLast_ = screen;
        return;
    }
    saveAt = 0;
    redrawnLast_ = 0;
    restoredLength_ = int(from);
    for (const SDL_Rect& d : dirty_) {
        redrawnLast_ += areaOf(d);
        if (from == 0 || !restoreSnapshot(&d)) {
            SDL_RenderSetClipRect(r, &d);
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
            SDL_RenderFillRect(r, &d);
            drawFrom(0, &d);
        } else {
            drawFrom(from, &d);
        }
    }
    dirtyRectsLast_ = int(dirty_.size());
}

void SdlRenderTarget::remember() {
    // Only values are kept: last frame's textures may be gone, and are compared by serial.
    lastItems_.clear();
    for (std::size_t i : order_) {
        Item it = items_[i];
        it.texture = nullptr;
        it.scaled = nullptr;
        lastItems_.push_back(it);
    }
    std::swap(lastHashes_, hashes_);
    std::swap(lastVertices_, vertexPool_);
    std::swap(lastIndices_, indexPool_);
    std::swap(lastClips_, clips_);
    lastClear_ = clear_;
    kept_ = shortcuts_;
}

void SdlRenderTarget::record() {
    recording_->calls.clear();
    recording_->skipped = skipped_;
    SdlDrawCall clear;
    clear.kind = SdlDrawCall::Kind::Clear;
    clear.color = toSdl(clear_);
    recording_->calls.push_back(clear);
    int clip = -1;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!keep_[i]) continue;
        const Item& it = items_[i];
        if (it.clip != clip) {
            clip = it.clip;
            SdlDrawCall c;
            c.kind = SdlDrawCall::Kind::Clip;
            c.hasClip = clip >= 0;
            if (c.hasClip) c.clip = clips_[std::size_t(clip)];
            recording_->calls.push_back(c);
        }
        SdlDrawCall c;
        c.kind = it.kind;
        c.texture = it.texture ? it.texture->handle() : nullptr;
        if (it.kind == SdlDrawCall::Kind::Copy && it.flip) c.texture = it.texture->mirrored(it.flip);
        c.hasSrc = it.hasSrc;
        c.src = it.src;
        c.dst = it.dst;
        c.angle = it.angle;
        c.flip = it.kind == SdlDrawCall::Kind::Copy ? 0 : it.flip;
        c.color = it.color;
        if (it.kind == SdlDrawCall::Kind::Geometry) {
            c.vertices.assign(vertexPool_.begin() + long(it.firstVertex),
                              vertexPool_.begin() + long(it.firstVertex + it.vertexCount));
            c.indices.assign(indexPool_.begin() + long(it.firstIndex),
                             indexPool_.begin() + long(it.firstIndex + it.indexCount));
        }
        recording_->calls.push_back(std::move(c));
    }
}

void SdlRenderTarget::finish() {
    if (!inFrame_) return;
    inFrame_ = false;
    cullHidden();
    execute();
    if (recording_) record();
    remember();
    dropUnusedScaled();
    SDL_RenderSetClipRect(device_->renderer, nullptr);
    SDL_RenderFlush(device_->renderer);
    if (mode_ == Mode::FrameTexture) SDL_SetRenderTarget(device_->renderer, nullptr);
    hasFrame_ = true;
    ++frames_;
    skippedLast_ = skipped_;
    skipped_ = 0;
}

bool SdlRenderTarget::readPixels(Image& out) {
    if (inFrame_) {
        Log::warn("Render", "readPixels during a frame: only finished frames can be read");
        return false;
    }
    if (!hasFrame_ || width_ <= 0 || height_ <= 0) return false;
    SDL_Renderer* r = device_->renderer;
    if (mode_ == Mode::FrameTexture) SDL_SetRenderTarget(r, frame_);
    Image img(width_, height_);
    int rc = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), width_ * 4);
    if (mode_ == Mode::FrameTexture) SDL_SetRenderTarget(r, nullptr);
    if (rc != 0) {
        Log::warn("Render", std::string("readPixels failed: ") + SDL_GetError());
        return false;
    }
    out = std::move(img);
    return true;
}

}  // namespace engine
