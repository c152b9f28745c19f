#pragma once
// The board as a scene of its own, playable with the mouse before the counter and the level
// flow exist: the board camera, the board of the first level (the tutorial layout on a fresh
// data directory) and a stand-in order side that counts moves and takes the delivered goods.

namespace engine {
class Engine;
class Node;
}  // namespace engine

// Builds everything under sceneRoot (a live scene root, e.g. in an Engine::registerScene
// builder) and starts level 1 of the first shop.
void buildBoardScene(engine::Engine& engine, engine::Node& sceneRoot);
