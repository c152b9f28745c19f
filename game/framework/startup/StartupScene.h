#pragma once
// The first scene of the game: the screen "Canvas" and the start-up object Main, with the
// loading and main scene classes registered. Main then runs the start-up by itself.

namespace engine {
class Engine;
class Node;
}  // namespace engine

void RegisterStartupViews();
void buildStartScene(engine::Engine& engine, engine::Node& sceneRoot);
