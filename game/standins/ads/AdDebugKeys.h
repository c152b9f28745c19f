#pragma once
// Development keys for the ad screens until the dialogs that show ads exist: F5 shows a rewarded
// video, F6 a classic interstitial, each through AdManager with its readiness query first (a
// placement that is not ready starts loading; press again). Every outcome is logged. Without ad
// unit ids in the settings it sets development ids, so the keys work in a bare desktop session.

namespace engine {
class Engine;
}

void installAdDebugKeys(engine::Engine& engine);
