#pragma once
// Shared fixture: a headless engine on a manual clock with its own data directory, and a log
// recorder. Nothing sleeps; tests advance time with engine().step().

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"

namespace testsupport {

// Captures log lines for the lifetime of the object.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<engine::LogRecord>& records() const { return records_; }
    bool contains(const std::string& fragment) const;
    int count(const std::string& fragment) const;
    void clear() { records_.clear(); }

private:
    std::vector<engine::LogRecord> records_;
    engine::Log::Sink previous_;
};

// A fresh directory under the system temp dir, removed at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    engine::Engine& engine() { return *engine_; }
    virtual engine::EngineConfig makeConfig();

    TempDir dataDir_;
    LogCapture log_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace testsupport
