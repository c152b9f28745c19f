#pragma once
// A texture in an SDL_Renderer. The handle may be null (an empty picture, or the renderer
// refused it): the texture keeps its size and draws nothing.
//
// What the pixels were when uploaded (every pixel opaque, or none visible) lets the renderer
// skip what cannot show and what a later picture hides. Mirrored copies are made on first use
// where a mirrored copy costs more than a plain one (the software renderer).
//
// A texture made from a decoder (a picture file) holds no pixels until it is first drawn, and
// gives them back after going undrawn for a while (the device's frame count decides); the next
// draw decodes them again. Pictures that a kept prefab template or a hidden node holds then
// cost only their size.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/backend/sdl/SdlRenderDevice.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"

struct SDL_Rect;
struct SDL_Texture;

namespace engine {

class SdlTexture final : public Texture {
public:
    enum class Coverage { Mixed, Opaque, Invisible };
    // Fills the picture (of the texture's size); false when it cannot (it said why).
    using Decoder = std::function<bool(Image&)>;

    SdlTexture(std::shared_ptr<SdlRenderDevice> device, SDL_Texture* handle, int w, int h,
               Coverage coverage = Coverage::Mixed);
    SdlTexture(std::shared_ptr<SdlRenderDevice> device, int w, int h, Decoder decode);
    ~SdlTexture() override;
    SdlTexture(const SdlTexture&) = delete;
    SdlTexture& operator=(const SdlTexture&) = delete;

    // A static RGBA texture holding the picture, and what its pixels cover; null (logged) when
    // the renderer refuses it.
    static SDL_Texture* upload(SDL_Renderer* renderer, const Image& image, Coverage& coverage);
    // Replaces every pixel of the target texture `to` with `from` (its `src` part, or all of it),
    // stretched to fit and mirrored by `flip` (an SDL_RendererFlip), with nothing blended or
    // tinted; `to` then blends as `from` does. False when the renderer refused.
    static bool copyInto(SDL_Renderer* renderer, SDL_Texture* from, const SDL_Rect* src, SDL_Texture* to, int flip);

    // Decodes a deferred picture when it has no pixels; null when there is nothing to draw.
    // Asking counts as a use of the pixels: call it only for what is drawn from them.
    SDL_Texture* handle() const;
    // Whether it has or can get pixels, not counting as a use (a deferred picture is decoded
    // the first time, for its coverage). A queued draw that the frame does not need to make
    // (its pixels on the screen are unchanged, or a scaled copy stands in) keeps nothing alive.
    bool drawable() const;
    const SdlRenderDevice* device() const { return device_.get(); }
    Coverage coverage() const;
    // Unique for the process: draw records name textures by this, never by an address.
    uint64_t serial() const { return serial_; }
    // The picture mirrored (SDL_FLIP_HORIZONTAL, SDL_FLIP_VERTICAL or both), made on first use;
    // null when the renderer cannot make one (the caller then flips while drawing).
    SDL_Texture* mirrored(int flip) const;

    // Deferred pictures: whether the pixels are held now, and giving them back (they are
    // decoded again on the next draw). Others always hold theirs.
    bool resident() const { return handle_ != nullptr; }
    bool deferred() const { return bool(decode_); }
    void release() const;
    // Device frame of the last draw made from the pixels (or their mirrored copies).
    uint64_t lastUsed() const { return lastUsed_; }

private:
    void destroyHandles() const;

    std::shared_ptr<SdlRenderDevice> device_;
    mutable SDL_Texture* handle_;
    mutable Coverage coverage_;
    uint64_t serial_;
    Decoder decode_;
    mutable bool decodeFailed_ = false;
    mutable bool decodedOnce_ = false;
    mutable uint64_t lastUsed_ = 0;
    mutable SDL_Texture* mirrored_[3] = {nullptr, nullptr, nullptr};
    mutable bool mirrorFailed_[3] = {false, false, false};
};

}  // namespace engine
