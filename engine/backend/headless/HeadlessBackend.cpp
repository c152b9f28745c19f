/*
 * Draws frames off-screen through SDL's software renderer, or ignores drawing calls when there is
 * no target. The constructor settles which: target_ is set only if drawing was asked for and a
 * renderer could be made, and the drawing methods then branch on it. A drawn frame runs from
 * beginFrame to endFrame, which finishes the target before telling the shared device that the
 * frame is done. Fonts, emoji and recorded host requests do not depend on target_.
 */
#include "engine/backend/headless/HeadlessBackend.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/backend/headless/NullTexture.h"
#include "engine/backend/sdl/EmojiRenderer.h"
#include "engine/backend/sdl/FontLocator.h"
#include "engine/backend/sdl/SdlRenderDevice.h"
#include "engine/backend/sdl/SdlRenderTarget.h"
#include "engine/backend/sdl/SdlTexture.h"
#include "engine/backend/sdl/TtfFontRenderer.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"

namespace engine {

HeadlessBackend::HeadlessBackend(const EngineConfig& config)
    : device_(std::make_shared<SdlRenderDevice>(SdlRuntime::Core)),
      width_(std::max(config.surfaceWidth, 1)),
      height_(std::max(config.surfaceHeight, 1)) {
    // Made before the early returns below, because fonts() dereferences it even when nothing is
    // drawn.
    fonts_ = std::make_unique<TtfFontRenderer>(
          fonts::deferTextFaces(config.fontPath));
    if (!config.drawFrames) return;
    device_->surface = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
    if (device_->surface) device_->renderer = SDL_CreateSoftwareRenderer(device_->surface);
    // One test covers both failures: without a surface no renderer is created, and the pointer is
    // relied on to be null from the start.
    if (!device_->renderer) {
        Log::warn("Headless", std::string("cannot draw off-screen (") + SDL_GetError() + "); frames are not drawn");
        return;
    }
    target_ = std::make_unique<SdlRenderTarget>(device_, SdlRenderTarget::Mode::Surface);
    target_->resize(width_, height_);
}

// Defaulted here because the header only forward-declares the types its unique_ptr members delete;
// they are complete in this file.
HeadlessBackend::~HeadlessBackend() = default;

std::shared_ptr<Texture> HeadlessBackend::createTexture(const Image& image) {
    if (target_) return target_->createTexture(image);
    return std::make_shared<NullTexture>(std::max(image.width, 0), std::max(image.height, 0));
}

std::shared_ptr<Texture> HeadlessBackend::createDeferredTexture(int width, int height,
                                                                std::function<bool(Image&)> decode) {
    // Unlike the base class version this does not run decode, so a decode that would fail still
    // yields a texture here, not null.
    if (target_) return std::make_shared<SdlTexture>(device_, std::max(width, 0), std::max(height, 0), std::move(decode));
    return std::make_shared<NullTexture>(std::max(width, 0), std::max(height, 0));
}

void HeadlessBackend::beginFrame(Color clear) {
    if (target_) target_->begin(clear);
}

void HeadlessBackend::drawQuad(const QuadCmd& cmd) {
    if (target_) target_->drawQuad(cmd);
}

void HeadlessBackend::drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount,
                                    const int* indices, int indexCount) {
    if (target_) target_->drawTriangles(texture, vertices, vertexCount, indices, indexCount);
}

void HeadlessBackend::setClip(const Rect* screenRect) {
    if (target_) target_->setClip(screenRect);
}

void HeadlessBackend::endFrame() {
    if (!target_) return;
    target_->finish();
    device_->frameDone();
}

bool HeadlessBackend::readPixels(Image& out) {
    if (target_) return target_->readPixels(out);
    // Warns once per backend, so a caller that reads every frame does not flood the log.
    if (!warnedRead_) {
        warnedRead_ = true;
        Log::warn("Headless", "readPixels: frames are not drawn (set EngineConfig::drawFrames)");
    }
    return false;
}

void HeadlessBackend::setDrawShortcuts(bool on) {
    if (target_) target_->setShortcuts(on);
}

uint64_t HeadlessBackend::framesDrawn() const { return target_ ? target_->framesFinished() : 0; }

FontRenderer& HeadlessBackend::fonts() { return *fonts_; }

EmojiRenderer* HeadlessBackend::emoji() {
    // The renderer is built on the first request and kept even when unavailable, so the font
    // search and its warning are not repeated; later calls just return null again.
    if (!emojiTried_) {
        emojiTried_ = true;
        emoji_ = std::make_unique<EmojiRenderer>();
    }
    return emoji_->available() ? emoji_.get() : nullptr;
}

bool HeadlessBackend::openUrl(const std::string& url) {
    openedUrls_.push_back(url);
    return openUrlResult_;
}

}  // namespace engine
