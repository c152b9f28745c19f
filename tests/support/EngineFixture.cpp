/*
 * Gives engine tests a setting of their own: captured log lines, a scratch directory and a
 * headless engine on a manual clock. SetUp builds the engine from makeConfig, which points it at
 * that directory. TearDown destroys it while the directory and the capture still exist, since
 * members go only afterwards.
 */
#include "tests/support/EngineFixture.h"

#include <atomic>
#include <random>
#include <unistd.h>

namespace testsupport {

LogCapture::LogCapture() {
    previous_ = engine::Log::setSink([this](const engine::LogRecord& r) { records_.push_back(r); });
}

// Puts back the sink that was active before, so nested captures must end in reverse order.
LogCapture::~LogCapture() { engine::Log::setSink(std::move(previous_)); }

bool LogCapture::contains(const std::string& fragment) const { return count(fragment) > 0; }

int LogCapture::count(const std::string& fragment) const {
    int n = 0;
    for (auto& r : records_) n += r.line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("shoplink-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

engine::EngineConfig EngineTest::makeConfig() {
    engine::EngineConfig c;
    c.backend = engine::BackendKind::Headless;
    c.manualClock = true;
    c.dataDir = dataDir_.str();
    return c;
}

void EngineTest::SetUp() { engine_ = std::make_unique<engine::Engine>(makeConfig()); }

void EngineTest::TearDown() { engine_.reset(); }

}  // namespace testsupport
