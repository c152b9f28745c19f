#pragma once
// The platform behind the engine: window or off-screen surface, drawing, input events, text
// rasterising and sound. Two implementations: SDL (a window) and headless (no window; still
// draws into an off-screen surface through SDL's software renderer, with a null audio device
// that records what was played, for tests).
//
// Unsupported operations log a warning and return a neutral value.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"

namespace engine {

struct EngineConfig;
class AudioDevice;
class FontRenderer;
class EmojiRenderer;

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

struct InputEvent {
    enum class Type { PointerDown, PointerUp, PointerMove, Wheel, KeyDown, KeyUp, TextInput, Quit, Resized, Pause, Resume };
    Type type = Type::PointerMove;
    Vec2 position;                 // window pixels, y down from the top-left
    PointerButton button = PointerButton::Left;
    int clicks = 1;                // 2 for a double click
    int key = 0;                   // SDL keycode for key events
    std::string text;              // text input (UTF-8)
    Vec2 wheel;
    int width = 0, height = 0;     // Resized: the new output size in pixels
};

// One textured quad. Screen space: pixels of the output, y down, origin top-left.
struct QuadCmd {
    const Texture* texture = nullptr;   // null: solid colour
    Rect src;                           // texture pixels (y down); w == 0: whole texture
    Vec2 center;                        // destination centre
    Vec2 size;                          // destination size (negative flips that axis)
    float angle = 0;                    // degrees, clockwise on screen
    Color color = Color::white();       // multiplies the texture
};

struct Vertex {
    Vec2 position;   // screen pixels
    Color color;
    Vec2 uv;         // 0..1
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual bool hasWindow() const = 0;
    // Pixels of the drawing surface.
    virtual int outputWidth() const = 0;
    virtual int outputHeight() const = 0;

    virtual void pollEvents(std::vector<InputEvent>& out) = 0;

    virtual std::shared_ptr<Texture> createTexture(const Image& image) = 0;
    // A picture of a known size whose pixels decode() gives (false: it cannot, and said why). A
    // backend may decode only when the picture is first drawn, and drop the pixels while it is
    // not drawn; this one decodes now (null when decoding fails).
    virtual std::shared_ptr<Texture> createDeferredTexture(int width, int height,
                                                           std::function<bool(Image&)> decode) {
        (void)width;
        (void)height;
        Image image;
        if (!decode || !decode(image)) return nullptr;
        return createTexture(image);
    }
    virtual void beginFrame(Color clear) = 0;
    virtual void drawQuad(const QuadCmd& cmd) = 0;
    virtual void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount,
                               const int* indices, int indexCount) = 0;
    // Screen pixels, x/y the top-left corner (y down); null: no clip.
    virtual void setClip(const Rect* screenRect) = 0;
    virtual void endFrame() = 0;                         // presents
    // Reads back the last finished frame.
    [[nodiscard]] virtual bool readPixels(Image& out) = 0;
    // Frames drawn so far (0 when the backend does not draw).
    virtual uint64_t framesDrawn() const = 0;
    virtual bool draws() const = 0;
    // Off: every draw is made as asked, with none of the shortcuts that skip or reshape draws
    // (reference pictures for tests of those shortcuts).
    virtual void setDrawShortcuts(bool /*on*/) {}

    virtual FontRenderer& fonts() = 0;
    virtual AudioDevice& audioDevice() = 0;
    // Colour emoji pictures (goods, customers); null when the backend has none.
    virtual EmojiRenderer* emoji() { return nullptr; }

    // Host services the SDL layer happens to provide.
    virtual void vibrate(int /*milliseconds*/) {}
    virtual bool openUrl(const std::string& /*url*/) { return false; }
    virtual void setTextInput(bool /*on*/) {}
};

std::unique_ptr<Backend> makeBackend(const EngineConfig& config);

}  // namespace engine
