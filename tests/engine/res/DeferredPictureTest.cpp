// Picture files on a drawing backend: decoded at the first draw, given back while undrawn,
// decoded again (to the same pixels) when drawn again.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/backend/sdl/SdlRenderDevice.h"
#include "engine/backend/sdl/SdlTexture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/res/AssetFixture.h"

namespace {

class DeferredPictures : public testsupport::AssetTest {
protected:
    engine::EngineConfig makeConfig() override {
        auto c = AssetTest::makeConfig();
        c.drawFrames = true;
        c.surfaceWidth = 54;
        c.surfaceHeight = 96;
        return c;
    }
    // Left half red, right half blue: a wrong or missing decode shows in either half.
    void writeHalves(const std::string& rel, int w = 2, int h = 1) {
        engine::Image img(w, h);
        const uint8_t left[4] = {255, 0, 0, 255}, right[4] = {0, 0, 255, 255};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) std::copy(x < w / 2 ? left : right, (x < w / 2 ? left : right) + 4, img.pixel(x, y));
        std::filesystem::create_directories((assets() / rel).parent_path());
        ASSERT_TRUE(engine::savePng(img, (assets() / rel).string()));
    }
    // A full-screen image of the sprite on a canvas.
    engine::Node& show(const std::shared_ptr<engine::Sprite>& sprite) {
        engine::Node& canvas = engine().createNode("Canvas");
        canvas.addComponent<engine::ui::Canvas>();
        engine::Node& n = canvas.createChild("Picture");
        n.addComponent<engine::ui::RectTransform>().setSizeDelta({1080, 1920});
        n.addComponent<engine::ui::Image>().setSprite(*sprite);
        return n;
    }
    engine::Image frame() {
        engine().stepFrames(1);
        engine::Image out;
        EXPECT_TRUE(engine().backend().readPixels(out));
        return out;
    }
    static const engine::SdlTexture& sdl(const std::shared_ptr<engine::Sprite>& s) {
        auto* t = dynamic_cast<const engine::SdlTexture*>(s->texture.get());
        EXPECT_NE(t, nullptr);
        return *t;
    }
};

TEST_F(DeferredPictures, DecodedWhenFirstDrawnGivenBackWhileUndrawnAndDrawnTheSameAgain) {
    writeHalves("Texture/halves.png");
    auto sprite = res().loadSprite("Texture/halves");
    ASSERT_TRUE(sprite);
    const engine::SdlTexture& texture = sdl(sprite);
    EXPECT_EQ(std::pair(texture.width(), texture.height()), std::pair(2, 1)) << "the size comes from the file";
    EXPECT_FALSE(texture.resident()) << "loading does not decode";

    engine::Node& picture = show(sprite);
    const engine::Image first = frame();
    EXPECT_TRUE(texture.resident());
    EXPECT_EQ(first.pixel(5, 48)[0], 255);
    EXPECT_EQ(first.pixel(48, 48)[2], 255);

    // Held, but not drawn: the pixels stay for the device's keep time, then go.
    picture.setActive(false);
    const uint64_t keep = texture.device()->keepFrames();
    engine().stepFrames(int(keep / 2));
    EXPECT_TRUE(texture.resident()) << "a short gap keeps the pixels";
    engine().stepFrames(int(keep));
    EXPECT_FALSE(texture.resident()) << "undrawn for longer than the keep time";
    EXPECT_EQ(texture.device()->residentDeferred(), 0u);

    picture.setActive(true);
    const engine::Image again = frame();
    EXPECT_TRUE(texture.resident());
    ASSERT_EQ(again.rgba.size(), first.rgba.size());
    EXPECT_TRUE(again.rgba == first.rgba) << "decoded again to the same picture";
}

TEST_F(DeferredPictures, RedrawnThePixelsStayOnAStillScreenTheyGoAndComeBackForTheNextChange) {
    // The surface's own size: drawn one to one, from the picture's pixels (no scaled copy).
    writeHalves("Texture/halves.png", 54, 96);
    auto sprite = res().loadSprite("Texture/halves");
    ASSERT_TRUE(sprite);
    engine::Node& picture = show(sprite);
    auto& image = *picture.getComponent<engine::ui::Image>();
    const engine::SdlTexture& texture = sdl(sprite);
    const int keep = int(texture.device()->keepFrames());
    // A tint that changes every frame makes every frame draw the picture again.
    for (int i = 0; i < keep * 2 + 31; ++i) {
        image.setColor(i % 2 ? engine::Color{1, 1, 1, 1} : engine::Color{1, 1, 1, 0.5f});
        engine().stepFrames(1);
    }
    EXPECT_TRUE(texture.resident()) << "drawn every frame";

    image.setColor(engine::Color{1, 1, 1, 1});
    const engine::Image still = frame();
    engine().stepFrames(keep + 31);
    EXPECT_FALSE(texture.resident()) << "the screen kept it; nothing drew from the pixels";
    EXPECT_TRUE(frame().rgba == still.rgba) << "the screen still shows it";

    image.setColor(engine::Color{1, 1, 1, 0.5f});
    engine().stepFrames(1);
    image.setColor(engine::Color{1, 1, 1, 1});
    EXPECT_TRUE(frame().rgba == still.rgba) << "decoded again for the change, to the same picture";
    EXPECT_TRUE(texture.resident());
}

TEST_F(DeferredPictures, AFileThatDoesNotDecodeWarnsOnceAndDrawsNothing) {
    writeHalves("Texture/halves.png");
    std::ifstream in(assets() / "Texture/halves.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The chunks stay whole (so the size can be read) but the compressed pixels are garbage.
    const std::size_t data = bytes.find("IDAT");
    ASSERT_NE(data, std::string::npos);
    for (std::size_t i = data + 4; i < data + 12 && i < bytes.size(); ++i) bytes[i] = char(0x5a);
    write("Texture/damaged.png", bytes);

    auto sprite = res().loadSprite("Texture/damaged");
    ASSERT_TRUE(sprite) << "a whole file is taken at its word until drawn";
    EXPECT_EQ(std::pair(sprite->texture->width(), sprite->texture->height()), std::pair(2, 1));
    log_.clear();
    show(sprite);
    const engine::Image shown = frame();
    engine().stepFrames(3);
    EXPECT_EQ(log_.count("cannot decode the picture \"Texture/damaged\""), 1);
    EXPECT_FALSE(sdl(sprite).resident());
    EXPECT_NE(shown.pixel(5, 48)[0], 255) << "nothing drawn for it";
}

}  // namespace
