/*
 * Clears the bridge and the singletons before the base set-up, and again before the base
 * tear-down, so nothing static carries over to the next test.
 */
#pragma once
// A headless engine with the host bridge reset around each test.

#include "game/framework/util/Singletons.h"
#include "game/services/AndroidSend.h"
#include "tests/support/EngineFixture.h"

class HostTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        Singletons::resetAll();
        AndroidSend::Reset();
        EngineTest::SetUp();
    }
    void TearDown() override {
        AndroidSend::Reset();
        Singletons::resetAll();
        EngineTest::TearDown();
    }
    // Both texts must be in the same record; an empty b matches whatever the line holds.
    bool logged(engine::LogLevel level, const std::string& a, const std::string& b = "") const {
        for (auto& r : log_.records())
            if (r.level == level && r.line.find(a) != std::string::npos && r.line.find(b) != std::string::npos) return true;
        return false;
    }
};
