#pragma once
// A tool: the board as a scene of its own, for the board bench and tests, playable with the
// mouse without the counter: the board camera, the board of the first level (the tutorial
// layout on a fresh data directory) and the tools' fake order side (BoardToolOrderSide), which
// counts moves and takes the delivered goods. The game's levels never build it.

namespace engine {
class Engine;
class Node;
}  // namespace engine

// Builds everything under sceneRoot (a live scene root, e.g. in an Engine::registerScene
// builder) and starts level 1 of the first shop.
void buildBoardScene(engine::Engine& engine, engine::Node& sceneRoot);
