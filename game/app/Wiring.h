#pragma once
// The composition root's one job besides the scenes: set the hooks the lower layers offer to
// the subsystems above them (a dialog pausing the order side, reloading the banner). Idempotent.

void WireGame();
