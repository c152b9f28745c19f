#include "engine/backend/sdl/SdlRenderTarget.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/backend/sdl/SdlTexture.h"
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
    : device_(std::move(device)), mode_(mode) {}

SdlRenderTarget::~SdlRenderTarget() {
    if (frame_) SDL_DestroyTexture(frame_);
}

bool SdlRenderTarget::resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (mode_ == Mode::Surface) {
        width_ = width;
        height_ = height;
        return true;
    }
    if (frame_ && width == width_ && height == height_) return true;
    if (frame_) SDL_DestroyTexture(frame_);
    hasFrame_ = false;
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
    SDL_Texture* t =
        SDL_CreateTexture(device_->renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (!t) {
        Log::warn("Render", "cannot make a " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                                " texture: " + SDL_GetError());
        return std::make_shared<SdlTexture>(device_, nullptr, image.width, image.height);
    }
    SDL_UpdateTexture(t, nullptr, image.rgba.data(), image.width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return std::make_shared<SdlTexture>(device_, t, image.width, image.height);
}

void SdlRenderTarget::begin(Color clear) {
    SDL_Renderer* r = device_->renderer;
    if (mode_ == Mode::FrameTexture) {
        if (!frame_) return;
        SDL_SetRenderTarget(r, frame_);
    }
    inFrame_ = true;
    clipEmpty_ = false;
    SDL_RenderSetClipRect(r, nullptr);
    SDL_Color c = toSdl(clear);
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
    SDL_RenderClear(r);
    // Untextured geometry blends with the renderer's draw mode.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
}

SDL_Texture* SdlRenderTarget::textureOf(const Texture* texture) const {
    // A texture of another renderer (another engine) would be refused by SDL; skip it quietly.
    auto* t = dynamic_cast<const SdlTexture*>(texture);
    return t && t->device() == device_.get() ? t->handle() : nullptr;
}

void SdlRenderTarget::drawQuad(const QuadCmd& cmd) {
    if (!inFrame_ || clipEmpty_) return;
    float w = std::fabs(cmd.size.x), h = std::fabs(cmd.size.y);
    if (!(w > 0) || !(h > 0) || !(cmd.color.a > 0)) return;
    if (!cmd.texture) {
        solidQuad(cmd);
        return;
    }
    SDL_Texture* t = textureOf(cmd.texture);
    if (!t) return;
    SDL_Color c = toSdl(cmd.color);
    SDL_SetTextureColorMod(t, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t, c.a);
    SDL_Rect src;
    const SDL_Rect* srcp = nullptr;
    if (cmd.src.w > 0 && cmd.src.h > 0) {
        src = SDL_Rect{int(std::lround(cmd.src.x)), int(std::lround(cmd.src.y)), int(std::lround(cmd.src.w)),
                       int(std::lround(cmd.src.h))};
        srcp = &src;
    }
    SDL_FRect dst{cmd.center.x - w * 0.5f, cmd.center.y - h * 0.5f, w, h};
    // The software renderer cuts position and size to whole pixels apart, so pieces meeting
    // between pixels (nine-sliced pictures) left a one-pixel gap; rounding each edge closes it.
    if (isSoftwareRenderer(device_->renderer)) {
        const float x0 = std::round(dst.x), y0 = std::round(dst.y);
        dst = SDL_FRect{x0, y0, std::round(dst.x + dst.w) - x0, std::round(dst.y + dst.h) - y0};
        if (!(dst.w > 0) || !(dst.h > 0)) return;
    }
    int flip = (cmd.size.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (cmd.size.y < 0 ? SDL_FLIP_VERTICAL : 0);
    SDL_Renderer* r = device_->renderer;
    // The plain copy is much cheaper than the rotating one on the software renderer.
    if (cmd.angle == 0 && flip == 0)
        SDL_RenderCopyF(r, t, srcp, &dst);
    else
        SDL_RenderCopyExF(r, t, srcp, &dst, cmd.angle, nullptr, SDL_RendererFlip(flip));
}

void SdlRenderTarget::solidQuad(const QuadCmd& cmd) {
    // Two triangles, so a rotated solid quad is exact (no texture to rotate).
    float hw = std::fabs(cmd.size.x) * 0.5f, hh = std::fabs(cmd.size.y) * 0.5f;
    float rad = cmd.angle * 3.14159265358979f / 180.f;
    float cs = std::cos(rad), sn = std::sin(rad);
    SDL_Color c = toSdl(cmd.color);
    const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        float x = corners[i][0], y = corners[i][1];
        // Clockwise on screen with y down.
        v[i].position = SDL_FPoint{cmd.center.x + x * cs - y * sn, cmd.center.y + x * sn + y * cs};
        v[i].color = c;
        v[i].tex_coord = SDL_FPoint{0, 0};
    }
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(device_->renderer, nullptr, v, 4, indices, 6);
}

void SdlRenderTarget::drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount,
                                    const int* indices, int indexCount) {
    if (!inFrame_ || clipEmpty_ || !vertices || vertexCount < 3) return;
    SDL_Texture* t = nullptr;
    if (texture) {
        t = textureOf(texture);
        // Geometry is tinted by vertex colours only; SDL ignores the texture's modulation here.
        if (!t) return;
    }
    scratch_.resize(std::size_t(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex& src = vertices[i];
        scratch_[std::size_t(i)] = SDL_Vertex{SDL_FPoint{src.position.x, src.position.y}, toSdl(src.color),
                                              SDL_FPoint{src.uv.x, src.uv.y}};
    }
    if (SDL_RenderGeometry(device_->renderer, t, scratch_.data(), vertexCount, indices, indices ? indexCount : 0) != 0)
        Log::warn("Render", std::string("drawTriangles refused: ") + SDL_GetError());
}

void SdlRenderTarget::setClip(const Rect* screenRect) {
    if (!inFrame_) return;
    if (!screenRect) {
        clipEmpty_ = false;
        SDL_RenderSetClipRect(device_->renderer, nullptr);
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
    SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderSetClipRect(device_->renderer, &rect);
}

void SdlRenderTarget::finish() {
    if (!inFrame_) return;
    inFrame_ = false;
    SDL_RenderSetClipRect(device_->renderer, nullptr);
    SDL_RenderFlush(device_->renderer);
    if (mode_ == Mode::FrameTexture) SDL_SetRenderTarget(device_->renderer, nullptr);
    hasFrame_ = true;
    ++frames_;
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
