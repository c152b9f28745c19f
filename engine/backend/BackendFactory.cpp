// Temporary stand-in until the headless and SDL backends land.
#include "engine/backend/AudioDevice.h"
#include "engine/backend/Backend.h"
#include "engine/loop/Engine.h"
#include "engine/render/FontRenderer.h"

namespace engine {
namespace {
class NullFont final : public FontRenderer {
public:
    bool available() const override { return false; }
    int lineHeight(int px) override { return px; }
    int ascent(int px) override { return px * 4 / 5; }
    int measure(const std::string& s, int px, bool) override { return int(s.size()) * px / 2; }
    bool render(const std::string&, int, bool, Image&) override { return false; }
};
class NullAudio final : public AudioDevice {
public:
    bool available() const override { return false; }
    std::shared_ptr<AudioClip> load(const std::string&) override { return nullptr; }
    int play(const std::shared_ptr<AudioClip>&, float, bool) override { return -1; }
    void stop(int) override {}
    void pause(int) override {}
    void resume(int) override {}
    void setVolume(int, float) override {}
    bool isPlaying(int) const override { return false; }
    const std::vector<AudioRecord>& records() const override { return records_; }
    std::vector<AudioRecord> records_;
};
class StubBackend final : public Backend {
public:
    bool hasWindow() const override { return false; }
    int outputWidth() const override { return 1080; }
    int outputHeight() const override { return 1920; }
    void pollEvents(std::vector<InputEvent>&) override {}
    std::shared_ptr<Texture> createTexture(const Image&) override { return nullptr; }
    void beginFrame(Color) override {}
    void drawQuad(const QuadCmd&) override {}
    void drawTriangles(const Texture*, const Vertex*, int, const int*, int) override {}
    void setClip(const Rect*) override {}
    void endFrame() override {}
    bool readPixels(Image&) override { return false; }
    uint64_t framesDrawn() const override { return 0; }
    bool draws() const override { return false; }
    FontRenderer& fonts() override { return font_; }
    AudioDevice& audioDevice() override { return audio_; }
    NullFont font_;
    NullAudio audio_;
};
}  // namespace

std::unique_ptr<Backend> makeBackend(const EngineConfig&) { return std::make_unique<StubBackend>(); }

}  // namespace engine
