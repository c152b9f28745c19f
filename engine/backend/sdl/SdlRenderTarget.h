#pragma once
// The one drawing path over an SDL_Renderer, used by the window backend and by the off-screen
// headless backend, so a headless screenshot shows exactly what the window would show.
//
// Surface mode draws straight into the renderer's own target (the headless RGBA surface).
// Frame-texture mode draws into a target texture of the output size; the window backend then
// copies it letterboxed to the window, and the texture still holds the finished frame for
// readPixels after presenting.
//
// A frame's draws are queued and made at finish(), so that what cannot show is never drawn:
// pictures outside the screen or their clip, invisible pictures, and pictures that a later
// opaque one covers whole. Turns of 0 and 180 degrees go the plain copy path (a flip; on the
// software renderer a mirrored copy of the picture, since its flipping copy costs several
// plain ones).
//
// The frame's opening draws that repeat the last frame's exactly (scenery, shelves, the board
// behind its tiles, a dialog's still panel) are not drawn again: the picture as it stood after
// them is kept and copied back, and only the draws after it are made.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/backend/sdl/SdlRenderDevice.h"

#include <SDL2/SDL.h>

namespace engine {

class SdlTexture;

// One SDL call of a drawn frame, as the target made it (for a bare replay of the same frame).
struct SdlDrawCall {
    enum class Kind { Clear, Clip, Copy, CopyEx, Geometry };
    Kind kind = Kind::Copy;
    SDL_Texture* texture = nullptr;  // good while the frame's textures live
    bool hasSrc = false;
    SDL_Rect src{};
    SDL_FRect dst{};
    double angle = 0;
    int flip = 0;
    SDL_Color color{255, 255, 255, 255};  // texture modulation, or the clear colour
    bool hasClip = false;                 // Clip: a rectangle, else none
    SDL_Rect clip{};
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};
struct SdlDrawRecording {
    std::vector<SdlDrawCall> calls;
    int skipped = 0;  // queued draws that could not show
};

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

    // Off: every queued draw is made as asked (no culling, no folded turns, no mirrored copies).
    void setShortcuts(bool on) { shortcuts_ = on; }
    // Frames finished from now on are recorded into it (null: stop); for benchmarks.
    void setRecording(SdlDrawRecording* recording) { recording_ = recording; }
    SDL_Renderer* renderer() const { return device_->renderer; }
    // Queued draws that were left out because they could not show, in the last frame.
    int skippedLastFrame() const { return skippedLast_; }
    // Opening draws of the last frame taken from the kept picture instead of drawn.
    int restoredLastFrame() const { return restoredLength_; }

private:
    struct Item {
        SdlDrawCall::Kind kind;
        const SdlTexture* texture = nullptr;
        uint64_t serial = 0;            // the texture's; last frame's items are compared by it
        bool hasSrc = false;
        SDL_Rect src{};
        SDL_FRect dst{};
        double angle = 0;
        int flip = 0;
        SDL_Color color{};
        int clip = -1;                  // index into clips_
        std::size_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
        SDL_Rect bounds{};              // pixels it may touch, inside its clip
        bool opaque = false;            // replaces every pixel of `covers`
        SDL_Rect covers{};
    };
    const SdlTexture* textureOf(const Texture* texture) const;
    void solidQuad(const QuadCmd& cmd);
    void queue(Item& item, const SDL_Rect& bounds);
    void cullHidden();
    void execute();
    bool sameDraw(const Item& a, const Item& b) const;
    std::size_t repeatedOpening();
    bool saveSnapshot();
    bool restoreSnapshot();
    void remember();
    void record();
    bool software() const;

    std::vector<Item> items_;
    std::vector<SDL_Rect> clips_;
    int currentClip_ = -1;
    std::vector<SDL_Vertex> vertexPool_;
    std::vector<int> indexPool_;
    std::vector<char> keep_;
    Color clear_ = Color::black();
    SdlDrawRecording* recording_ = nullptr;
    int skipped_ = 0;
    int skippedLast_ = 0;
    bool shortcuts_ = true;
    // Last frame's draws as made, for finding this frame's repeated opening.
    std::vector<Item> lastItems_;
    std::vector<SDL_Vertex> lastVertices_;
    std::vector<int> lastIndices_;
    std::vector<std::size_t> order_;   // this frame's draws that are made, in order
    std::vector<SDL_Rect> lastClips_;
    Color lastClear_ = Color::black();
    // The picture after the first snapshotLength_ draws of the last frame (0: none kept).
    std::size_t snapshotLength_ = 0;
    std::vector<unsigned char> snapshotPixels_;  // surface mode
    SDL_Texture* snapshotTexture_ = nullptr;     // frame-texture mode
    int restoredLength_ = 0;

    std::shared_ptr<SdlRenderDevice> device_;
    Mode mode_;
    SDL_Texture* frame_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool inFrame_ = false;
    bool hasFrame_ = false;
    bool clipEmpty_ = false;
    uint64_t frames_ = 0;
};

}  // namespace engine
