/*
 * Keeps a collider registered with the world pointer while it is enabled.
 */
#include "engine/input/Collider2D.h"

#include "engine/input/Input.h"
#include "engine/input/WorldPointer.h"
#include "engine/loop/Engine.h"

namespace engine {

void Collider2D::onEnable() {
    if (Engine* e = engine()) e->input().worldPointer().add(*this);
}

void Collider2D::onDisable() {
    // Input is looked up and checked, so disabling without it does nothing.
    if (Engine* e = engine())
        if (auto* in = e->findService<Input>()) in->worldPointer().remove(*this);
}

}  // namespace engine
