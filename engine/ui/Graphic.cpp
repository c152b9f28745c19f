/*
 * Keeps a graphic's colour and version, and registers the enabled graphic in its node's
 * RectTransform, which also supplies the rect for hit tests.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

void Graphic::setColor(Color c) {
    // An equal colour leaves the version alone, so caches that compare it stay valid.
    if (c == color_) return;
    color_ = c;
    markChanged();
}

RectTransform& Graphic::rectTransform() const { return node().getOrAddComponent<RectTransform>(); }

Canvas* Graphic::canvas() const { return rectTransform().canvas(); }

float Graphic::effectiveAlpha() const { return color_.a * CanvasGroup::alphaOf(node()); }

bool Graphic::hitTest(Vec2 local) const { return rectTransform().rect().contains(local); }

void Graphic::onEnable() {
    auto& rt = rectTransform();
    if (rt.graphic_ && rt.graphic_ != this) {
        Log::warn("UI", "\"" + node().path() + "\" has two graphics; only the first one is drawn");
        return;
    }
    rt.graphic_ = this;
}

void Graphic::onDisable() {
    // A graphic refused in onEnable never owned the slot and must not empty it.
    if (auto* rt = node().getComponent<RectTransform>(); rt && rt->graphic_ == this) rt->graphic_ = nullptr;
}

}  // namespace engine::ui
