/*
 * Binds the desktop implementations to the ad, analytics, attribution and host interfaces, so that
 * game code reaches them without naming them.
 */
#include "game/standins/DesktopStandins.h"

#include <memory>

#include "engine/loop/Engine.h"
#include "game/services/AndroidSend.h"
#include "game/standins/ads/SimulatedAdSdk.h"
#include "game/standins/analytics/DesktopAnalyticsSdk.h"
#include "game/standins/analytics/DesktopAttributionSdk.h"
#include "game/standins/host/DesktopHost.h"

void InstallDesktopStandins() {
    engine::Engine::bindService<AdSdk, SimulatedAdSdk>();
    engine::Engine::bindService<AnalyticsSdk, DesktopAnalyticsSdk>();
    engine::Engine::bindService<AttributionSdk, DesktopAttributionSdk>();
    // A maker, not a finished host, because DesktopHost needs its engine.
    AndroidSend::setHostMaker([](engine::Engine& e) { return std::make_shared<DesktopHost>(e); });
}
