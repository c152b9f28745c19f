/*
 * Polls two keys each frame and plays an ad through AdManager, after making sure there are ad unit
 * ids to load. The install function works in a fixed order: settings first, then the persistent
 * node that listens for the keys, then the ad manager's start, which must find the ids in place.
 */
#include "game/standins/ads/AdDebugKeys.h"

#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "game/config/SysConfig.h"
#include "game/data/MainData.h"
#include "game/framework/util/SettingKeys.h"
#include "game/services/ads/AdLocations.h"
#include "game/services/ads/AdManager.h"
#include "game/services/ads/AdUnitId.h"

namespace {

constexpr std::string_view kTag = "AdDebugKeys";

class AdDebugKeys final : public engine::Component {
public:
    std::string_view typeName() const override { return "AdDebugKeys"; }

protected:
    // getKeyDown reports the press and not the hold, so one press makes one request.
    void update(double) override {
        engine::Input& input = engine()->input();
        if (input.getKeyDown(engine::Key::F5)) showReward();
        if (input.getKeyDown(engine::Key::F6)) showInterstitial();
    }

private:
    static void showReward() {
        AdManager& ads = AdManager::Instance();
        if (!ads.hasRewardAd()) {
            engine::Log::info(kTag, "rewarded video not ready; loading");
            return;
        }
        ads.showRewardAd([](const std::string& unitId) { engine::Log::info(kTag, "rewarded video closed with reward: " + unitId); },
                         adloc::OpenRed);
    }
    static void showInterstitial() {
        AdManager& ads = AdManager::Instance();
        if (!ads.hasInterAd()) {
            engine::Log::info(kTag, "interstitial not ready; loading");
            return;
        }
        ads.showInterstitialAd([](const std::string& unitId) { engine::Log::info(kTag, "interstitial closed: " + unitId); },
                               adloc::GiveUpRed);
    }
};

}  // namespace

void installAdDebugKeys(engine::Engine& engine) {
    // A desktop session without ad unit settings still gets placements to press keys at.
    if (AdUnitId::AD_ID_REWARD().empty() && AdUnitId::AD_ID_INTERSTITIAL().empty()) {
        // The settings row is the package type's number, or the default type's while MainData does
        // not exist; the development ids are stored under that row.
        int row = static_cast<int>(MainData::Instance() ? MainData::Instance()->packageType : PackageType::defaul);
        const std::pair<const engine::StringSetting&, const char*> units[] = {
            {setting::SysRvId, "dev_rv"},    {setting::SysQpId, "dev_inter"},     {setting::SysBannerId, "dev_banner"},
            {setting::SysYsId, "dev_native"}, {setting::SysCtId, "dev_new_inter"}};
        for (const auto& [unit, id] : units) engine.settings().set(engine::memberKey(unit.key, std::to_string(row)), id);
        // Reset only after the writes: the check above has already asked AdUnitId for its ids, and
        // values read before would otherwise hide the new ones.
        SysConfig::Reset();
        AdUnitId::Reset();
        engine::Log::info(kTag, "no ad unit ids in the settings; using development ids");
    }
    engine::Node& node = engine.createNode("AdDebugKeys");
    node.addComponent<AdDebugKeys>();
    // Keeps the keys working after a scene change.
    node.markPersistent();
    AdManager::Instance().initAd();
}
