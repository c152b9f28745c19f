// PathTools: locations, URL suffixes and names, and where a URL's cache file goes.

#include <filesystem>
#include <string>

#include "game/framework/util/PathTools.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

// Tests how PathTools turns engine folders and URLs into file locations. Each test gets temporary
// asset and data folders, and download() names the folder below the data folder where cached files
// go. A URL's cache file is built from two parts: its suffix picks the subfolder and extension,
// and a hash of the URL gives the file name. The tests check those parts alone first and then the
// joined paths.
class PathToolsTest : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        auto c = EngineTest::makeConfig();
        c.assetDir = assets_.str();
        return c;
    }
    std::string download() const { return dataDir_.str() + "/Download"; }
    testsupport::TempDir assets_;
};

TEST_F(PathToolsTest, LocationsFollowTheEngineFolders) {
    EXPECT_EQ(PathTools::dataPath(), "jar:file://" + assets_.str() + "!/assets/");
    EXPECT_EQ(PathTools::StreamPath(), assets_.str() + "/Cache");
    EXPECT_EQ(PathTools::persistentPath(), download());
    EXPECT_EQ(PathTools::platName, "Android");

    // Targets 5 and 13 share the Android folder and 9 has its own. The other numbers tried, 0 and
    // 19, give an empty string, not a default folder.
    struct Case {
        int target;
        std::string expected;
    } cases[] = {{5, PathTools::StreamPath() + "/Android/"},
                 {13, PathTools::StreamPath() + "/Android/"},
                 {9, PathTools::StreamPath() + "/IOS/"},
                 {0, ""},
                 {19, ""}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(PathTools::GetAssetOutPath(c.target), c.expected);
    }
}

TEST_F(PathToolsTest, GetSuffixTakesTheFirstKnownKindInTheLastPart) {
    // Only the text after the last dot is searched, and a known kind may stand anywhere in it,
    // which is how "png?v=2" gives png and "jsonp" gives json. If it holds two kinds, the order in
    // which they are tried decides, not their position.
    struct Case {
        const char* url;
        const char* suffix;
    } cases[] = {
        {"http://cdn.test/icons/coin.png", "png"},
        {"http://cdn.test/icons/coin.png?v=2", "png"},
        {"http://cdn.test/app/update.apk", "apk"},
        {"http://cdn.test/cfg/level.jsonp", "json"},
        {"http://cdn.test/a.oggmp3", "mp3"},     // mp3 is tried before ogg
        {"http://cdn.test/a.txtpng", "png"},     // png is tried before txt
        {"http://cdn.test/data.bin", "bin"},     // unknown: the part itself
        {"no-dot-at-all", "no-dot-at-all"},
        {"trailing.", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(PathTools::GetSuffix(c.url), c.suffix);
    }
}

TEST_F(PathToolsTest, GetFileNameIsTheBaseNameBeforeTheLastDot) {
    // Dots in folder names do not count, and a query after the extension goes away with it. A name
    // without a dot is returned whole.
    struct Case {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://cdn.test/icons/coin.png", "coin"},
        {"http://cdn.test/icons/coin.png?v=2", "coin"},
        {"coin.png", "coin"},
        {"http://cdn.test/a.b/c.d/e.png", "e"},
        {"icons/noext", "noext"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(PathTools::GetFileName(c.url), c.name);
    }
}

TEST_F(PathToolsTest, HashIsFnv1aAndStable) {
    // Empty input returns the starting value of 32-bit FNV-1a. The fixed numbers matter because
    // the hash names files on disk: a changed hash would no longer find those already saved.
    EXPECT_EQ(PathTools::StableHash(""), 2166136261u);
    EXPECT_EQ(PathTools::StableHash("a"), 0xE40C292Cu);
    EXPECT_EQ(PathTools::StableHash("foobar"), 0xBF9CF968u);
}

TEST_F(PathToolsTest, UrlsDifferingAfterTheSuffixGetTwoFilesInOneFolder) {
    // The hash covers the whole URL, query included, while the suffix is png for both.
    std::string a = PathTools::GetSavePath("http://cdn.test/icons/coin.png?v=1");
    std::string b = PathTools::GetSavePath("http://cdn.test/icons/coin.png?v=2");
    EXPECT_NE(a, b);
    EXPECT_EQ(fs::path(a).parent_path(), fs::path(download() + "/png"));
    EXPECT_EQ(fs::path(b).parent_path(), fs::path(download() + "/png"));
    // Asking for the save path has already created the folder, before any file is written.
    EXPECT_TRUE(fs::is_directory(download() + "/png"));
    EXPECT_EQ(fs::path(a).filename().string(),
              std::to_string(PathTools::StableHash("http://cdn.test/icons/coin.png?v=1")) + ".png");
    EXPECT_EQ(PathTools::GetLoadPath("http://cdn.test/icons/coin.png?v=1"), "file:///" + a);
}

TEST_F(PathToolsTest, HostileSuffixCannotLeaveTheDownloadFolder) {
    // The suffix is what follows the last dot, so here it can hold path separators. These are
    // dropped, "/etc/passwd" becoming "etcpasswd", and if nothing is left the folder is called
    // "unknown".
    struct Case {
        const char* url;
        const char* folder;
    } cases[] = {
        {"http://x/evil.png/../../../etc/passwd", "etcpasswd"},  // last part "/etc/passwd"
        {"http://x/a.b/..", "unknown"},                         // last part "" after ".."
        {"http://x/a./../../up", "up"},
        {"http://x/a.\\..\\..\\win", "win"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Normalising resolves any ".." by text alone, so a path that climbed out would show a
        // different parent below.
        fs::path saved = fs::path(PathTools::GetSavePath(c.url)).lexically_normal();
        EXPECT_EQ(saved.parent_path(), fs::path(download() + "/" + c.folder));
        EXPECT_EQ(saved.filename().string(),
                  std::to_string(PathTools::StableHash(c.url)) + "." + c.folder);
    }
    // Nothing appeared beside the download folder.
    for (auto& entry : fs::directory_iterator(dataDir_.path()))
        EXPECT_EQ(entry.path().filename(), "Download") << entry.path();
}

TEST_F(PathToolsTest, CreatePathMakesNestedFoldersOnce) {
    std::string dir = download() + "/a/b/c";
    PathTools::CreatePath(dir);
    // The second call finds the folder in place and must neither fail nor log.
    PathTools::CreatePath(dir);
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_FALSE(log_.contains("PathTools"));
}

}  // namespace
