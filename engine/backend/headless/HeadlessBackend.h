#pragma once
// No window and no device events (tests inject them through Engine::pushEvent). With
// EngineConfig::drawFrames it draws into an off-screen RGBA surface through SDL's software
// renderer, by the same code as the window; otherwise drawing is a no-op and textures only
// carry their size. Sound goes to a recording null device; text is rasterised for real.

#include <memory>
#include <string>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/backend/headless/NullAudioDevice.h"

namespace engine {

class SdlRenderDevice;
class SdlRenderTarget;
class TtfFontRenderer;

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(const EngineConfig& config);
    ~HeadlessBackend() override;

    bool hasWindow() const override { return false; }
    int outputWidth() const override { return width_; }
    int outputHeight() const override { return height_; }
    void pollEvents(std::vector<InputEvent>&) override {}

    std::shared_ptr<Texture> createTexture(const Image& image) override;
    // Decoded on the first draw; without drawing, never.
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
    bool draws() const override { return target_ != nullptr; }

    FontRenderer& fonts() override;
    AudioDevice& audioDevice() override { return audio_; }
    NullAudioDevice& nullAudio() { return audio_; }
    EmojiRenderer* emoji() override;
    // The drawing target (null when frames are not drawn); benchmarks record frames through it.
    SdlRenderTarget* renderTarget() const { return target_.get(); }

    // Host requests are recorded for tests; opening a URL answers openUrlResult (default false:
    // there is no browser).
    void vibrate(int milliseconds) override { vibrations_.push_back(milliseconds); }
    bool openUrl(const std::string& url) override;
    void setTextInput(bool on) override { textInput_ = on; }
    const std::vector<int>& vibrations() const { return vibrations_; }
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    bool textInputOn() const { return textInput_; }
    void setOpenUrlResult(bool result) { openUrlResult_ = result; }

private:
    // Declared first: released last, after everything that uses SDL.
    std::shared_ptr<SdlRenderDevice> device_;
    std::unique_ptr<SdlRenderTarget> target_;
    std::unique_ptr<TtfFontRenderer> fonts_;
    std::unique_ptr<EmojiRenderer> emoji_;
    bool emojiTried_ = false;
    NullAudioDevice audio_;
    int width_;
    int height_;
    bool warnedRead_ = false;
    std::vector<int> vibrations_;
    std::vector<std::string> openedUrls_;
    bool openUrlResult_ = false;
    bool textInput_ = false;
};

}  // namespace engine
