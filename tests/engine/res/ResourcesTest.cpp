/*
 * Checks how assets are found, decoded, shared and reported through res(), using real files
 * written into an asset folder. Each test writes its pictures, sounds or text first, then asks for
 * them by a path without extension and looks at both the returned pointers and the captured log.
 * The log is half of the contract: an absent asset gives null and no record, while a refused path,
 * a damaged file or a bad sidecar value has to leave a message.
 */
#include "engine/res/Resources.h"

#include <functional>

#include "engine/loop/Engine.h"
#include "tests/engine/res/AssetFixture.h"

namespace {

using engine::Resources;
using testsupport::AssetTest;

class ResourcesTest : public AssetTest {};

TEST_F(ResourcesTest, LoadsEachKindByPathWithoutExtension) {
    writePng("Texture/1/3.png", 6, 4);
    writeWav("Sources/click.wav", 0.5);
    write("Config/LevelConfig.json", R"({"levels":[1,2]})");
    write("Notes/readme.txt", "你好");
    // The explicit length is needed because the data starts with a zero byte; built from a bare
    // char pointer, the string would be empty.
    write("Data/blob.bytes", std::string("\x00\x01\xff", 3));

    auto sprite = res().loadSprite("Texture/1/3");
    ASSERT_TRUE(sprite);
    ASSERT_TRUE(sprite->texture);
    EXPECT_EQ(sprite->width(), 6);
    EXPECT_EQ(sprite->height(), 4);
    EXPECT_EQ(sprite->pixelsPerUnit, 100);
    EXPECT_EQ(sprite->path, "Texture/1/3");
    EXPECT_EQ(sprite->texture->name(), "Texture/1/3");

    auto clip = res().loadAudio("Sources/click");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "Sources/click");
    EXPECT_NEAR(clip->duration(), 0.5, 1e-3);

    auto config = res().load<engine::TextAsset>("Config/LevelConfig");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->text(), R"({"levels":[1,2]})");
    EXPECT_EQ(res().loadText("Notes/readme")->text(), "你好");
    EXPECT_EQ(res().loadText("Data/blob")->bytes(), (std::vector<uint8_t>{0, 1, 255}));

    for (const char* p : {"Texture/1/3", "Sources/click", "Config/LevelConfig", "Notes/readme", "Data/blob"})
        EXPECT_TRUE(res().exists(p)) << p;
    EXPECT_TRUE(log_.records().empty());
}

TEST_F(ResourcesTest, MissingResourcesAreNullAndSilent) {
    // Present only for the "another kind's file" row: a json file is no candidate for a sprite, so
    // that load must be as null and silent as a missing one.
    write("Config/Other.json", "{}");
    const std::vector<std::pair<const char*, std::function<bool()>>> loads = {
        {"prefab", [&] { return res().loadPrefab("Panel/None") == nullptr; }},
        {"sprite", [&] { return res().loadSprite("Texture/none") == nullptr; }},
        {"sub-sprite of a missing texture", [&] { return res().loadSprite("Texture/none/coin") == nullptr; }},
        {"texture", [&] { return res().loadTexture("Texture/none") == nullptr; }},
        {"audio", [&] { return res().loadAudio("Sources/none") == nullptr; }},
        {"text", [&] { return res().loadText("Config/None") == nullptr; }},
        {"instance", [&] { return res().instantiate("Panel/None") == nullptr; }},
        {"exists", [&] { return !res().exists("Config/None"); }},
        {"another kind's file", [&] { return res().loadSprite("Config/Other") == nullptr; }},
        {"empty path", [&] { return res().loadText("") == nullptr; }},
    };
    for (auto& [what, isNull] : loads) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(isNull());
    }
    // The streamed text is evaluated only when the expectation fails, so front() is reached only
    // if there is at least one record.
    EXPECT_TRUE(log_.records().empty()) << log_.records().front().line;
}

TEST_F(ResourcesTest, PathsLeavingTheAssetFolderAreRefused) {
    // The file really exists, so a null for its absolute path below comes from the refusal and not
    // from absence.
    writeAt(outside() / "secret.json", R"({"key":"x"})");
    write("Config/LevelConfig.json", "{}");
    // "Config/../LevelConfig" resolves to a place inside the folder and must still be refused, so
    // comparing the resolved path with the folder is not enough. Backslashes and drive letters
    // have to be caught as well.
    const std::vector<std::string> paths = {"../secret", "Config/../../secret", "Config/../LevelConfig", "..\\secret",
                                            (outside() / "secret").string(), "C:/secret"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // Without this, the warning left by an earlier path would satisfy the first check for a
        // later one.
        log_.clear();
        EXPECT_EQ(res().loadText(path), nullptr);
        EXPECT_TRUE(log_.contains("outside the asset folder")) << "no warning";
        EXPECT_TRUE(log_.contains(path));
    }
    // Harmless spellings of a path inside still work.
    log_.clear();
    EXPECT_TRUE(res().loadText("./Config//LevelConfig"));
    EXPECT_TRUE(res().loadText("Config\\LevelConfig"));
    EXPECT_TRUE(log_.records().empty());
}

TEST_F(ResourcesTest, PresentButUnreadableResourcesWarnWithTheirPath) {
    write("Texture/broken.png", "not a picture");
    write("Sources/broken.wav", "RIFF but not really");
    struct Case {
        const char* path;
        std::function<bool()> isNull;
    } cases[] = {
        {"Texture/broken", [&] { return res().loadSprite("Texture/broken") == nullptr; }},
        {"Sources/broken", [&] { return res().loadAudio("Sources/broken") == nullptr; }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        log_.clear();
        EXPECT_TRUE(c.isNull());
        // Level, prefix and path must meet in a single record; separate contains() calls could be
        // satisfied by different ones.
        bool warned = false;
        for (auto& r : log_.records())
            warned |= r.level == engine::LogLevel::Warning && r.line.starts_with("Resources>>>>") &&
                      r.line.find(c.path) != std::string::npos;
        EXPECT_TRUE(warned);
    }
}

TEST_F(ResourcesTest, PngIsPreferredAndJpgFoundWhenAlone) {
    writePng("Texture/both.png", 2, 2);
    writePng("Texture/photo.png", 3, 5);
    // SDL_image reads by content, so a PNG under a .jpg name stands in for a JPEG: what is under
    // test is which file the lookup picks.
    std::filesystem::rename(assets() / "Texture/photo.png", assets() / "Texture/photo.jpg");
    // This content cannot be decoded, so choosing the jpg would give null. A sprite of width 2
    // shows that the png was taken.
    write("Texture/both.jpg", "never read");
    auto both = res().loadSprite("Texture/both");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->width(), 2);
    auto photo = res().loadSprite("Texture/photo");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->height(), 5);
}

TEST_F(ResourcesTest, AssetsAreSharedWhileUsedAndFreedAfter) {
    writePng("Texture/a.png", 2, 2);
    writeWav("Sources/a.wav", 0.1);
    write("Config/a.json", "{}");

    auto s1 = res().loadSprite("Texture/a");
    auto s2 = res().loadSprite("Texture/a");
    // Compares pointers, not contents: both calls must return the same object.
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(res().loadTexture("Texture/a"), s1->texture);
    auto c1 = res().loadAudio("Sources/a");
    EXPECT_EQ(c1, res().loadAudio("Sources/a"));
    auto t1 = res().loadText("Config/a");
    EXPECT_EQ(t1, res().loadText("Config/a"));

    // Weak pointers watch without owning, so they expire only if the cache keeps no owning pointer
    // either. Both s1 and s2 have to be reset, since either one would keep the sprite alive, and
    // through it the texture.
    std::weak_ptr<engine::Sprite> ws = s1;
    std::weak_ptr<engine::Texture> wt = s1->texture;
    std::weak_ptr<engine::AudioClip> wc = c1;
    s1.reset();
    s2.reset();
    c1.reset();
    EXPECT_TRUE(ws.expired());
    EXPECT_TRUE(wt.expired());
    EXPECT_TRUE(wc.expired());
    EXPECT_TRUE(res().loadSprite("Texture/a"));  // and it loads again
}

TEST_F(ResourcesTest, SpriteSidecarGivesScaleBorderAndSubSprites) {
    writePng("Texture/ui/panel.png", 40, 20);
    write("Texture/ui/panel.png.meta.json", R"({"pixelsPerUnit": 50, "border": [4, 5, 6, 7]})");
    writePng("Texture/atlas.png", 64, 32);
    // The sidecar is named after the full picture file name, extension included. Here coin
    // inherits the sheet's scale of 32, gem overrides it with 8, and the third entry is dropped
    // because its rect is a string, which leaves two sprites.
    write("Texture/atlas.png.meta.json", R"({
        "pixelsPerUnit": 32,
        "sprites": [
            {"name": "coin", "rect": [0, 0, 16, 16]},
            {"name": "gem", "rect": [16, 8, 8, 24], "border": [1, 2, 3, 4], "pixelsPerUnit": 8},
            {"name": "bad", "rect": "everything"}
        ]})");

    auto panel = res().loadSprite("Texture/ui/panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->pixelsPerUnit, 50);
    EXPECT_EQ(std::vector<float>(panel->border, panel->border + 4), (std::vector<float>{4, 5, 6, 7}));

    // No file lies at this path: the last segment picks an entry by name from the sidecar of
    // Texture/atlas. The width is then that of the region, 8, not the sheet's 64.
    auto gem = res().loadSprite("Texture/atlas/gem");
    ASSERT_TRUE(gem);
    EXPECT_EQ(gem->region, (engine::Rect{16, 8, 8, 24}));
    EXPECT_EQ(gem->width(), 8);
    EXPECT_EQ(gem->pixelsPerUnit, 8);
    EXPECT_EQ(gem->border[3], 4);
    EXPECT_EQ(gem->path, "Texture/atlas/gem");
    EXPECT_TRUE(res().exists("Texture/atlas/coin"));
    EXPECT_FALSE(res().exists("Texture/atlas/none"));

    auto all = res().loadSprites("Texture/atlas");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->path, "Texture/atlas/coin");
    EXPECT_EQ(all[0]->pixelsPerUnit, 32);  // the sheet's default
    EXPECT_EQ(all[0]->texture, all[1]->texture);
    EXPECT_TRUE(log_.contains("Texture/atlas (sprite meta)"));  // the bad entry
    EXPECT_TRUE(log_.contains("sprites[2]"));
}

TEST_F(ResourcesTest, BrokenSidecarKeepsTheSpriteWithDefaults) {
    writePng("Texture/x.png", 8, 8);
    // Both values have the wrong shape, a string for a number and two border numbers where four
    // are expected. Each falls back to its default, 100 and 0, with its own message, and the
    // sprite still loads.
    write("Texture/x.png.meta.json", R"({"pixelsPerUnit": "lots", "border": [1, 2]})");
    auto s = res().loadSprite("Texture/x");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pixelsPerUnit, 100);
    EXPECT_EQ(s->border[0], 0);
    EXPECT_TRUE(log_.contains("pixelsPerUnit"));
    EXPECT_TRUE(log_.contains("border"));
}

}  // namespace
