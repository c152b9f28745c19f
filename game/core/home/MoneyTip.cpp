/*
 * Flies one coin to the shared Target and destroys it on arrival. start works out the destination
 * once and stores it in pos1, so the coin does not follow an icon that moves afterwards.
 */
#include "game/core/home/MoneyTip.h"

#include "engine/loop/Engine.h"
#include "engine/scene/Camera.h"
#include "engine/tween/TweenManager.h"

void MoneyTip::start() {
    if (!Target) {
        engine::Log::warn("MoneyTip", "no money icon to fly to, coin " + node().name() + " removed");
        node().destroy();
        return;
    }
    engine::Engine& e = *engine();
    pos1 = Target->position();
    engine::Camera* mainCam = engine::Camera::main(e);
    engine::Node* effectNode = e.findObject("EffectCamera");
    engine::Camera* effectCam = effectNode ? effectNode->getComponent<engine::Camera>() : nullptr;
    if (mainCam && effectCam && mainCam != effectCam) {
        const float z = node().position().z;
        // Going through viewport coordinates finds the point that the effect camera shows at the
        // same screen place as the icon. The coin's own z is put back afterwards, so it stays at
        // its depth.
        pos1 = effectCam->viewportToWorld(mainCam->worldToViewport(pos1));
        pos1.z = z;
    }
    e.scheduler().nextFrame(node(), [this] {
        engine()->tweens().move(node(), pos1, kFlyTime).onComplete([this] { node().destroy(); });
    });
}
