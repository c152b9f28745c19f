/*
 * Enrols the component with the UI renderer when it is enabled and removes it when disabled, if
 * that service is found.
 */
#include "engine/render/WorldRenderer.h"

#include "engine/loop/Engine.h"
#include "engine/ui/UiRenderer.h"

namespace engine {

void WorldRenderer::onEnable() {
    if (Engine* e = engine()) e->uiRenderer().addWorldRenderer(this);
}

void WorldRenderer::onDisable() {
    if (Engine* e = engine())
        if (auto* r = e->findService<UiRenderer>()) r->removeWorldRenderer(this);
}

}  // namespace engine
