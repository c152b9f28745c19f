/*
 * Takes the player from login to the permission request behind a progress bar. Callbacks do not
 * move the bar themselves; they change index, and update turns index into a target that progress
 * climbs to. OnShowed starts Login, OnLogin judges the answer and starts Requests, and Complete
 * books each later answer. When progress reaches 100, update calls goMain, which leads to
 * Permission directly or through the consent buttons. Network callbacks hold a NodeRef and look
 * the component up again, since the scene may be gone when they run.
 */
#include "game/app/startup/Scene_Loading.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/app/settings/LegalPages.h"
#include "game/app/settings/NetWorkeTemp.h"
#include "game/app/settings/UpdateNotice.h"
#include "game/cashout/WithDrawManager.h"
#include "game/config/SysConfig.h"
#include "game/data/DataManager.h"
#include "game/data/MainData.h"
#include "game/data/UserNetData.h"
#include "game/framework/util/SettingKeys.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/framework/util/TimeUtils.h"
#include "game/framework/view/PanelMgr.h"
#include "game/net/OfflineManager.h"
#include "game/services/AndroidSend.h"
#include "game/services/DotManager.h"
#include "game/services/ads/AdManager.h"
#include "game/services/ads/ChannelMa.h"

namespace {
// Depth-first by name, inactive nodes included; null root (no skin yet) finds nothing.
engine::Node* findIn(engine::Node* root, std::string_view name) { return root ? root->findInChildren(name) : nullptr; }
}  // namespace

// The setting is read anew on each call; without a current engine its fallback is returned.
double Scene_Loading::AnswerTimeout() {
    engine::Engine* e = engine::Engine::current();
    return e ? e->settings().get(setting::ServerTimeout) : setting::ServerTimeout.fallback;
}

// Indexes 0 to 5 pick from the table and 6 or more gives 100, so a count past the last step still
// fills the bar. After the login and two answers index is 3, and the bar may climb to 80.
int Scene_Loading::TargetFor(int completedSteps) {
    static constexpr int kTargets[] = {10, 30, 60, 80, 90, 95};
    if (completedSteps < 0) return kTargets[0];
    if (completedSteps >= 6) return 100;
    return kTargets[completedSteps];
}

void Scene_Loading::OnInitFront() {
    SceneBase::OnInitFront();
    mainSkinPath = "Scene/Scene_Loading";
}

// Parts are found by name and may be missing. Later uses test the pointer, so a skin without one
// of them still lets the start-up run.
void Scene_Loading::OnInit(const ParamList& args) {
    SceneBase::OnInit(args);
    engine::Node* s = skin();
    if (engine::Node* n = findIn(s, "lodingSlider")) lodingSlider = n->getComponent<engine::ui::Slider>();
    if (engine::Node* n = findIn(s, "sliderExplain")) sliderExplain = n->getComponent<engine::ui::Text>();
    Vc = findIn(s, "Vc");
    // A consent view that cannot be answered counts as none, so the start-up goes on.
    if (Vc && !ViewBase::HasNodes(Vc, "Scene_Loading: consent view Vc", {"Btn_Go", "Btn_quit", "Btn_ysxy", "Btn_yhxy"})) {
        Vc->setActive(false);
        Vc = nullptr;
    }
    mBj = findIn(s, "bg");
    mLogo = findIn(s, "logo");
    loginFail = findIn(s, "LoginFail");
    if (!lodingSlider || !sliderExplain) engine::Log::warn("Scene_Loading", "the skin has no lodingSlider/sliderExplain");
    if (lodingSlider) {
        // With a range of 100, update can write progress to the slider without scaling.
        lodingSlider->setMaxValue(100);
        lodingSlider->setValueWithoutNotify(0);
    }
    if (sliderExplain) sliderExplain->setText("0%");
    if (Vc) Vc->setActive(false);
    if (loginFail) loginFail->setActive(false);
}

void Scene_Loading::OnShowed() { Login(); }

// Starts one login attempt, on showing and again from Btn_Retry. Raising loginGeneration_ makes
// answers to earlier attempts stale, and answerWait_ starts the countdown that update turns into a
// failed login.
void Scene_Loading::Login() {
    loginFailed_ = false;
    if (loginFail) loginFail->setActive(false);
    const int generation = ++loginGeneration_;
    waitingLogin_ = true;
    answerWait_ = AnswerTimeout();
    // The answer may come after the scene is gone, or after a time-out gave up on it.
    engine::NodeRef self = &node();
    CommHttpManager::Instance().login([self, generation](bool ok, std::optional<CommLoginResponse>) {
        auto* scene = self ? self->getComponent<Scene_Loading>() : nullptr;
        // After a time-out OnLogin has cleared waitingLogin_, so a late success is dropped here.
        // Otherwise it would raise index on top of the 5 set by the failure.
        if (!scene || scene->loginGeneration_ != generation || !scene->waitingLogin_) return;
        scene->OnLogin(ok, ok ? "" : "the server refused or could not be reached");
    });
}

// Ends the login wait for success, refusal and time-out alike. With answerWait_ at -1, update
// counts nothing down until Requests or a new Login sets it again.
void Scene_Loading::OnLogin(bool success, const std::string& reason) {
    waitingLogin_ = false;
    answerWait_ = -1;
    const auto now = TimeUtils::Now().time_since_epoch();
    // Written before the outcome is tested, so a failed login records its time as well.
    DotManager::Instance().userSet("last_login_new",
                                   static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
    if (!success) {
        engine::Log::warn("Scene_Loading", "login failed: " + reason);
        // Index 5 means a target of 95: the bar still climbs but cannot reach 100, so goMain is
        // not called while index stays there.
        index = 5;
        // Demos and screenshots: the setting plays offline without asking.
        if (engine()->settings().get(setting::LoginAutoOffline)) {
            // The five requests are not sent on this path, so index is set to 6 directly to let
            // the bar finish.
            OfflineManager::Instance().isOffLine(true);
            index = 6;
            return;
        }
        loginFailed_ = true;
        return;
    }
    loginFailed_ = false;
    if (loginFail) loginFail->setActive(false);
    // The ads are preloaded only for a player the server knows.
    AdManager::Instance().initAd();
    ++index;
    Requests();
}

// Each step has its own bit, so an answer arriving after the time-out already completed its step
// is not counted twice. With UserData and Config done stepsDone_ is 1 | 4 = 5; another Config is
// ignored because 5 & 4 is not zero.
void Scene_Loading::Complete(Step s) {
    if (stepsDone_ & s) return;
    stepsDone_ |= s;
    ++index;
}

// The answers may come in any order, so index counts how many are done and not which. The state is
// cleared first because a step can complete before this method returns, as Lottery does when its
// hook is unset. One countdown covers all five.
void Scene_Loading::Requests() {
    stepsDone_ = 0;
    updateDialogOpen_ = false;
    answerWait_ = AnswerTimeout();
    engine::NodeRef self = &node();
    auto scene = [self]() -> Scene_Loading* { return self ? self->getComponent<Scene_Loading>() : nullptr; };
    const CommLoginResponse login = CommHttpDataManager::Instance().getUserInfo();

    CommHttpManager::Instance().getUserData<UserNetInfo>(
        UserNetData::kServerKey, [scene, login](bool ok, std::optional<UserNetInfo> info) {
            // A failed or empty answer leaves the stored record alone, and the step completes
            // below all the same.
            if (ok && info) {
                // The server's copy is stored as it is, not uploaded back.
                info->needAsync = false;
                DotManager::Instance().userSet("user_red_envelope_total", info->totalMoney.toString());
                // The login's money times 10000 as a whole number: 1.2345 is sent as 12345.
                DotManager::Instance().userSet("user_red_envelope_profit",
                                               (login.money * 10000).roundTo(0).wholePart());
                UserNetData::Instance().saveUserInfo(*info);
            }
            if (Scene_Loading* s = scene()) s->Complete(UserData);
        });

    CommHttpManager::Instance().getUpdate("update", [scene] {
        Scene_Loading* s = scene();
        if (!s) return;
        // Without update information a null value goes on to OnUpdate, which completes the step
        // without a dialog.
        const auto& info = CommHttpDataManager::Instance().updateInfo;
        s->OnUpdate(info ? nlohmann::json{{"latest_version", info->latest_version},
                                          {"force_version", info->force_version},
                                          {"path", info->path},
                                          {"title", info->title},
                                          {"des", info->des}}
                         : nlohmann::json());
    });

    CommHttpManager::Instance().getConfig("config", [scene, login] {
        // The withdrawal set-up begins only with this answer and reports as a step of its own. If
        // the answer never comes, the countdown in update completes both.
        if (Scene_Loading* s = scene()) s->Complete(Config);
        DotManager::Instance().userSet("user_type", ChannelMa::Instance().getTestType());
        const SysConfig& row = SysConfig::GetOrFallback(
            static_cast<int>(MainData::Instance() ? MainData::Instance()->packageType : PackageType::defaul));
        WithDrawManager::Instance().init(HttpConstant::BaseUrl(NetIdentity::serverType()), std::to_string(login.ID),
                                         std::to_string(login.app_id), row.packageName, NetIdentity::serverAppKey(),
                                         row.wd_config, login.openid, [scene] {
                                             if (Scene_Loading* s = scene()) s->Complete(WithDraw);
                                         });
    });

    if (GetLotteryRequest) {
        GetLotteryRequest([scene] {
            if (Scene_Loading* s = scene()) s->Complete(Lottery);
        });
    } else {
        Complete(Lottery);
    }
}

namespace {
// A notice field as text: the server sends the versions as text, a number is taken as well.
std::string field(const nlohmann::json& j, const char* key) {
    // A missing key and values such as null, true or 1.5 give an empty text instead of an
    // exception; a version sent as 12 becomes "12".
    auto it = j.find(key);
    if (it == j.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return "";
}
}  // namespace

// The fields may lie in the record itself or under "data", and body points at whichever holds
// them. Each path either completes the Update step or leaves that to the dialog's callback.
void Scene_Loading::OnUpdate(const nlohmann::json& update) {
    const nlohmann::json* body = &update;
    if (update.is_object())
        if (auto it = update.find("data"); it != update.end() && it->is_object()) body = &*it;
    if (!body->is_object()) {
        if (!update.is_null()) engine::Log::warn("Scene_Loading", "update notice is not a record: " + update.dump());
        Complete(Update);
        return;
    }
    UpdateNotice notice{field(*body, "title"), field(*body, "des"), field(*body, "path"), field(*body, "force_version"),
                        field(*body, "latest_version")};
    // Stored before the dialog opens, because ShowPanel is handed only the callback and not the
    // notice.
    UpdateNotice::Set(notice);
    const int version = AppVersionNumber();
    // Both versions must be reached. If this build counts as 105 and the notice as 100 (forced)
    // and 110 (latest), the second test fails and the dialog opens.
    if (version >= NoticeVersion(notice.force_version) && version >= NoticeVersion(notice.latest_version)) {
        Complete(Update);
        return;
    }
    // The bar waits for the dialog; the scene may be gone by the time it closes.
    engine::NodeRef self = &node();
    std::function<void()> done = [self] {
        if (auto* scene = self ? self->getComponent<Scene_Loading>() : nullptr) {
            scene->updateDialogOpen_ = false;
            scene->Complete(Update);
        }
    };
    // Set before ShowPanel: if the callback ran during that call, setting the flag afterwards
    // would leave it on with no dialog open.
    updateDialogOpen_ = true;
    if (!PanelMgr::Instance().ShowPanel(PanelName::Panel_Update, ParamList{done})) {
        engine::Log::warn("Scene_Loading", "the update dialog did not open; loading goes on");
        updateDialogOpen_ = false;
        Complete(Update);
    }
}

// Runs two clocks: answerWait_ limits the wait for the server, with waitingLogin_ telling whether
// the login or the later answers are meant, and wait_ gathers frame time for the bar.
void Scene_Loading::update(double dt) {
    if (answerWait_ >= 0) {
        answerWait_ -= dt;
        if (answerWait_ < 0) {
            if (waitingLogin_) {
                OnLogin(false, "no answer within " + std::to_string(AnswerTimeout()) + " s");
            } else {
                // What has not come by now is not waited for; the bar goes on without it.
                static constexpr std::pair<Step, const char*> kSteps[] = {
                    {UserData, "user data"}, {Update, "update notice"}, {Config, "configuration"},
                    {WithDraw, "withdrawal set-up"}, {Lottery, "lottery record"}};
                for (auto [step, what] : kSteps) {
                    // An open dialog is passed over for good, as answerWait_ is negative from now
                    // on; its callback completes the step.
                    if (stepDone(step) || (step == Update && updateDialogOpen_)) continue;
                    engine::Log::warn("Scene_Loading", std::string("no ") + what + " in time; going on without it");
                    Complete(step);
                }
            }
        }
    }
    if (done_) return;
    // The failure message waits for the bar to reach the failed login's target.
    if (loginFailed_ && progress >= TargetFor(5) && loginFail && !loginFail->activeSelf()) loginFail->setActive(true);
    wait_ += dt;
    // A long frame runs several ticks: 0.1 s gives three of 0.03 s and leaves about 0.01 s for the
    // next frame.
    while (wait_ >= kStepSeconds && !done_) {
        wait_ -= kStepSeconds;
        max = TargetFor(index);
        if (progress < max) ++progress;
        if (lodingSlider) lodingSlider->setValueWithoutNotify(static_cast<float>(progress));
        if (sliderExplain) sliderExplain->setText(std::to_string(progress) + "%");
        if (progress >= 100) {
            // Set before goMain so that no later tick or frame calls it again while the consent
            // view is open.
            done_ = true;
            goMain();
        }
    }
}

// Consent stored in an earlier run skips the view. Otherwise the flow rests here until OnClick
// receives Btn_Go or Btn_quit.
void Scene_Loading::goMain() {
    if (engine()->prefs().getInt(KEY_AGREE_VIEW) == 1) return Permission();
    if (Vc) {
        Vc->setActive(true);
    } else {
        engine::Log::warn("Scene_Loading", "no consent view in the skin, going on");
        Permission();
    }
}

// The permission request comes last because the host may answer at once, and the start-up then
// moves on.
void Scene_Loading::Permission() {
    NetWorkeTemp::Ins().Init();
    if (DataManager::isFirstLogin()) DotManager::Instance().TGAsendEvent("first_home_show");
    DotManager::Instance().TGAsendEvent("home_show");
    // Its answer comes back to Main::goMain.
    AndroidSend::requestPermission();
}

void Scene_Loading::OnClick(engine::Node& target) {
    const std::string& name = target.name();
    if (name == "Btn_ysxy") {
        LegalPages::OpenPrivacy();
    } else if (name == "Btn_yhxy") {
        LegalPages::OpenTerms();
    } else if (name == "Btn_quit") {
        DotManager::Instance().TGAsendEvent("ysxy_disagree");
        engine()->quit();
    } else if (name == "Btn_Go") {
        DotManager::Instance().TGAsendEvent("ysxy_agree");
        // A failed store does not stop the player now, but the next start asks for consent again.
        if (!engine()->prefs().setInt(KEY_AGREE_VIEW, 1)) engine::Log::warn("Scene_Loading", "consent not stored");
        if (Vc) Vc->setActive(false);
        Permission();
    } else if (name == "Btn_Retry") {
        Login();
    } else if (name == "Btn_Offline") {
        if (loginFail) loginFail->setActive(false);
        // Cleared together with the view, because update would otherwise show it again on the next
        // frame.
        loginFailed_ = false;
        OfflineManager::Instance().isOffLine(true);
        index = 6;
    }
}
