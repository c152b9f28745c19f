// The game program as a player starts it: command line in, exit code and messages out.
#include "apps/shoplink/Program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/shoplink/Screenshot.h"
#include "engine/loop/Engine.h"
#include "engine/render/Image.h"
#include "engine/store/DirectoryLock.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

// The code starts at -1, which none of the cases here expects, so a result that was never filled
// in cannot pass for success.
struct Ran {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the program inside the test process with string streams in place of the console, so the
// exit code and both outputs can be compared.
Ran run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    Ran r;
    r.code = shoplink::runShoplink(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// The names come in whatever order the directory gives them. The callers expect a single entry, so
// they need no sorting.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

// Each test gets its own data and screenshot directories. They are kept apart so that the listing
// of shots_ holds pictures and nothing the game stores.
class Program : public ::testing::Test {
protected:
    // A headless demo run of one frame in this test's data directory, then `more`.
    std::vector<std::string> demo(std::vector<std::string> more) const {
        std::vector<std::string> args = {"--headless", "--demo", "--frames", "1", "--data-dir", data_.str()};
        // The extra flags go last, after the fixed ones, so a case only has to name what it
        // changes.
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    testsupport::LogCapture logs_;
    testsupport::TempDir data_;
    testsupport::TempDir shots_;
};

// Code 2 answers a command line that cannot be used, code 1 a run that started from good arguments
// but failed, and 0 success.
TEST_F(Program, ExitCodesSayWhetherItWorked) {
    const std::string shots = shots_.str();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        std::string said;  // in err, or in out when the code is 0
    };
    const Case cases[] = {
        {"help", {"--help"}, 0, "Usage: shoplink"},
        {"empty data directory", {"--data-dir", ""}, 2, "--data-dir needs a value, got an empty one"},
        {"empty settings file", {"--settings", ""}, 2, "--settings needs a value"},
        {"empty screenshot name", {"--screenshot", ""}, 2, "--screenshot needs a value"},
        {"picture too large", {"--headless", "--size", "5000x9000"}, 2, "--size needs WxH"},
        {"screenshot to a device", demo({"--screenshot", "/dev/full"}), 1, "/dev/full is not a regular file"},
        {"screenshot to a directory", demo({"--screenshot", shots}), 1, "is not a regular file"},
        {"screenshot into a missing directory", demo({"--screenshot", shots + "/none/shot.png"}), 1,
         "could not write the screenshot"},
        {"screenshot written", demo({"--screenshot", shots + "/shot.png"}), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ran r = run(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        // The text is sought in the stream that belongs to the outcome. An empty said is found in
        // every string, so the last case checks only its code.
        EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.said), std::string::npos) << r.out << r.err;
    }
    // The cases share this directory, so after three failed screenshots and one written only the
    // good picture may be there.
    EXPECT_EQ(entries(shots_.path()), std::vector<std::string>{"shot.png"}) << "no temporary file is left behind";
}

// Headless, --size is the picture's size; without it the picture keeps the design size.
TEST_F(Program, HeadlessPicturesTakeTheirSizeFromTheFlag) {
    struct Case {
        std::vector<std::string> size;
        int width, height;
    };
    const Case cases[] = {{{}, 1080, 1920}, {{"--size", "720x1280"}, 720, 1280}};
    for (const Case& c : cases) {
        // The width is part of the name, so the two cases write shot-1080.png and shot-720.png and
        // neither reads the other's picture.
        const fs::path shot = shots_.path() / ("shot-" + std::to_string(c.width) + ".png");
        std::vector<std::string> more = c.size;
        more.insert(more.end(), {"--screenshot", shot.string()});
        Ran r = run(demo(more));
        ASSERT_EQ(r.code, 0) << r.err;
        engine::Image picture;
        ASSERT_TRUE(engine::loadImageFile(shot.string(), picture));
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
    }
}

// The test holds the directory's lock itself, in place of a first running game.
TEST_F(Program, ASecondGameOnTheSameDataDirectoryRefusesToStart) {
    engine::DirectoryLock first;
    ASSERT_EQ(first.lock(data_.path()), engine::DirectoryLock::Result::Locked);
    Ran second = run(demo({}));
    EXPECT_EQ(second.code, 1);
    EXPECT_NE(second.err.find("another ShopLink is running on " + data_.str()), std::string::npos) << second.err;

    // With the lock released the same arguments must work, which shows that the lock alone caused
    // the refusal and that the refused run left nothing in the way.
    first.unlock();
    Ran after = run(demo({}));
    EXPECT_EQ(after.code, 0) << after.err;
}

// A failed screenshot leaves an older picture of that name as it was.
TEST(Screenshot, AFailedWriteLeavesTheOldFile) {
    testsupport::LogCapture logs;
    testsupport::TempDir dir;
    const fs::path target = dir.path() / "shot.png";
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the screenshot is tried.
    std::ofstream(target) << "older picture";
    engine::EngineConfig config;
    config.dataDir = dir.str() + "/data";
    config.drawFrames = false;  // nothing to save
    engine::Engine engine(config);
    engine.stepFrames(1);
    std::string error;
    // No frame was drawn, so there is no picture to save and the write must report failure with a
    // reason.
    EXPECT_FALSE(shoplink::writeScreenshot(engine, target.string(), error));
    EXPECT_FALSE(error.empty());
    std::ifstream in(target);
    std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, "older picture");
    // The whole directory is compared, so a half-written temporary file beside the picture would
    // fail the test too.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"shot.png"});
}

}  // namespace
