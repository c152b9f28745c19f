// The consent view at the end of the loading bar: its buttons, and a start-up whose consent skin
// is broken, which must go on rather than wait at 100 % with nothing to press.
#include "tests/game/app_startup/StartupFixture.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "game/app/settings/LegalPages.h"
#include "game/config/SysConfig.h"
#include "tests/support/game/BrokenAssets.h"

namespace {

using namespace startuptest;
using brokenassets::Break;

class ConsentView : public Startup {
protected:
    // Nothing here looks at pixels: the frames are not drawn, which keeps the bar quick.
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = Startup::makeConfig();
        c.drawFrames = false;
        return c;
    }
    // A fresh install up to the consent view (the login refused, offline chosen).
    void toConsent() {
        start();
        runBarToFailure();
        click("Btn_Offline");
        for (int i = 0; i < 20 && loading() && loading()->progress < 100; ++i) engine().step(0.03);
    }
    const std::vector<std::string>& opened() {
        return static_cast<engine::HeadlessBackend&>(engine().backend()).openedUrls();
    }
    // The "click" effects played so far.
    int clicks() {
        int played = 0;
        for (const auto& r : static_cast<engine::HeadlessBackend&>(engine().backend()).nullAudio().records())
            played += r.kind == engine::AudioRecord::Kind::Play && r.clip.find("click") != std::string::npos;
        return played;
    }
};

TEST_F(ConsentView, LegalLinksOpenTheBuildsPagesAndQuitDeclines) {
    const SysConfig& row = LegalPages::Row();
    ASSERT_FALSE(row.ysxy.empty());
    ASSERT_FALSE(row.fwxy.empty());
    ASSERT_NE(row.ysxy, row.fwxy);
    toConsent();
    ASSERT_NE(loading(), nullptr);
    ASSERT_NE(loading()->Vc, nullptr);
    ASSERT_TRUE(loading()->Vc->activeInHierarchy());

    // The same addresses the settings dialog opens; the view stays up and nothing is stored.
    const int silent = clicks();
    const std::pair<const char*, std::string> links[] = {{"Btn_ysxy", row.ysxy}, {"Btn_yhxy", row.fwxy}};
    for (const auto& [button, url] : links) {
        SCOPED_TRACE(button);
        const std::size_t before = opened().size();
        click(button);
        ASSERT_EQ(opened().size(), before + 1);
        EXPECT_EQ(opened().back(), url);
        ASSERT_NE(loading(), nullptr);
        EXPECT_TRUE(loading()->Vc->activeInHierarchy());
        EXPECT_EQ(engine().prefs().getInt(Scene_Loading::KEY_AGREE_VIEW), 0);
    }
    EXPECT_FALSE(engine().quitRequested());

    click("Btn_quit");
    EXPECT_TRUE(sent("ysxy_disagree"));
    EXPECT_FALSE(sent("ysxy_agree"));
    EXPECT_TRUE(engine().quitRequested());
    EXPECT_EQ(engine().prefs().getInt(Scene_Loading::KEY_AGREE_VIEW), 0) << "declining is not consent";
    EXPECT_FALSE(sent("home_show")) << "no permission step after a refusal";
    EXPECT_EQ(clicks(), silent) << "the loading scene plays no click of its own";
}

TEST_F(ConsentView, OnlyTheMainScenesButtonsClick) {
    toConsent();
    const int before = clicks();
    click("Btn_Go");
    ASSERT_NE(mainScene(), nullptr);
    EXPECT_EQ(clicks(), before) << "the consent view is the loading scene's";
    click("Btn_WithDraw");  // offline: the data-error tip, and the click
    EXPECT_EQ(clicks(), before + 1);
}

// The real asset folder with "Panel/Vc.json" broken one way per case.
class BrokenConsentSkin : public ConsentView, public ::testing::WithParamInterface<Break> {
protected:
    engine::EngineConfig makeConfig() override {
        engine::EngineConfig c = ConsentView::makeConfig();
        brokenassets::Make(assets_.path(), "Panel/Vc.json", GetParam());
        c.assetDir = assets_.str();
        return c;
    }
    testsupport::TempDir assets_;
};

TEST_P(BrokenConsentSkin, CountsAsNoConsentViewAndTheStartUpGoesOn) {
    toConsent();
    EXPECT_TRUE(logged("Btn_Go")) << "the missing nodes are named";
    runBarToEnd();
    EXPECT_EQ(loading(), nullptr) << "the loading scene waits with nothing to press";
    ASSERT_NE(mainScene(), nullptr);
    EXPECT_TRUE(sent("home_show"));
}

INSTANTIATE_TEST_SUITE_P(Breaks, BrokenConsentSkin, ::testing::ValuesIn(brokenassets::AllBreaks()),
                         [](const ::testing::TestParamInfo<Break>& p) { return std::string(brokenassets::NameOf(p.param)); });

}  // namespace
