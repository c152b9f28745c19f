#pragma once
// The five ad unit ids, copied once, on first use, from the system configuration row of this
// build (MainData.packageType; the default package when no MainData is placed). The ids are
// settings (sys.<row>.rvID and so on); an empty id disables loading for its placement.
// Being settings, they are not written to the log: log lines carry Fingerprint(id) instead.

#include <memory>
#include <string>
#include <string_view>

class AdUnitId {
public:
    static const std::string& AD_ID_INTERSTITIAL();      // qpID
    static const std::string& AD_ID_REWARD();            // rvID
    static const std::string& AD_ID_BANNER();            // bannerID
    static const std::string& AD_ID_NATIVE();            // ysID
    static const std::string& AD_ID_NEW_INTERSTITIAL();  // ctID

    // A short stand-in for an id in log lines: "#" and four hex digits of a hash of it, enough
    // to tell the placements apart, too little to use the id; "(none)" for an empty id.
    static std::string Fingerprint(std::string_view id);

    // Forgets the copy so the next use reads the configuration again (Singletons::resetAll).
    static void Reset();

private:
    struct Ids {
        std::string interstitial, reward, banner, native, newInterstitial;
    };
    static const Ids& ids();
    static inline std::unique_ptr<Ids> stored;
};
