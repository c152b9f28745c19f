#pragma once
// Starts the attribution service and turns its conversion data (where the install came from)
// into user properties, the stored organic flag and server updates.
//
// The service starts "attribution.start_delay" seconds (default 2) after this object starts, as
// an SDK that needs a moment to come up would; attribution events sent before that wait in the
// pending list and are sent, in order, when it has started.
//
// Settings: "attribution.dev_key" (the developer key), "attribution.debug" (bool).

#include <optional>

#include "game/framework/util/SingletonPlaced.h"
#include "game/services/analytics/AFModel.h"
#include "game/services/analytics/AttributionSdk.h"

class AttributionObjectScript : public SingletonPlaced<AttributionObjectScript>, public AttributionConversionListener {
public:
    static constexpr const char* kActivationKey = "af_activation";

    ~AttributionObjectScript() override;

    std::string appID;
    std::string devKey;
    bool isDebug = false;
    bool getConversionData = true;
    bool isInit = false;

    // Stored under "af_activation" (1 = activated).
    static bool isAfActivation();
    static void isAfActivation(bool value);
    // The last conversion data of this run (null before any).
    static std::optional<AFModel> AfModel();
    static void AfModel(std::optional<AFModel> model);
    static void ResetModel();

    // Entry point with no caller in the game: starts the service once, when not yet activated.
    void activation();

    void onConversionDataSuccess(const std::string& json) override;
    void onConversionDataFail(const std::string& error) override;
    void onAppOpenAttribution(const std::string& json) override;
    void onAppOpenAttributionFailure(const std::string& error) override;

protected:
    void OnStart() override;

private:
    void startSdk();
};
