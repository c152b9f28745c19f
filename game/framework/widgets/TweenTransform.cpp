/*
 * Points both node references at their counterparts in the cloned tree after a copy.
 */
#include "game/framework/widgets/TweenTransform.h"

void TweenTransform::remapAfterClone(const engine::Node& sourceRoot, engine::Node& cloneRoot) {
    from = engine::Node::counterpart(sourceRoot, cloneRoot, from.get());
    to = engine::Node::counterpart(sourceRoot, cloneRoot, to.get());
}
