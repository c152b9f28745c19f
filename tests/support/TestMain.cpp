// Entry point of every test program: headless SDL drivers, quiet logs (SHOPLINK_TEST_LOG=1
// shows them), the sanitizers' options, then GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Log.h"

#ifdef SHOPLINK_ASAN_EXTRA
// ASAN_OPTIONS from the environment still apply on top of these.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=1:include_if_exists=" SHOPLINK_ASAN_EXTRA;
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
#endif

// Defined by the programs that need set-up once every static object exists (the game's test
// set-up); absent elsewhere.
extern "C" void shoplinkProgramStarts() __attribute__((weak));

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* show = std::getenv("SHOPLINK_TEST_LOG");
    engine::Log::setEcho(show && *show == '1');
    if (shoplinkProgramStarts) shoplinkProgramStarts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
