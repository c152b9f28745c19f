#pragma once
// Scene_Loading: logs in while a bar climbs one percent per 0.03 s up to the target of the
// steps done so far (index 0..6 -> 10, 30, 60, 80, 90, 95, 100). At 100 % it asks once per
// installation for consent ("key_agree_view" = 1), then asks the host for permissions; the
// host's answer reaches Main::goMain (the desktop host answers at once).
//
// A successful login counts one step, preloads the ads and asks at once for the play record
// "user_info", the update notice "update", the configuration "config" (with it the withdrawal
// set-up and the server day) and the lottery record; each answer counts one step. A newer
// version on the server holds the bar (at 60 % or 80 %) behind Panel_Update until it calls
// back. Answers that have not come "server.timeout" seconds after they were asked count as
// done, so the bar goes on with what it has; an open update dialog is still waited for.
//
// A failed (or timed-out) login moves the target to 95 % and shows the "LoginFail" view:
// "Btn_Retry" logs in again, "Btn_Offline" marks the run offline and lets the bar finish. The
// setting "login.autoOffline" = true takes the offline choice at once (demos, screenshots).
//
// The permission step starts the connectivity watch (NetWorkeTemp).

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/framework/view/SceneBase.h"

namespace engine::ui {
class Slider;
class Text;
}  // namespace engine::ui

class Scene_Loading : public SceneBase {
public:
    static constexpr const char* KEY_AGREE_VIEW = "key_agree_view";
    static constexpr float kStepSeconds = 0.03f;
    // Seconds an answer of the server is waited for (the setting "server.timeout"; a value that
    // is not a finite number in its range is refused for the default).
    static double AnswerTimeout();

    // The lottery record's request (filled by the lottery work); gets the step's completion.
    // Unset: the step is done at once.
    static inline std::function<void(std::function<void()> done)> GetLotteryRequest;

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

    // The login's outcome; on success the five requests of the start-up go out.
    void OnLogin(bool success, const std::string& reason);
    // The update step: stores the notice (UpdateNotice) and, when this version is below its
    // forced or latest version, shows Panel_Update, whose close completes the step; otherwise
    // the step completes at once. A null or unreadable notice counts as none.
    void OnUpdate(const nlohmann::json& update);

    // The start-up steps after the login, each counted once however often it reports.
    enum Step : unsigned { UserData = 1, Update = 2, Config = 4, WithDraw = 8, Lottery = 16 };
    bool stepDone(Step s) const { return (stepsDone_ & s) != 0; }

protected:
    void update(double dt) override;

private:
    void Login();
    void Requests();
    void Complete(Step s);
    void goMain();
    void Permission();

    unsigned stepsDone_ = 0;
    bool updateDialogOpen_ = false;
    // Seconds until the login (or, after it, the start-up's answers) stop being waited for;
    // negative when nothing is waited for.
    double answerWait_ = -1;
    bool waitingLogin_ = false;
    // Tells the answers of an abandoned login from those of the current one.
    int loginGeneration_ = 0;
    bool loginFailed_ = false;
    bool done_ = false;
    double wait_ = 0;
};
