/*
 * Finds out who invited this installation and reports contributions to that inviter. Share::init
 * asks InstallAttribution for the install data, getInstallFinish reads the inviter's id from it,
 * and bindMaster sends it to the server and stores it as the master id only once confirmed. The
 * stored id, 0 while there is none, steers the rest: the search runs only while it is 0, and
 * activation and addContribute do nothing until it is set. An accepted activation must come before
 * addContribute sends anything. Share::getToken separately turns a WeChat login code into a
 * message with the answer.
 */
#include "game/share/Share.h"

#include <charconv>
#include <cstdlib>
#include <chrono>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/net/Http.h"
#include "game/config/SysConfig.h"
#include "game/data/LocalStore.h"
#include "game/data/MainData.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/SettingKeys.h"
#include "game/framework/util/Singletons.h"
#include "game/framework/util/TimeUtils.h"
#include "game/net/HttpClient.h"
#include "game/net/HttpSupport.h"
#include "game/net/LoginManager.h"
#include "game/net/ShareHttp.h"
#include "game/share/NewShareDataManger.h"
#include "game/share/ShareApi.h"
#include "game/share/SharePosters.h"
#include "protocol/Fields.h"
#include "protocol/InviteRecords.h"
#include "protocol/LegacyRecords.h"
#include "protocol/Wire.h"

namespace {
constexpr const char* kShareTag = "Share";

// A static inside the function is built on first use, so the slot is ready whatever order other
// files' globals are set up in.
std::shared_ptr<InstallAttribution>& slot() {
    static std::shared_ptr<InstallAttribution> s;
    return s;
}
void resetSlot() { slot().reset(); }
}  // namespace

void InstallAttribution::set(std::shared_ptr<InstallAttribution> sdk) {
    // Registered together with the value, so that a reset of the singletons also drops the
    // provider; current() then creates the default one again.
    Singletons::registerReset(&resetSlot);
    slot() = std::move(sdk);
}

// Falls back to the server-based provider when none was set. The slot gives up its share on the
// next set or reset, so fetch the reference anew instead of keeping it.
InstallAttribution& InstallAttribution::current() {
    if (!slot()) set(std::make_shared<ServerInstallAttribution>());
    return *slot();
}

// A missing engine, a failed request and a body that is not a JSON object all end in done with two
// empty strings. getInstallFinish takes that as no inviter, so a caller needs no separate error
// path.
void ServerInstallAttribution::requestInstallData(double timeoutSeconds, Done done) {
    engine::Engine* e = engine::Engine::current();
    if (!e) return done("", "");
    engine::HttpRequest req;
    req.method = engine::HttpMethod::Post;
    req.url = HttpConstant::BaseUrl(NetIdentity::serverType()) + "/attribution/install";
    req.body = "{}";
    req.headers = {{"Content-Type", "application/json"}};
    // Seconds become whole milliseconds: 2.5 gives 2500, and anything finer is cut off.
    req.totalTimeout = std::chrono::milliseconds(static_cast<long long>(timeoutSeconds * 1000));
    e->http().send(std::move(req), [done = std::move(done)](engine::HttpResponse r) {
        if (!r.ok()) return done("", "");
        // Parsing runs with exceptions off; malformed text yields a discarded value, which the
        // is_object test rejects along with arrays and plain values.
        auto j = nlohmann::json::parse(r.body, nullptr, false);
        if (!j.is_object()) return done("", "");
        done(j.value("channel", ""), j.value("custom_data", ""));
    });
}

// 0 stands for no inviter bound yet; bindMaster accepts only ids above 0, so it cannot store that
// value itself.
int ShareDataManager::getMasterId() { return LocalStore::getInt(kMasterId, 0); }
void ShareDataManager::setMasterId(int id) { LocalStore::setInt(kMasterId, id); }
std::string ShareDataManager::getUserId() { return LocalStore::getString(kUserId, ""); }
void ShareDataManager::setUserId(const std::string& id) { LocalStore::setString(kUserId, id); }
std::string ShareDataManager::getAppId() { return LocalStore::getString(kAppId, ""); }
void ShareDataManager::setAppId(const std::string& id) { LocalStore::setString(kAppId, id); }

void ShareManager::init(const std::string& appId, const std::string& userId, const std::string& baseUrl,
                        const std::string& appPackage, bool log) {
    ShareDataManager::setAppId(appId);
    ShareDataManager::setUserId(userId);
    url = baseUrl;
    applicationId = appPackage;
    isLog = log;
    if (ShareHttp* h = ShareHttp::Instance()) h->applicationId = appPackage;
    // Comes last, after the ids and addresses are in place, because it can start a request. With
    // an inviter already bound no search is made.
    if (ShareDataManager::getMasterId() == 0) Share::init();
}

void ShareManager::bindMaster(const std::string& masterId, std::function<void(bool)> callBack) {
    int master = 0;
    auto [end, ec] = std::from_chars(masterId.data(), masterId.data() + masterId.size(), master);
    // The whole text must be one positive number. "123" passes; "12a" stops early, so end is not
    // the end of the text; an empty text, "0", "-5" and a number too large for int are refused as
    // well.
    if (masterId.empty() || ec != std::errc() || end != masterId.data() + masterId.size() || master <= 0) {
        engine::Log::warn(kShareTag, "the inviter's id is not a number; nothing bound");
        if (callBack) callBack(false);
        return;
    }
    ShareHttp* h = ShareHttp::Instance();
    if (!h) {
        if (callBack) callBack(false);
        return;
    }
    protocol::BindRequest r{ShareApi::GetUserid(), ShareApi::GetAppid(), master};
    h->POST<protocol::EffectData>(std::string(protocol::wire::kBindMaster), protocol::toText(r),
                                  [master, callBack = std::move(callBack)](bool ok, std::optional<protocol::EffectData> d) {
                                      // An answer alone is not enough: the server must also report
                                      // a nonzero effect. The id is stored before callBack runs,
                                      // so the callback already sees it.
                                      const bool bound = ok && d && d->effect != 0;
                                      if (bound) ShareDataManager::setMasterId(master);
                                      if (callBack) callBack(bound);
                                      // The disciple list is fetched after any successful request,
                                      // even one in which the binding was refused.
                                      if (ok) ShareApi::GetDisciple(nullptr);
                                  });
}

namespace {
// Fills in what the contribution requests share. The ids are stored as text, and atoi turns an
// empty or non-numeric one into 0. The time is in whole seconds.
protocol::ContributionRequest earlierRequest() {
    protocol::ContributionRequest r;
    r.user_id = std::atoi(ShareDataManager::getUserId().c_str());
    r.app_id = std::atoi(ShareDataManager::getAppId().c_str());
    r.master_id = ShareDataManager::getMasterId();
    r.t = std::chrono::duration_cast<std::chrono::seconds>(TimeUtils::Now().time_since_epoch()).count();
    return r;
}
// Built anew for each request, so a changed package or app id takes effect with the next one.
ShareHttpClient::Headers earlierHeaders() {
    return {{std::string(protocol::wire::kHeaderLang), std::string(protocol::wire::kLangValue)},
            {std::string(protocol::wire::kHeaderPackage), ShareManager::applicationId},
            {std::string(protocol::wire::kHeaderContentType), std::string(protocol::wire::kContentTypeValue)},
            {std::string(protocol::wire::kHeaderAppId), ShareDataManager::getAppId()}};
}
void sendContribution(const protocol::ContributionRequest& r, std::function<void(bool)> action) {
    ShareHttpClient* c = ShareHttpClient::instance();
    if (!c) {
        if (action) action(false);
        return;
    }
    c->POST<protocol::EffectData>(
        "/" + std::string(protocol::wire::kSetContribution),
        [action = std::move(action)](bool ok, std::optional<protocol::EffectData> d) {
            // Success means the request went through and the server reported a nonzero effect, the
            // same test as in bindMaster.
            if (action) action(ok && d && d->effect != 0);
        },
        protocol::toText(r), earlierHeaders());
}
}  // namespace

void ShareHttpManager::getDiscipleList(std::function<void(std::optional<protocol::DiscipleResponseContent>, bool)> action) {
    ShareHttpClient* c = ShareHttpClient::instance();
    // Without a client the callback still runs, at once and before this method returns.
    if (!c) {
        if (action) action(std::nullopt, false);
        return;
    }
    protocol::DiscipleRequest r{std::atoi(ShareDataManager::getUserId().c_str()), std::atoi(ShareDataManager::getAppId().c_str())};
    c->POST<protocol::DiscipleResponseContent>(
        "/" + std::string(protocol::wire::kDiscipleList),
        [action = std::move(action)](bool ok, std::optional<protocol::DiscipleResponseContent> d) {
            if (action) action(std::move(d), ok);
        },
        protocol::toText(r), earlierHeaders());
}

void ShareHttpManager::setContribution(const std::string& contributionVal, int status, int receiveAwardNum,
                                       std::function<void(bool)> action) {
    protocol::ContributionRequest r = earlierRequest();
    r.contribution_val = std::atoi(contributionVal.c_str());
    // Callers pass -1 for an ordinary report with no status of its own; it goes out as 0.
    r.status = status == -1 ? 0 : status;
    r.receive_award_num = receiveAwardNum;
    sendContribution(r, std::move(action));
}

// Reports for the ids given instead of the stored ones, with contribution 0 and status 3. Both ids
// must be set after earlierRequest, which fills them from the store.
void ShareHttpManager::setContribution(int userId, int masterId, std::function<void(bool)> action) {
    protocol::ContributionRequest r = earlierRequest();
    r.user_id = userId;
    r.master_id = masterId;
    r.contribution_val = 0;
    r.status = 3;
    sendContribution(r, std::move(action));
}

void ShareManager::activation(std::function<void(bool)> action) {
    // Returns without calling action when there is no inviter or activation has already succeeded,
    // so a caller must not wait for the callback.
    if (ShareDataManager::getMasterId() == 0 || LocalStore::getInt("key_is_active", 0) == 1) return;
    ShareHttpManager::setContribution("0", 2, LocalStore::getInt("key_receive_reward_num", 0),
                                      [action = std::move(action)](bool ok) {
                                          // The flag is set only after the server accepts, so a
                                          // failed activation can be tried again later.
                                          if (ok) LocalStore::setInt("key_is_active", 1);
                                          if (action) action(ok);
                                      });
}

void ShareManager::addContribute(const std::string& value, std::function<void(bool)> action) {
    // The opposite test on the flag from activation: contributions go out only once it is 1. Here
    // too action is not called on an early return.
    if (ShareDataManager::getMasterId() == 0 || LocalStore::getInt("key_is_active", 0) != 1) return;
    ShareHttpManager::setContribution(value, -1, LocalStore::getInt("key_receive_reward_num", 0), std::move(action));
}

void ShareManager::setReceiveNum() {
    // Passes on just the reward count: the contribution is 0, the status becomes 0, and no one is
    // told the result.
    ShareHttpManager::setContribution("0", -1, LocalStore::getInt("key_receive_reward_num", 0), nullptr);
}

void Share::init() {
    // The callback is a static function, so the answer needs no Share object to be alive when it
    // arrives.
    InstallAttribution::current().requestInstallData(kInstallTimeout, &Share::getInstallFinish);
}

void Share::getInstallFinish(const std::string& channel, const std::string& customData) {
    engine::Log::info(kShareTag, "install channel>>" + channel + " data>>" + customData);
    // No data, unreadable data or an empty user id ends the search quietly and the master id stays
    // 0, so the next init or login asks again.
    if (customData.empty()) return;
    auto model = protocol::parse<protocol::InstallModel>(customData);
    if (!model || model->userId.empty()) return;
    ShareManager::bindMaster(model->userId, [](bool bound) {
        engine::Log::info(kShareTag, std::string("bind master>>") + (bound ? "ok" : "refused"));
    });
}

void Share::getToken(const std::string& code) {
    engine::Log::info(kShareTag, "登录>>>");  // never the code
    engine::Engine* e = engine();
    const std::string base = e ? e->settings().get(setting::WxApiUrl) : std::string();
    if (base.empty()) {
        engine::Log::warn(kShareTag, "no WeChat API address (wx.apiUrl); no token asked");
        return;
    }
    const MainData* m = MainData::Instance();
    // The package type picks the configuration row with the WeChat app's settings; without
    // MainData the default type is used.
    const SysConfig& row = SysConfig::GetOrFallback(static_cast<int>(m ? m->packageType : PackageType::defaul));
    engine::NodeRef self = &node();
    HttpClient::Instance().GET(LoginManager::TokenUrl(base, row.wxAPPID, row.wxAPPSecret, code),
                               [self](bool ok, std::optional<nlohmann::json> body) {
                                   WxModel answer = body ? WxModel::fromJson(*body) : WxModel{};
                                   // Set after the body is read, so the flag reflects the request
                                   // itself and not a field in the answer.
                                   answer.isSuccess = ok;
                                   // The component may be gone by now. The message is sent
                                   // regardless, with a null sender, so listeners hear of failures
                                   // and late answers too.
                                   Share* share = self ? self->getComponent<Share>() : nullptr;
                                   MsgDispatcher::SendMsg(share, msg::MsgLoginCode, {answer});
                               });
}

// Any nonzero value counts as registered for NewShareDataManger, while ShareManage gets the number
// itself. The search for an inviter comes after ShareApi::Init and is skipped once one is bound.
void OnShareLogin(int isRegister) {
    NewShareDataManger::isRegister = isRegister != 0;
    if (ShareManage* m = ShareManage::Instance()) m->SetReg(isRegister);
    ShareApi::Init();
    if (ShareDataManager::getMasterId() == 0) Share::init();
}
