#pragma once
// Scene_Loading: logs in while a bar climbs one percent per 0.03 s up to the target of the
// steps done so far (index 0..6 -> 10, 30, 60, 80, 90, 95, 100). At 100 % it asks once per
// installation for consent ("key_agree_view" = 1), then asks the host for permissions; the
// desktop host answers at once, so Main::goMain follows directly.
//
// No game server exists yet, so only the login is asked; its success stands for the six steps.
// A failed login moves the target to 95 % and shows the "LoginFail" view: "Btn_Retry" logs in
// again, "Btn_Offline" marks the run offline and lets the bar finish.

#include <memory>
#include <string>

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

protected:
    void update(double dt) override;

private:
    void Login();
    void OnLogin(bool success, const std::string& reason);
    void goMain();
    void Permission();

    std::unique_ptr<LoginClient> login_;
    bool loginFailed_ = false;
    bool done_ = false;
    double wait_ = 0;
};
