/*
 * Checks when the offline flag sends its change message, by counting what a registered listener
 * hears while the flag is set several times.
 */
#include "game/net/OfflineManager.h"

#include <gtest/gtest.h>

#include "game/framework/msg/IMsgReceiver.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/util/Singletons.h"

namespace {

struct Listener : IMsgReceiver {
    int heard = 0;
};

TEST(OfflineManagerTest, GoingOfflineIsAnnouncedAndClearingIsSilent) {
    Singletons::resetAll();
    Listener l;
    MsgDispatcher::RegisterMsg(&l, OfflineManager::EVENT_CHANGE_OFFLINE, [&](const ParamList& p) {
        EXPECT_TRUE(p.empty());
        ++l.heard;
    });
    OfflineManager& off = OfflineManager::Instance();
    EXPECT_FALSE(off.isOffLine());
    // Each pair is the value to set and the total heard afterwards. The second true raises the
    // count from 1 to 2 although the flag does not change; the last false adds nothing.
    const std::pair<bool, int> steps[] = {{false, 0}, {true, 1}, {true, 2}, {false, 2}};
    for (const auto& [value, heard] : steps) {
        off.isOffLine(value);
        EXPECT_EQ(off.isOffLine(), value);
        EXPECT_EQ(l.heard, heard) << "after setting " << value;
    }
    // The listener lives on the stack, so it is unregistered before it goes out of scope.
    MsgDispatcher::CancelLogicMsg(&l, OfflineManager::EVENT_CHANGE_OFFLINE, true);
    Singletons::resetAll();
}

}  // namespace
