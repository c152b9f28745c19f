#pragma once
// Fixture for the player store: a headless engine over a temp data directory, a wall clock the
// test sets (TimeUtils' now-source) in a fixed time zone, and restart(), which ends the run and
// starts a new one on the same data: every single instance is dropped and the engine (with the
// SQLite store it owns) is destroyed and built again, closing and reopening the database.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/util/TimeUtils.h"
#include "game/services/DotManager.h"
#include "tests/support/EngineFixture.h"

namespace datatest {

// Sets TZ for the scope and puts the previous zone back afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (previous_) setenv("TZ", previous_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    std::optional<std::string> previous_;
};

class StoreTest : public ::testing::Test {
protected:
    using DateTime = TimeUtils::DateTime;

    void SetUp() override {
        zone_ = std::make_unique<ZoneScope>("CST-8");  // UTC+8 without daylight saving
        Singletons::resetAll();
        now_ = TimeUtils::LocalTime(2024, 3, 7, 10, 0, 0);
        installClock();
        engine_ = std::make_unique<engine::Engine>(config());
    }

    void TearDown() override {
        Singletons::resetAll();
        engine_.reset();
        zone_.reset();
    }

    void restart() {
        Singletons::resetAll();
        engine_.reset();
        installClock();
        engine_ = std::make_unique<engine::Engine>(config());
    }

    void setNow(DateTime t) { now_ = t; }
    void setNow(int y, int mo, int d, int h = 10, int mi = 0, int s = 0) { now_ = TimeUtils::LocalTime(y, mo, d, h, mi, s); }
    void advance(std::chrono::seconds s) { now_ += s; }

    engine::Engine& engine() { return *engine_; }

public:
    // Names of the events that reached one service, in order.
    static std::vector<std::string> eventsTo(DotManager::Service service) {
        std::vector<std::string> names;
        for (const auto& e : DotManager::Instance().sentEvents())
            if (e.service == service) names.push_back(e.name);
        return names;
    }
    static std::vector<std::string> afEvents() { return eventsTo(DotManager::Service::Attribution); }
    static std::vector<std::string> tgaEvents() { return eventsTo(DotManager::Service::Analytics); }

    // The last value a user property was set to (null when never set).
    static nlohmann::json lastUserSet(const std::string& key) {
        nlohmann::json value;
        for (const auto& p : DotManager::Instance().userProperties())
            if (p.key == key && p.op == DotManager::PropertyOp::Set) value = p.value;
        return value;
    }

protected:
    testsupport::LogCapture log_;

private:
    void installClock() {
        TimeUtils::SetNowSource([this] { return now_; });
    }
    engine::EngineConfig config() {
        engine::EngineConfig c;
        c.backend = engine::BackendKind::Headless;
        c.manualClock = true;
        c.dataDir = dir_.str();
        return c;
    }

    std::unique_ptr<ZoneScope> zone_;
    testsupport::TempDir dir_;
    std::unique_ptr<engine::Engine> engine_;
    DateTime now_;
};

}  // namespace datatest
