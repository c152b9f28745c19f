#pragma once
// The settings dialog: music and sound switches, the legal pages and a mail to support through
// the host, the update check, and the account reset behind a confirmation ("Tip").
//
// Account reset: the play record's level, passed level and shop go to 0 and are saved, the
// server is asked to reset the money (ServerReset); once it has confirmed, every key of the
// local store is deleted and the application quits. A refusal wipes nothing: a fresh-looking
// local account over the server's old one would be a lie the player could not undo.

#include <functional>
#include <string>

#include "game/framework/view/PanelBase.h"

namespace engine::ui {
class Toggle;
class Text;
}  // namespace engine::ui

class Panel_Setting : public PanelBase {
public:
    static constexpr const char* kLatestTip = "已经是最新版本了！";
    static constexpr const char* kPrivacyTitle = "隐私协议";
    static constexpr const char* kTermsTitle = "服务协议";

    // Asks the server to reset the user's money and coins and calls done once it has confirmed;
    // the game's wiring sets it. Unset (a build without a server), the reset goes on at once.
    static inline std::function<void(std::function<void()> done)> ServerReset;

    std::string_view typeName() const override { return "Panel_Setting"; }

    engine::ui::Toggle* mMusic = nullptr;
    engine::ui::Toggle* mAudio = nullptr;
    engine::Node* mTip = nullptr;
    engine::ui::Text* mEmailValue = nullptr;

    void OnInitFront() override;
    void OnInit(const ParamList& args) override;
    void OnClick(engine::Node& target) override;

    // "mailto:<address>?subject=<product>-<version>-<device id>-<user id>", the subject URI-escaped.
    static std::string MailLink(const std::string& address);
    static std::string EscapeUri(std::string_view text);

protected:
    void DynamicMembers(DynamicLoad& d) override;
    // The way out; a skin without it counts as no skin.
    std::vector<std::string_view> RequiredNodes() const override { return {"Btn_Close"}; }

private:
    void CheckUpdate();
    void ResetAccount();
    bool listening_ = false;
};
