// The development keys: F5 a rewarded video, F6 an interstitial, through the manager's queries.

#include "game/standins/ads/AdDebugKeys.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "game/services/ads/AdUnitId.h"
#include "game/standins/ads/AdScreenView.h"
#include "tests/game/services_ads/AdFixture.h"

namespace {

using adtest::AdTest;

TEST_F(AdTest, KeysShowARewardedVideoAndAnInterstitial) {
    struct Case {
        int key;
        bool rewarded;
    } cases[] = {{SDLK_F5, true}, {SDLK_F6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rewarded ? "F5" : "F6");
        // A fresh engine per key, so the screen opened by F5 cannot be taken for the one F6 should
        // open.
        restartWithSurface(1080, 1920);
        script().defaultShow = ShowOutcome{};
        installAdDebugKeys(engine());  // preloads the placements
        // Gives the preloaded ads time to arrive; a key pressed sooner would find nothing ready to
        // show.
        engine().stepFrames(2);
        engine().input().simulateKeyTap(c.key);
        engine().stepFrames(2);
        ASSERT_NE(sdk().screen(), nullptr);
        EXPECT_EQ(sdk().screen()->rewarded(), c.rewarded);
    }
}

// The fixture fills in unit ids, so they are blanked first. Installing the keys then supplies
// development ids and preloads with them, as the single load of dev_rv shows.
TEST_F(AdTest, KeysBringDevelopmentUnitIdsWhenTheSettingsHaveNone) {
    for (const char* field : {"rvID", "qpID", "bannerID", "ysID", "ctID"}) engine().settings().set(std::string("sys.1.") + field, "");
    installAdDebugKeys(engine());
    EXPECT_EQ(AdUnitId::AD_ID_REWARD(), "dev_rv");
    EXPECT_EQ(AdUnitId::AD_ID_NEW_INTERSTITIAL(), "dev_new_inter");
    EXPECT_EQ(sdk().loadCount("dev_rv"), 1);
}

}  // namespace
