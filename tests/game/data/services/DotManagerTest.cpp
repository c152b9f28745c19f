// Analytics routing: which service each DottingType reaches, and in which order.

#include "game/services/DotManager.h"

#include <gtest/gtest.h>

#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

namespace {

using Service = DotManager::Service;

TEST(DotManager, RoutesByDottingType) {
    testsupport::LogCapture log;
    struct Case {
        // Held as a number and cast at the call, so the table can also give 3, which reaches
        // neither service. For 0 the attribution record comes before the analytics one.
        int type;
        std::vector<Service> reached;
    } cases[] = {
        {0, {Service::Attribution, Service::Analytics}},
        {1, {Service::Attribution}},
        {2, {Service::Analytics}},
        {3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A new instance per case starts with an empty record, so the list read below holds this
        // case's events alone.
        Singletons::resetAll();
        DotManager::Instance().sendEvent("start", static_cast<DottingType>(c.type), {{"level_ID", 4}});
        std::vector<Service> reached;
        for (const auto& e : DotManager::Instance().sentEvents()) {
            EXPECT_EQ(e.name, "start");
            EXPECT_EQ(e.properties, (nlohmann::json{{"level_ID", 4}}));
            reached.push_back(e.service);
        }
        EXPECT_EQ(reached, c.reached);
    }
    Singletons::resetAll();
}

TEST(DotManager, KeepsOnlyTheNewestRecords) {
    testsupport::LogCapture log;
    Singletons::resetAll();
    // Tga reaches one service, so each call adds one record. Five more than the limit push out the
    // oldest five, e0 to e4, and e5 becomes the first.
    for (std::size_t i = 0; i < DotManager::kRecordLimit + 5; ++i)
        DotManager::Instance().sendEvent("e" + std::to_string(i), DottingType::Tga);
    auto sent = DotManager::Instance().sentEvents();
    ASSERT_EQ(sent.size(), DotManager::kRecordLimit);
    EXPECT_EQ(sent.front().name, "e5");
    Singletons::resetAll();
}

}  // namespace
