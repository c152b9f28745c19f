/*
 * Finds the ad SDK among the services of the engine now running.
 */
#include "game/services/ads/AdSdk.h"

#include <cassert>

#include "engine/loop/Engine.h"

AdSdk& AdSdk::current() {
    engine::Engine* e = engine::Engine::current();
    assert(e && "AdSdk::current() needs a running engine");
    return e->service<AdSdk>();
}
