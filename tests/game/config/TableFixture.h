#pragma once
// A headless engine whose asset folder is a scratch directory, so a test writes exactly the
// table resources it needs. Every table is forgotten before and after each test.

#include <filesystem>
#include <fstream>
#include <string>

#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

class TableTest : public testsupport::EngineTest {
protected:
    engine::EngineConfig makeConfig() override {
        auto c = EngineTest::makeConfig();
        c.assetDir = assets_.str();
        return c;
    }
    void SetUp() override {
        Singletons::resetAll();
        EngineTest::SetUp();
    }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
    }
    // Writes assets/<relative> (folders made as needed).
    void writeAsset(const std::string& relative, const std::string& text) {
        auto file = assets_.path() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    void writeTable(const std::string& name, const std::string& datas, const std::string& version = "1.0") {
        writeAsset("Config/" + name + ".json", R"({"version": ")" + version + R"(", "datas": )" + datas + "}");
    }
    bool logged(engine::LogLevel level, const std::string& a, const std::string& b = "") const {
        for (auto& r : log_.records())
            if (r.level == level && r.line.find(a) != std::string::npos && r.line.find(b) != std::string::npos) return true;
        return false;
    }

    testsupport::TempDir assets_;
};
