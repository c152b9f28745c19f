#pragma once
// The one drawing path over an SDL_Renderer, used by the window backend and by the off-screen
// headless backend, so a headless screenshot shows exactly what the window would show.
//
// Surface mode draws straight into the renderer's own target (the headless RGBA surface).
// Frame-texture mode draws into a target texture of the output size; the window backend then
// copies it letterboxed to the window, and the texture still holds the finished frame for
// readPixels after presenting.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/backend/sdl/SdlRenderDevice.h"

struct SDL_Texture;
struct SDL_Vertex;

namespace engine {

class SdlRenderTarget {
public:
    enum class Mode { Surface, FrameTexture };

    SdlRenderTarget(std::shared_ptr<SdlRenderDevice> device, Mode mode);
    ~SdlRenderTarget();
    SdlRenderTarget(const SdlRenderTarget&) = delete;
    SdlRenderTarget& operator=(const SdlRenderTarget&) = delete;

    // Output size in pixels. Frame-texture mode (re)creates the frame texture (the previous
    // frame is dropped); false (logged) when the renderer refuses.
    bool resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    std::shared_ptr<Texture> createTexture(const Image& image);

    void begin(Color clear);
    void drawQuad(const QuadCmd& cmd);
    void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                       int indexCount);
    void setClip(const Rect* screenRect);
    void finish();

    bool inFrame() const { return inFrame_; }
    uint64_t framesFinished() const { return frames_; }
    // Frame-texture mode: the finished frame, for the window backend to present.
    SDL_Texture* frameTexture() const { return frame_; }
    // The last finished frame, RGBA top row first. False outside that (nothing finished yet, or
    // called between begin and finish).
    [[nodiscard]] bool readPixels(Image& out);

private:
    SDL_Texture* textureOf(const Texture* texture) const;
    void solidQuad(const QuadCmd& cmd);

    std::shared_ptr<SdlRenderDevice> device_;
    Mode mode_;
    SDL_Texture* frame_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool inFrame_ = false;
    bool hasFrame_ = false;
    bool clipEmpty_ = false;
    uint64_t frames_ = 0;
    std::vector<SDL_Vertex> scratch_;
};

}  // namespace engine
