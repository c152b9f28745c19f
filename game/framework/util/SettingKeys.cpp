/*
 * Gathers the game's setting descriptors into one list and holds a settings object against it.
 * WarnUndeclared builds a registry from the engine's descriptors and those of All(), then logs a
 * line for each key the registry does not know. It only reports; the settings stay as they are.
 */
#include "game/framework/util/SettingKeys.h"

#include <string>

#include "engine/core/Log.h"

namespace setting {

std::span<const engine::SettingDef> All() {
    // Static because the returned span merely points at the array, which must outlive the call. A
    // constant added to the header has to be added here too, or WarnUndeclared reports its key as
    // unknown.
    static const engine::SettingDef all[] = {
        ServerUrl,
        ServerReleaseUrl,
        ServerTimeout,
        LoginAutoOffline,
        NetworkOffline,
        NetworkRouteFile,
        LotteryQuitSaveWait,
        AppVersion,
        AppProductName,
        Debug,
        DeviceId,
        Channel,
        HostWxCode,
        HostWxAccount,
        HostUdd,
        WxApiUrl,
        DeviceCheckUrl,
        NativeValue,
        ManifestValue,
        AttributionDevKey,
        AttributionDebug,
        AttributionStartDelay,
        AttributionConversionDelay,
        AttributionConversionData,
        AdsSimFillRate,
        AdsSimLoadLatency,
        AdsSimVideoSeconds,
        AdsSimInterstitialSeconds,
        AdsSimLateRewardRate,
        AdsSimLateRewardDelay,
        AdsSimRevenueMin,
        AdsSimRevenueMax,
        AdsSimCallbackUrl,
        AdsSimCallbackKeyId,
        AdsSimCallbackKey,
        AdsSimCallbackDelay,
        AdsSimCallbackTwice,
        AdsSimCallbackLossRate,
        AdsSimCallbackRetries,
        AdsSimCallbackRetryDelay,
        SysDebugKey,
        SysReleaseKey,
        SysIv,
        SysWxAppSecret,
        SysRvId,
        SysQpId,
        SysBannerId,
        SysYsId,
        SysCtId,
        SysAppName,
        SysPackageName,
        SysYsxy,
        SysFwxy,
        SysLink,
        SysEmail,
        SysAf,
        SysTgaKey,
        SysTgaUrl,
        SysVantorAppKey,
        SysVantorAppId,
        SysOpenId,
        SysUmKey,
        SysCsjId,
        SysCsjSlotId,
        SysAliyunKey,
        SysWxAppId,
        SysWdConfig,
        SysSourceId,
        SysDebugId,
        SysReleaseId,
    };
    return all;
}

void WarnUndeclared(const engine::Settings& settings) {
    engine::SettingRegistry registry;
    // The engine's keys come from the same settings object, so without this line those in use
    // would be reported as well.
    registry.declare(engine::engineSettings());
    registry.declare(All());
    // Only the key is logged, since the value may be a secret.
    for (const std::string& key : settings.undeclaredKeys(registry))
        engine::Log::warn("Settings", "no such setting, ignored: " + key);
}

}  // namespace setting
