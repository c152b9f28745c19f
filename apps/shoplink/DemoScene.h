#pragma once
// Start-up demo: the "Demo" scene skin with a button whose click plays a tween. Stands in until
// the game's own start-up scene exists.

#include "engine/loop/Engine.h"

namespace shoplink {

// Loads the demo scene and wires its button; call before the first frame.
void startDemo(engine::Engine& engine);

}  // namespace shoplink
