#include "game/share/Share.h"

#include <charconv>
#include <chrono>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/net/Http.h"
#include "game/data/LocalStore.h"
#include "game/framework/util/Singletons.h"
#include "game/net/HttpSupport.h"
#include "game/net/ShareHttp.h"
#include "game/share/NewShareDataManger.h"
#include "game/share/ShareApi.h"
#include "game/share/SharePosters.h"
#include "protocol/Fields.h"
#include "protocol/InviteRecords.h"
#include "protocol/LegacyRecords.h"
#include "protocol/Wire.h"

namespace {
constexpr const char* kTag = "Share";

std::shared_ptr<InstallAttribution>& slot() {
    static std::shared_ptr<InstallAttribution> s;
    return s;
}
void resetSlot() { slot().reset(); }
}  // namespace

void InstallAttribution::set(std::shared_ptr<InstallAttribution> sdk) {
    Singletons::registerReset(&resetSlot);
    slot() = std::move(sdk);
}

InstallAttribution& InstallAttribution::current() {
    if (!slot()) set(std::make_shared<ServerInstallAttribution>());
    return *slot();
}

void ServerInstallAttribution::requestInstallData(double timeoutSeconds, Done done) {
    engine::Engine* e = engine::Engine::current();
    if (!e) return done("", "");
    engine::HttpRequest req;
    req.method = engine::HttpMethod::Post;
    req.url = HttpConstant::BaseUrl(NetIdentity::serverType()) + "/attribution/install";
    req.body = "{}";
    req.headers = {{"Content-Type", "application/json"}};
    req.totalTimeout = std::chrono::milliseconds(static_cast<long long>(timeoutSeconds * 1000));
    e->http().send(std::move(req), [done = std::move(done)](engine::HttpResponse r) {
        if (!r.ok()) return done("", "");
        auto j = nlohmann::json::parse(r.body, nullptr, false);
        if (!j.is_object()) return done("", "");
        done(j.value("channel", ""), j.value("custom_data", ""));
    });
}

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
    if (ShareDataManager::getMasterId() == 0) Share::init();
}

void ShareManager::bindMaster(const std::string& masterId, std::function<void(bool)> callBack) {
    int master = 0;
    auto [end, ec] = std::from_chars(masterId.data(), masterId.data() + masterId.size(), master);
    if (masterId.empty() || ec != std::errc() || end != masterId.data() + masterId.size() || master <= 0) {
        engine::Log::warn(kTag, "the inviter's id is not a number; nothing bound");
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
                                      const bool bound = ok && d && d->effect != 0;
                                      if (bound) ShareDataManager::setMasterId(master);
                                      if (callBack) callBack(bound);
                                      if (ok) ShareApi::GetDisciple(nullptr);
                                  });
}

void Share::init() {
    InstallAttribution::current().requestInstallData(kInstallTimeout, &Share::getInstallFinish);
}

void Share::getInstallFinish(const std::string& channel, const std::string& customData) {
    engine::Log::info(kTag, "install channel>>" + channel + " data>>" + customData);
    if (customData.empty()) return;
    auto model = protocol::parse<protocol::InstallModel>(customData);
    if (!model || model->userId.empty()) return;
    ShareManager::bindMaster(model->userId, [](bool bound) {
        engine::Log::info(kTag, std::string("bind master>>") + (bound ? "ok" : "refused"));
    });
}

void OnShareLogin(int isRegister) {
    NewShareDataManger::isRegister = isRegister != 0;
    if (ShareManage* m = ShareManage::Instance()) m->SetReg(isRegister);
    ShareApi::Init();
    if (ShareDataManager::getMasterId() == 0) Share::init();
}
