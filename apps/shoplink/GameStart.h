#pragma once
// Start-up of the playable game until the loading and main scenes exist: the level scene with
// the counter or the mahjong table over the board, entered at the saved position, offline.

namespace engine {
class Engine;
}

namespace shoplink {

void startGame(engine::Engine& engine);

}  // namespace shoplink
