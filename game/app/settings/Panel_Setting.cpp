/*
 * Fills the settings dialog from the audio switches and the package row, and picks the action for
 * a click by the clicked node's name. Btn_quit only shows the Tip node; Btn_cancel hides it and
 * Btn_yes starts the reset. The reset ends in a wipe-and-quit step that is handed to ServerReset
 * when that hook is set. Bound widgets are checked for null before use, so a skin may lack them.
 */
#include "game/app/settings/Panel_Setting.h"

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/app/settings/LegalPages.h"
#include "game/app/settings/UpdateNotice.h"
#include "game/config/SysConfig.h"
#include "game/data/MainData.h"
#include "game/data/UserNetData.h"
#include "game/framework/audio/AudioController.h"
#include "game/framework/util/SettingKeys.h"
#include "game/framework/view/DynamicLoad.h"
#include "game/framework/view/PanelMgr.h"
#include "game/framework/widgets/LogicTips.h"
#include "game/net/CommHttpDataManager.h"
#include "game/services/AndroidSend.h"
#include "game/services/ads/ChannelMa.h"

namespace {
const SysConfig& Row() { return LegalPages::Row(); }
}  // namespace

void Panel_Setting::OnInitFront() {
    PanelBase::OnInitFront();
    UseDialogDefaults(PanelName::Panel_Setting);
}

void Panel_Setting::DynamicMembers(DynamicLoad& d) {
    d.bind("ToggleMusic", mMusic);
    d.bind("ToggleAudio", mAudio);
    d.bind("Tip", mTip);
    d.bind("EmailValue", mEmailValue);
}

void Panel_Setting::OnInit(const ParamList& args) {
    PanelBase::OnInit(args);
    AudioController& audio = AudioController::Ins();
    // Set without notifying: on a re-show the listeners are already attached, and a plain set
    // could send the state just read back to the audio controller.
    if (mMusic) mMusic->setIsOnWithoutNotify(audio.MusicSwitch());
    if (mAudio) mAudio->setIsOnWithoutNotify(audio.SoundSwitch());
    if (!listening_) {
        // Once per dialog: a re-show of the open dialog calls OnInit again.
        listening_ = true;
        if (mMusic) mMusic->onValueChanged.add([](bool on) { AudioController::Ins().MusicSwitch(on); });
        if (mAudio) mAudio->onValueChanged.add([](bool on) { AudioController::Ins().SoundSwitch(on); });
    }
    if (mEmailValue) mEmailValue->setText(Row().email);
    // The confirmation starts hidden on each init, so a re-show does not bring back a question
    // left open.
    if (mTip) mTip->setActive(false);
}

void Panel_Setting::OnClick(engine::Node& target) {
    const std::string& n = target.name();
    if (n == "Btn_Close") {
        Close();
    } else if (n == "Btn_ysxy") {
        LegalPages::OpenPrivacy();
    } else if (n == "Btn_yhxy") {
        LegalPages::OpenTerms();
    } else if (n == "Btn_email") {
        AndroidSend::openWeb(MailLink(Row().email), "");
    } else if (n == "Btn_Levelup") {
        CheckUpdate();
    } else if (n == "Btn_quit") {
        if (mTip) mTip->setActive(true);
    } else if (n == "Btn_cancel") {
        if (mTip) mTip->setActive(false);
    } else if (n == "Btn_yes") {
        ResetAccount();
    }
}

// There are three outcomes: without a notice the click has no effect, a current version gets a tip
// and the dialog stays, and an older version swaps this dialog for the update dialog.
void Panel_Setting::CheckUpdate() {
    const UpdateNotice* notice = UpdateNotice::Known();
    if (!notice) return;
    if (IsLatest(AppVersionNumber(), *notice)) {
        LogicTips::Ins().AddTips(kLatestTip);
        return;
    }
    Close();
    PanelMgr::Instance().ShowPanel(PanelName::Panel_Update);
}

void Panel_Setting::ResetAccount() {
    UserNetInfo info = UserNetData::Instance().getUserNetInfo();
    info.levelId = 0;
    info.passLevel = 0;
    info.shopId = 0;
    UserNetData::Instance().saveUserInfo(info);
    engine::Engine* e = engine();
    // The step captures the engine pointer and not the dialog, since the server's answer may come
    // after this panel has gone. With a null engine it neither wipes nor quits.
    auto wipe = [e] {
        if (!e) return;
        if (!e->prefs().deleteAll()) engine::Log::error("Panel_Setting", "account reset: the local store was not wiped");
        e->quit(0);
    };
    if (ServerReset)
        ServerReset(wipe);
    else
        wipe();
}

std::string Panel_Setting::EscapeUri(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned: where char is signed, a byte from 0x80 up would be negative and
    // hex[c >> 4] would index before the table. A multi-byte UTF-8 character becomes one %XX group
    // per byte.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits come first, then the low four: a space is 0x20, so hex[2] and
            // hex[0] give "%20".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string Panel_Setting::MailLink(const std::string& address) {
    engine::Engine* e = engine::Engine::current();
    // Without a running engine the setting's fallback stands in, so the link can still be built.
    const std::string product = e ? e->settings().get(setting::AppProductName) : std::string(setting::AppProductName.fallback);
    const std::string subject = product + "-" + ChannelMa::appVersion() + "-" + AndroidSend::deviceUniqueId() + "-" +
                                std::to_string(CommHttpDataManager::Instance().getUserInfo().ID);
    return "mailto:" + address + "?subject=" + EscapeUri(subject);
}
