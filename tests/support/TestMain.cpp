// Entry point of every test program: headless SDL drivers, quiet logs (SHOPLINK_TEST_LOG=1
// shows them), then GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Log.h"

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* show = std::getenv("SHOPLINK_TEST_LOG");
    engine::Log::setEcho(show && *show == '1');
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
