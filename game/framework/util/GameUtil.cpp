/*
 * Asks the running engine's event system what lies under the first touch or, without one, the
 * mouse; with no engine or no pointer the answer is false.
 */
#include "game/framework/util/GameUtil.h"

#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/loop/Engine.h"

bool GameUtil::IsPointerOverUIObject() {
    engine::Engine* e = engine::Engine::current();
    if (!e) return false;
    engine::Input& input = e->input();
    engine::Vec2 position;
    if (input.touchCount() > 0) position = input.getTouch(0).position;
    else if (input.mousePresent()) position = input.mousePosition();
    else return false;
    // Goes through the hits until one is on the UI layer, so a front node on another layer does
    // not hide it.
    for (const engine::RaycastResult& hit : input.eventSystem().raycastAll(position))
        if (engine::Node* n = hit.node.get(); n && n->layer() == kUiLayer) return true;
    return false;
}
