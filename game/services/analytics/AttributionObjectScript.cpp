/*
 * Brings the attribution service up after a delay and spreads the conversion data it answers with.
 * OnStart reads the settings and schedules startSdk, which configures, initialises and then starts
 * the service through DotManager. The service calls back into onConversionDataSuccess, which keeps
 * the parsed record and passes its fields on to user properties, local storage and the server.
 * That record is shared through static accessors under one mutex, and the destructor withdraws
 * this object as listener.
 */
#include "game/services/analytics/AttributionObjectScript.h"

#include <mutex>

#include "engine/loop/Engine.h"
#include "game/config/SysConfig.h"
#include "game/data/DataManager.h"
#include "game/data/LocalStore.h"
#include "game/data/MainData.h"
#include "game/framework/util/LogUtil.h"
#include "game/framework/util/SettingKeys.h"
#include "game/framework/util/Singletons.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/services/DotManager.h"
#include "game/services/HostHooks.h"

namespace {

constexpr std::string_view kAttributionObjectScriptTag = "AttributionObjectScript";

// Read by the super properties, which may be computed on the ad SDK's thread.
std::mutex& modelMutex() {
    static std::mutex m;
    return m;
}
// Created on first use. The reference itself is unguarded, so callers must hold modelMutex() for
// as long as they touch it.
std::optional<AFModel>& model() {
    static std::optional<AFModel> m;
    return m;
}

}  // namespace

// The engine or the service may be absent at teardown, hence the null-tolerant lookups. Without
// this call a service that outlives the object would keep a dangling listener.
AttributionObjectScript::~AttributionObjectScript() {
    engine::Engine* e = engine::Engine::current();
    if (auto* sdk = e ? e->findService<AttributionSdk>() : nullptr) sdk->forgetListener(this);
}

bool AttributionObjectScript::isAfActivation() { return LocalStore::getInt(kActivationKey, 0) == 1; }

void AttributionObjectScript::isAfActivation(bool value) { LocalStore::setInt(kActivationKey, value ? 1 : 0); }

// Returns a copy made under the lock, so the caller can go on using it after another thread
// replaces the record.
std::optional<AFModel> AttributionObjectScript::AfModel() {
    std::lock_guard lock(modelMutex());
    return model();
}

void AttributionObjectScript::AfModel(std::optional<AFModel> m) {
    // A function-local static runs its initialiser once, so the reset hook is registered on the
    // first write and not again. It happens before the lock is taken.
    static bool registered = (Singletons::registerReset(&ResetModel), true);
    (void)registered;
    std::lock_guard lock(modelMutex());
    model() = std::move(m);
}

void AttributionObjectScript::ResetModel() {
    std::lock_guard lock(modelMutex());
    model().reset();
}

void AttributionObjectScript::OnStart() {
    // Without MainData the default package type picks the row; a missing row or an empty package
    // name gives "shoplink".
    const SysConfig* row = SysConfig::Get(static_cast<int>(MainData::Instance() ? MainData::Instance()->packageType : PackageType::defaul));
    appID = row && !row->packageName.empty() ? row->packageName : "shoplink";
    auto& s = engine()->settings();
    devKey = s.get(setting::AttributionDevKey);
    isDebug = s.get(setting::AttributionDebug);
    double delay = s.get(setting::AttributionStartDelay);
    engine()->after(node(), delay, [this] { startSdk(); });
}

void AttributionObjectScript::startSdk() {
    AttributionSdk& sdk = engine()->service<AttributionSdk>();
    // The switches, store name and debug mode are set before init, and init comes before start, so
    // the service is fully configured when it begins.
    sdk.setCollectIMEI(true);
    sdk.setCollectAndroidID(true);
    sdk.setCollectOaid(true);
    sdk.setOutOfStore(HostHooks::getChannel());
    sdk.setDebug(isDebug);
    // A null listener means no conversion data reaches this object, so getConversionData has to be
    // changed before this point to have an effect.
    sdk.init(devKey, getConversionData ? this : nullptr);
    // Starting and sending what waited happen under the pending list's lock, so no event sent
    // meanwhile can overtake the older ones.
    DotManager::Instance().startAttribution([&] { sdk.start(); });
    isInit = true;
    // The stored flag makes activation() return at once from here on. startSdk itself does not
    // test it, so the delayed start still runs when the flag is already set.
    isAfActivation(true);
}

// Relies on devKey and isDebug, which OnStart fills in.
void AttributionObjectScript::activation() {
    if (isAfActivation()) return;
    LogUtil::Log(kAttributionObjectScriptTag, "激活初始化");
    AttributionSdk& sdk = engine()->service<AttributionSdk>();
    sdk.setDebug(isDebug);
    sdk.init(devKey, getConversionData ? this : nullptr);
    DotManager::Instance().startAttribution([&] { sdk.start(); });
    isAfActivation(true);
    isInit = true;
}

void AttributionObjectScript::onConversionDataSuccess(const std::string& json) {
    LogUtil::Log(kAttributionObjectScriptTag, "onConversionDataSuccess " + json);
    std::optional<AFModel> parsed = AFModel::parse(json);
    // Unreadable data leaves the previous record in place and sends nothing.
    if (!parsed) return;
    AFModel m = *parsed;
    AfModel(m);
    DotManager& dot = DotManager::Instance();
    dot.UserSetOnce("af_status", m.af_status);
    // An empty status skips the organic flag and the server update. The comparison below is exact,
    // so only the spelling "Organic" sets the flag.
    if (!m.af_status.empty()) {
        if (m.af_status == "Organic") CommHttpDataManager::Instance().saveOrganic("Organic");
        UpdateUserRequest update;
        update.af_status = m.af_status;
        CommHttpManager::Instance().updateUserMore(update);
    }
    if (!m.af_adset_id.empty()) {
        // The id is stored first, so it is already in place when the user update runs.
        DataManager::af_adset_id(m.af_adset_id);
        CommHttpManager::Instance().updateUserInfo();
    }
    // An empty media source is recorded as "未知" (unknown); the fields after it are passed on as
    // they are, even when empty.
    dot.UserSetOnce("user_media_source", m.media_source.empty() ? "未知" : m.media_source);
    dot.UserSetOnce("campaign", m.campaign);
    dot.UserSetOnce("campaign_id", m.campaign_id);
    dot.UserSetOnce("adset", m.adset);
    dot.UserSetOnce("adset_id", m.adset_id);
    dot.UserSetOnce("af_ad_id", m.af_ad_id);
    dot.UserSetOnce("af_adset_id", m.af_adset_id);
    dot.UserSetOnce("af_adset", m.af_adset);
    dot.UserSetOnce("af_siteid", m.af_siteid);
}

void AttributionObjectScript::onConversionDataFail(const std::string& error) {
    LogUtil::Log(kAttributionObjectScriptTag, "didReceiveConversionDataWithError " + error);
}

void AttributionObjectScript::onAppOpenAttribution(const std::string& json) {
    LogUtil::Log(kAttributionObjectScriptTag, "onAppOpenAttribution " + json);
}

void AttributionObjectScript::onAppOpenAttributionFailure(const std::string& error) {
    LogUtil::Log(kAttributionObjectScriptTag, "onAppOpenAttributionFailure " + error);
}
