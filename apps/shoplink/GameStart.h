#pragma once
// Start-up of the playable game: the first scene with Main, then the loading scene (login,
// consent once per installation) and the main scene over the level at the saved position.

namespace engine {
class Engine;
}

namespace shoplink {

void startGame(engine::Engine& engine);

}  // namespace shoplink
