/*
 * Serves the ad unit ids from one lazily built copy of a configuration row. The accessors all go
 * through ids(), which fills the copy when it is absent, and Reset() drops it, so a reference an
 * accessor returned must not be kept across a reset. Fingerprint() touches none of this state.
 */
#include "game/services/ads/AdUnitId.h"

#include <cstdint>

#include "game/config/SysConfig.h"
#include "game/data/MainData.h"
#include "game/framework/util/Singletons.h"

const AdUnitId::Ids& AdUnitId::ids() {
    if (!stored) {
        Singletons::registerReset(&AdUnitId::Reset);
        auto fresh = std::make_unique<Ids>();
        int row = static_cast<int>(PackageType::defaul);
        if (MainData* md = MainData::Instance()) row = static_cast<int>(md->packageType);
        // Without a row the copy is still stored, with empty ids, so the configuration is not
        // asked again until Reset().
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

std::string AdUnitId::Fingerprint(std::string_view id) {
    if (id.empty()) return "(none)";
    // FNV-1a: stable across runs and builds, so a line can be matched to its placement.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : id) {
        h ^= c;
        h *= 16777619u;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "#";
    // Takes the top 16 bits, highest digit first: a hash of 0x1234abcd gives "#1234".
    for (int shift = 28; shift >= 16; shift -= 4) out += kHex[(h >> shift) & 0xF];
    return out;
}
