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
// Only what changed is drawn again: this frame's draws are matched against the last frame's,
// and the pixels of every draw that came, went or changed are redrawn, clipped to a few
// disjoint rectangles, over the last frame's pixels that the target keeps. A full redraw when
// unsure: the first frame, a new size, a frame drawn without shortcuts, lost target contents.
// When much changes over a still opening (scenery, shelves, the board behind its tiles), the
// picture after the opening is kept once, and the rectangles copy it back instead of redrawing
// the opening's draws.
//
// On the software renderer a scaled picture that stays at one size is drawn from a copy scaled
// once (what SDL would scale into a scratch picture on every draw), so it draws one to one;
// that also keeps it exact where a rectangle cuts it, which SDL's clipped scaling is not.
//
// On the software renderer drawing into its own surface, a picture turned by any other angle
// is drawn by TurnedCopy straight into the surface, inside the clip only: SDL would turn a
// scaled copy of the whole picture on every draw. Quads of one colour that are parallelograms
// (a skewed picture, particles, a turned solid quad) are drawn the same way; SDL would draw
// each blended triangle through a scratch picture of its box. Without shortcuts SDL draws them
// as before.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/backend/sdl/SdlRenderDevice.h"
#include "engine/backend/sdl/TurnedCopy.h"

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
    // The next frame is drawn whole (the target's pixels were lost or changed behind its back).
    void invalidate() { kept_ = false; }
    // Rectangles the last frame was redrawn in (0: nothing changed), and the pixels they cover
    // (the whole output for a full redraw).
    int dirtyRectsLastFrame() const { return dirtyRectsLast_; }
    long redrawnPixelsLastFrame() const { return redrawnLast_; }
    // Opening draws of the last frame that came from the kept picture instead of being drawn.
    int restoredLastFrame() const { return restoredLength_; }
    // Pictures kept scaled to the size they are drawn at (software renderer), and their bytes.
    std::size_t scaledCopies() const { return scaled_.size(); }
    std::size_t scaledBytes() const { return scaledBytes_; }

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
        SDL_Texture* scaled = nullptr;  // drawn instead, whole and one to one (this frame only)
    };
    // A picture region scaled to a drawn size, shared by every draw of it at that size.
    struct ScaledKey {
        uint64_t serial;
        int flip, x, y, w, h, dw, dh;
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledHash {
        std::size_t operator()(const ScaledKey& k) const;
    };
    struct Scaled {
        SDL_Texture* texture = nullptr;
        uint64_t seen = ~uint64_t(0);   // last frame it was asked for
    };
    const SdlTexture* textureOf(const Texture* texture) const;
    void solidQuad(const QuadCmd& cmd);
    void queue(Item& item, const SDL_Rect& bounds);
    void cullHidden();
    void execute();
    bool sameDraw(const Item& a, const Item& b) const;
    uint64_t hashOf(const Item& it) const;
    bool findChanges();
    void addDirty(const SDL_Rect& r);
    void mergeDirty();
    bool scalesClipped(const Item& it) const;
    bool clipExact(const Item& it) const;
    void growForInexact(std::size_t from);
    void useScaledCopies(std::size_t from, bool make);
    bool saveSnapshot();
    bool restoreSnapshot(const SDL_Rect* area);
    SDL_Texture* makeScaled(SDL_Texture* base, const Item& it, int w, int h, uint32_t format);
    void dropUnusedScaled();
    void drawItem(const Item& it);
    bool drawTurnedItem(const Item& it);
    bool drawSkewedItem(const Item& it, SDL_Texture* texture);
    bool turnsOwn() const;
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
    // Matching this frame's draws with the last frame's.
    std::vector<uint64_t> hashes_, lastHashes_;
    std::vector<uint16_t> common_;     // longest common run table of the unmatched middle
    std::vector<SDL_Rect> dirty_;      // disjoint rectangles to redraw this frame
    bool kept_ = false;                // the target holds the last frame, drawn with shortcuts
    std::size_t head_ = 0;             // opening draws the same as the last frame's
    // The picture after the first snapshotLength_ draws (0: none kept), drawn whole once.
    std::size_t snapshotLength_ = 0;
    std::vector<unsigned char> snapshotPixels_;  // surface mode
    SDL_Texture* snapshotTexture_ = nullptr;     // frame-texture mode
    int restoredLength_ = 0;
    int dirtyRectsLast_ = 0;
    long redrawnLast_ = 0;
    std::unordered_map<ScaledKey, Scaled, ScaledHash> scaled_;
    std::size_t scaledBytes_ = 0;

    std::shared_ptr<SdlRenderDevice> device_;
    Mode mode_;
    SDL_Texture* frame_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool inFrame_ = false;
    bool hasFrame_ = false;
    bool clipEmpty_ = false;
    uint64_t frames_ = 0;
    // This frame's turned pictures are drawn by TurnedCopy; and the clip the draws are cut to.
    bool ownTurns_ = false;
    SDL_Rect drawClip_{};
    std::vector<SkewedCopy> copies_;
};

}  // namespace engine
