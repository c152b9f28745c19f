/*
 * Plays a growing, turning and fading flash on its node by tweens, all bound to that node so that
 * a new Play can kill those still running.
 */
#include "game/core/board/FlashEffect.h"

#include "engine/loop/Engine.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/tween/TweenManager.h"

void FlashEffect::Play() {
    engine::Engine* e = engine();
    engine::Node& self = node();
    if (!e) return;
    auto& tw = e->tweens();
    tw.kill(self);
    self.setLocalScale({startScale, startScale, 1});
    self.setLocalEulerAngles({0, 0, 0});
    tw.scale(self, engine::Vec3{endScale, endScale, 1}, duration).setEase(engine::Ease::OutCubic);
    if (spin != 0) tw.localRotate(self, {0, 0, spin}, duration).setEase(engine::Ease::OutCubic);
    for (auto* r : self.getComponentsInChildren<engine::SpriteRenderer>()) {
        engine::Color c = r->color();
        c.a = 1;
        r->setColor(c);
        // With duration 0.4 and holdAlpha 0.25 the picture stays opaque for 0.1 s, then fades over
        // the remaining 0.3 s, ending together with the scale.
        double hold = duration * holdAlpha;
        tw.to<float>(self, [r] { return r->color().a; },
                     [r](const float& a) {
                         engine::Color k = r->color();
                         k.a = a;
                         r->setColor(k);
                     },
                     0.f, duration - hold)
            .setDelay(hold)
            .setEase(engine::Ease::InQuad);
    }
}
