#pragma once
// Scene_Loading: logs in while a bar climbs one percent per 0.03 s up to the target of the
// steps done so far (index 0..6 -> 10, 30, 60, 80, 90, 95, 100). At 100 % it asks once per
// installation for consent ("key_agree_view" = 1), then asks the host for permissions; the
// host's answer reaches Main::goMain (the desktop host answers at once).
//
// No game server exists yet, so only the login is asked. A successful login counts the login
// step and the user data, configuration, withdrawal and lottery steps; the update step follows
// the answers it carries (OnLogin). A failed login moves the target to 95 % and shows the
// "LoginFail" view: "Btn_Retry" logs in again, "Btn_Offline" marks the run offline and lets the
// bar finish; offline there is no update notice. The setting "login.autoOffline" = true takes
// the offline choice at once (demos, screenshots).
//
// The permission step starts the connectivity watch (NetWorkeTemp).

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/framework/view/SceneBase.h"

namespace engine::ui {
class Slider;
class Text;
}  // namespace engine::ui
class LoginClient;

class Scene_Loading : public SceneBase {
public:
    static constexpr const char* KEY_AGREE_VIEW = "key_agree_view";
    static constexpr float kStepSeconds = 0.03f;

    Scene_Loading();
    Scene_Loading(const Scene_Loading& o);
    ~Scene_Loading() override;
    std::string_view typeName() const override { return "Scene_Loading"; }

    int index = 0;
    int max = 10;
    int progress = 0;
    engine::ui::Slider* lodingSlider = nullptr;
    engine::ui::Text* sliderExplain = nullptr;
    engine::Node* Vc = nullptr;
    engine::Node* mBj = nullptr;
    engine::Node* mLogo = nullptr;
    engine::Node* loginFail = nullptr;

    // Target percentage for a number of completed steps.
    static int TargetFor(int completedSteps);

    void OnInitFront() override;
    void OnInit(const ParamList& args) override;
    void OnShowed() override;
    void OnClick(engine::Node& target) override;

    bool loginFailed() const { return loginFailed_; }

    // The login's outcome. `answers` holds the server's answers by key; "update" is the update
    // notice, {"data": {latest_version, force_version, path, title, des}} or that record itself.
    void OnLogin(bool success, const std::string& reason, const nlohmann::json& answers = nullptr);
    // The update step: stores the notice (UpdateNotice) and, when this version is below its
    // forced or latest version, shows Panel_Update, whose close completes the step; otherwise
    // the step completes at once. A null or unreadable notice counts as none.
    void OnUpdate(const nlohmann::json& update);

protected:
    void update(double dt) override;

private:
    void Login();
    void goMain();
    void Permission();

    std::unique_ptr<LoginClient> login_;
    bool loginFailed_ = false;
    bool done_ = false;
    double wait_ = 0;
};
