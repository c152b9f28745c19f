#include "game/services/ads/AdUnitId.h"

#include "game/config/SysConfig.h"
#include "game/data/MainData.h"
#include "game/framework/util/Singletons.h"

const AdUnitId::Ids& AdUnitId::ids() {
    if (!stored) {
        Singletons::registerReset(&AdUnitId::Reset);
        auto fresh = std::make_unique<Ids>();
        int row = static_cast<int>(PackageType::defaul);
        if (MainData* md = MainData::Instance()) row = static_cast<int>(md->packageType);
        if (const SysConfig* c = SysConfig::Get(row)) {
            fresh->interstitial = c->qpID;
            fresh->reward = c->rvID;
            fresh->banner = c->bannerID;
            fresh->native = c->ysID;
            fresh->newInterstitial = c->ctID;
        }
        stored = std::move(fresh);
    }
    return *stored;
}

void AdUnitId::Reset() { stored.reset(); }

const std::string& AdUnitId::AD_ID_INTERSTITIAL() { return ids().interstitial; }
const std::string& AdUnitId::AD_ID_REWARD() { return ids().reward; }
const std::string& AdUnitId::AD_ID_BANNER() { return ids().banner; }
const std::string& AdUnitId::AD_ID_NATIVE() { return ids().native; }
const std::string& AdUnitId::AD_ID_NEW_INTERSTITIAL() { return ids().newInterstitial; }
