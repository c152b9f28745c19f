#pragma once
// The first scene of the game: the screen "Canvas" and the start-up object Main, with the
// loading and main scene classes, the dialogs and the skin readers registered. Main then runs
// the start-up by itself.

namespace engine {
class Engine;
class Node;
}  // namespace engine

// The two scene classes only.
void RegisterStartupViews();
// Everything the start-up and its skins need: the scenes, the settings, update, disconnected
// and level result dialogs, and the widget and home-effect readers. Idempotent.
void RegisterGameViews(engine::Engine& engine);
void buildStartScene(engine::Engine& engine, engine::Node& sceneRoot);
