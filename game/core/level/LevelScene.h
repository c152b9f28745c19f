#pragma once
// The level scene: the order sides under a ModeSelection (the counter "TopGame" and the table
// "Majiang"), the result line, and the board, which the first level start makes under the
// scene root.

namespace engine {
class Engine;
class Node;
}  // namespace engine

class LevelResultLine;

struct LevelSceneParts {
    engine::Node* modes = nullptr;  // the ModeSelection object
    LevelResultLine* result = nullptr;
};

// Builds the scene under sceneRoot without starting a level (GameMng::EnterGame does that).
LevelSceneParts buildLevelScene(engine::Engine& engine, engine::Node& sceneRoot);
