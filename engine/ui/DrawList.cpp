/*
 * Replays the flattened items in list order on a DrawContext, setting matrix and alpha before each
 * one and passing clips to the backend when the index changes.
 */
#include "engine/ui/DrawList.h"

#include "engine/render/WorldRenderer.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

void DrawList::submit(DrawContext& ctx) const {
    Backend& backend = ctx.backend();
    int current = -1;
    for (const DrawItem& item : items_) {
        if (item.clip != current) {
            current = item.clip;
            // The backend gets a pointer into clips_, so the list must not change during
            // submission.
            backend.setClip(current >= 0 ? &clips_[std::size_t(current)] : nullptr);
        }
        ctx.setMatrix(item.matrix);
        ctx.setAlpha(item.alpha);
        if (item.fill) {
            QuadCmd q;
            q.center = {backend.outputWidth() * 0.5f, backend.outputHeight() * 0.5f};
            q.size = {float(backend.outputWidth()), float(backend.outputHeight())};
            q.color = item.fillColor;
            backend.drawQuad(q);
        } else if (item.graphic) {
            item.graphic->draw(ctx);
        } else if (item.world) {
            item.world->draw(ctx);
        }
    }
    // Leaves no clip behind for whatever draws next.
    if (current >= 0) backend.setClip(nullptr);
}

}  // namespace engine::ui
