/*
 * Works the settings dialog through its buttons and checks the effects outside it: stored audio
 * switches, pages handed to the host, the update dialog, and the account reset. The helper shows
 * the panel and steps a frame before a test touches its widgets. The host records what it is asked
 * to open, so the tests compare recorded calls. The update notice and the server reset are static
 * hooks, which the tests set before the click that uses them.
 */
#include "game/app/settings/Panel_Setting.h"

#include <gtest/gtest.h>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/config/SysConfig.h"
#include "game/data/UserNetData.h"
#include "game/framework/audio/AudioController.h"
#include "tests/game/app_settings/SettingsFixture.h"

namespace {

class PanelSettingTest : public settingstest::SettingsScene {
protected:
    Panel_Setting* openSetting() {
        // The cast fits because the panel is requested by the matching name. A null result stays
        // null through it, which callers check before they use the pointer.
        auto* p = static_cast<Panel_Setting*>(panels().ShowPanel(PanelName::Panel_Setting));
        frame();
        return p;
    }
    const SysConfig& row() { return SysConfig::GetOrFallback(1); }
};

TEST_F(PanelSettingTest, TogglesShowAndSetTheStoredSwitches) {
    // Switching off only the music makes the two switches differ, so a toggle wired to the wrong
    // one would show.
    AudioController::Ins().MusicSwitch(false);
    Panel_Setting* p = openSetting();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->mMusic, nullptr);
    ASSERT_NE(p->mAudio, nullptr);
    EXPECT_FALSE(p->mMusic->isOn()) << "the toggle starts from the stored music switch";
    EXPECT_TRUE(p->mAudio->isOn());

    click(p->mMusic->node());
    click(p->mAudio->node());
    EXPECT_TRUE(AudioController::Ins().MusicSwitch());
    EXPECT_FALSE(AudioController::Ins().SoundSwitch());

    // A second open of the same dialog must not add a second listener (one click, one change).
    panels().ShowPanel(PanelName::Panel_Setting);
    frame();
    // The first click had switched sound off, so exactly one more change brings it back on.
    click(p->mAudio->node());
    EXPECT_TRUE(AudioController::Ins().SoundSwitch());
    EXPECT_TRUE(p->mAudio->isOn());
}

TEST_F(PanelSettingTest, LegalPagesAndMailGoThroughTheHost) {
    engine().settings().set("app.version", "1.0.3");
    struct Case {
        const char* button;
        std::string url;
        std::string title;
    };
    // The two legal texts open as titled pages with their link from the config row. Mail takes the
    // same way through the host, as a mailto link with an empty title.
    const Case cases[] = {
        {"Btn_ysxy", row().ysxy, Panel_Setting::kPrivacyTitle},
        {"Btn_yhxy", row().fwxy, Panel_Setting::kTermsTitle},
        {"Btn_email", Panel_Setting::MailLink(row().email), ""},
    };
    Panel_Setting* p = openSetting();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->mEmailValue->text(), row().email);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Pages of the previous button are dropped, so entry 0 below belongs to this one.
        host_->pages.clear();
        clickNamed(PanelName::Panel_Setting, c.button);
        ASSERT_EQ(host_->pages.size(), 1u);
        EXPECT_EQ(host_->pages[0].first, c.url);
        EXPECT_EQ(host_->pages[0].second, c.title);
        EXPECT_TRUE(panels().isShowPanel(PanelName::Panel_Setting)) << "the dialog stays open";
    }
    const std::string mail = Panel_Setting::MailLink("help@shop.example");
    // Searching backwards from position 0 can only match at the very start, so this is a
    // starts-with check.
    EXPECT_EQ(mail.rfind("mailto:help@shop.example?subject=", 0), 0u) << mail;
    // The app version set at the top appears unchanged in the subject, because digits, dots and
    // hyphens need no escaping.
    EXPECT_NE(mail.find("-1.0.3-"), std::string::npos) << mail;
    EXPECT_EQ(mail.find(' '), std::string::npos) << "the subject is escaped: " << mail;
}

TEST_F(PanelSettingTest, SettingsDialogsPlayNoClickOfTheirOwn) {
    // Only the main scene's base handler plays "click"; a dialog's buttons stay silent.
    auto& device = static_cast<engine::HeadlessBackend&>(engine().backend()).nullAudio();
    // Counts the play records whose clip name contains "click". The condition is a bool, so each
    // record adds 0 or 1.
    auto clicks = [&device] {
        int played = 0;
        for (const auto& r : device.records())
            played += r.kind == engine::AudioRecord::Kind::Play && r.clip.find("click") != std::string::npos;
        return played;
    };
    const std::pair<PanelName, const char*> cases[] = {{PanelName::Panel_Setting, "Btn_ysxy"},
                                                       {PanelName::Panel_Setting, "Btn_Close"},
                                                       {PanelName::Panel_Disconnected, "Btn_Close"}};
    for (const auto& [panel, button] : cases) {
        SCOPED_TRACE(std::string(PanelNameText(panel)) + " " + button);
        ASSERT_NE(panels().ShowPanel(panel), nullptr);
        frame();
        // The device's records may already hold clicks from earlier, so the count is compared with
        // its value just before the button is pressed.
        const int before = clicks();
        const std::size_t pages = host_->pages.size();
        clickNamed(panel, button);
        // Without this check a click that missed its button would pass the silence check as well.
        // Either a new page reached the host or the dialog closed.
        EXPECT_TRUE(host_->pages.size() > pages || !panels().isShowPanel(panel))
            << "the button did its work";
        EXPECT_EQ(clicks(), before);
        // Btn_ysxy leaves the dialog open, so it is destroyed here and the next case starts with a
        // new one.
        panels().DestroyPanel(panel);
        frame();
    }
}

TEST_F(PanelSettingTest, EscapesEverythingButUnreservedCharacters) {
    // Escaping works on bytes: the Chinese character is three bytes in UTF-8 and gives three
    // groups. A space becomes %20, not a plus sign, and an empty text stays empty.
    const std::pair<std::string, std::string> cases[] = {
        {"Shop-1.0.3_x~", "Shop-1.0.3_x~"},
        {"a b&c", "a%20b%26c"},
        {"店", "%E5%BA%97"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Panel_Setting::EscapeUri(in), out) << in;
}

TEST_F(PanelSettingTest, UpdateCheckFollowsTheNotice) {
    engine().settings().set("app.version", "1.0.3");
    struct Case {
        const char* name;
        std::optional<UpdateNotice> notice;
        bool settingStays;
        bool updateOpens;
    };
    // Version 1.0.3 counts as 103. A latest value of 103 is therefore already installed and the
    // settings stay open, while 104 closes them and opens the update dialog.
    const Case cases[] = {
        {"no notice known", std::nullopt, true, false},
        {"already latest", UpdateNotice{"t", "d", "u", "100", "103"}, true, false},
        {"newer exists", UpdateNotice{"t", "d", "u", "100", "104"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateNotice::Set(c.notice);
        ASSERT_NE(openSetting(), nullptr);
        clickNamed(PanelName::Panel_Setting, "Btn_Levelup");
        engine().step(0.6);
        // Visibility is read only after 0.6 s of engine time, so a close that takes a moment is
        // counted too.
        EXPECT_EQ(panels().isShowPanel(PanelName::Panel_Setting), c.settingStays);
        EXPECT_EQ(panels().isShowPanel(PanelName::Panel_Update), c.updateOpens);
        panels().DestroyPanel(PanelName::Panel_Setting);
        panels().DestroyPanel(PanelName::Panel_Update);
        frame();
    }
}

TEST_F(PanelSettingTest, AccountResetWaitsForTheServerThenWipesAndQuits) {
    UserNetInfo info = UserNetData::Instance().getUserNetInfo();
    // Non-zero values are stored first, so that the zeros seen in the server hook prove the record
    // was reset.
    info.shopId = 3;
    info.levelId = 7;
    info.passLevel = 6;
    UserNetData::Instance().saveUserInfo(info);
    ASSERT_TRUE(engine().prefs().setString("key_other", "kept until the wipe"));

    std::function<void()> answer;
    // The hook stores the callback and does not call it, so the test can look at the state while
    // the answer is pending. It captures locals by reference, which is why it is cleared at the
    // end of the test.
    Panel_Setting::ServerReset = [&](std::function<void()> done) {
        // What the server is asked for happens after the play record was zeroed.
        UserNetInfo now = UserNetData::Instance().getUserNetInfo();
        EXPECT_EQ(now.shopId, 0);
        EXPECT_EQ(now.levelId, 0);
        EXPECT_EQ(now.passLevel, 0);
        answer = std::move(done);
    };
    Panel_Setting* p = openSetting();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->mTip->activeSelf());
    clickNamed(PanelName::Panel_Setting, "Btn_quit");
    EXPECT_TRUE(p->mTip->activeSelf());
    // Cancelling only hides the confirmation again; the reset starts with Btn_yes alone.
    clickNamed(PanelName::Panel_Setting, "Btn_cancel");
    EXPECT_FALSE(p->mTip->activeSelf());
    EXPECT_FALSE(engine().quitRequested());

    clickNamed(PanelName::Panel_Setting, "Btn_quit");
    clickNamed(PanelName::Panel_Setting, "Btn_yes");
    ASSERT_TRUE(answer) << "the server was asked";
    // Until the answer arrives the stored preferences are intact and no quit is requested, so a
    // slow server does not lead to an early wipe.
    EXPECT_EQ(engine().prefs().getString("key_other"), "kept until the wipe");
    EXPECT_FALSE(engine().quitRequested());

    answer();  // a failed answer goes the same way
    // The fallback "gone" is returned when the key has no value, which tells a wiped store from
    // one that still holds the old text.
    EXPECT_EQ(engine().prefs().getString("key_other", "gone"), "gone");
    EXPECT_TRUE(engine().quitRequested());
    Panel_Setting::ServerReset = nullptr;
}

TEST_F(PanelSettingTest, AccountResetWithoutAServerStillWipesAndQuits) {
    ASSERT_TRUE(engine().prefs().setString("key_other", "x"));
    // With no hook there is no answer to wait for, so the wipe and the quit request are expected
    // right after the click.
    Panel_Setting::ServerReset = nullptr;
    ASSERT_NE(openSetting(), nullptr);
    clickNamed(PanelName::Panel_Setting, "Btn_quit");
    clickNamed(PanelName::Panel_Setting, "Btn_yes");
    EXPECT_EQ(engine().prefs().getString("key_other", "gone"), "gone");
    EXPECT_TRUE(engine().quitRequested());
}

TEST_F(PanelSettingTest, Screenshot) {
    ASSERT_NE(openSetting(), nullptr);
    frame(2);
    EXPECT_TRUE(engine().screenshot(screenshotPath("Panel_Setting.png").string()));
    clickNamed(PanelName::Panel_Setting, "Btn_quit");
    frame(2);
    EXPECT_TRUE(engine().screenshot(screenshotPath("Panel_Setting_reset.png").string()));
}

}  // namespace
