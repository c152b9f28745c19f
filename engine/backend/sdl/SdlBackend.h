#pragma once
// The desktop window: SDL2 window and renderer (accelerated, else software), drawing through
// the shared SdlRenderTarget into a frame texture of the output size, which is presented
// letterboxed to the design aspect (9:16) inside a window of any shape. Output size and pointer
// positions are those of the letterboxed drawing.

#include <memory>
#include <string>

#include "engine/backend/Backend.h"
#include "engine/backend/sdl/SdlEventTranslator.h"

struct SDL_Window;
struct _SDL_Haptic;

namespace engine {

class SdlRenderDevice;
class SdlRenderTarget;
class TtfFontRenderer;

class SdlBackend final : public Backend {
public:
    // Null (and a warning) when no window or renderer can be made.
    static std::unique_ptr<SdlBackend> create(const EngineConfig& config);
    ~SdlBackend() override;

    bool hasWindow() const override { return true; }
    int outputWidth() const override { return events_.letterbox().width; }
    int outputHeight() const override { return events_.letterbox().height; }
    void pollEvents(std::vector<InputEvent>& out) override;

    std::shared_ptr<Texture> createTexture(const Image& image) override;
    // Decoded on the first draw, released while undrawn (see SdlTexture).
    std::shared_ptr<Texture> createDeferredTexture(int width, int height,
                                                   std::function<bool(Image&)> decode) override;
    void beginFrame(Color clear) override;
    void drawQuad(const QuadCmd& cmd) override;
    void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                       int indexCount) override;
    void setClip(const Rect* screenRect) override;
    void endFrame() override;
    [[nodiscard]] bool readPixels(Image& out) override;
    uint64_t framesDrawn() const override;
    void setDrawShortcuts(bool on) override;
    bool draws() const override { return true; }

    FontRenderer& fonts() override;
    AudioDevice& audioDevice() override { return *audio_; }
    EmojiRenderer* emoji() override;

    // Rumble on the first haptic device; without one, logs once and does nothing.
    void vibrate(int milliseconds) override;
    bool openUrl(const std::string& url) override;
    void setTextInput(bool on) override;

    const Letterbox& letterbox() const { return events_.letterbox(); }
    SDL_Window* window() const;

private:
    SdlBackend(const EngineConfig& config, std::shared_ptr<SdlRenderDevice> device);
    // Re-reads the window size and fits the drawing into it.
    void updateLayout();

    // Declared first: released last, after everything that uses SDL.
    std::shared_ptr<SdlRenderDevice> device_;
    std::unique_ptr<SdlRenderTarget> target_;
    SdlEventTranslator events_;
    std::unique_ptr<TtfFontRenderer> fonts_;
    std::unique_ptr<EmojiRenderer> emoji_;
    bool emojiTried_ = false;
    std::unique_ptr<AudioDevice> audio_;
    int aspectWidth_;
    int aspectHeight_;
    _SDL_Haptic* haptic_ = nullptr;
    bool hapticTried_ = false;
    bool hapticSubsystem_ = false;
};

}  // namespace engine
