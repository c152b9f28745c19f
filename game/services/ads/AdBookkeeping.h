#pragma once
// Small helpers the ad wrappers share.

#include <string>

namespace adbook {

// Seconds on the engine's clock (manual in tests).
double clockNow();
// A new GUID without dashes: 32 lowercase hexadecimal characters.
std::string newUuid();
// The game server's app id of this build (MainData; the default build when none is placed).
int serverAppId();

}  // namespace adbook

namespace adbook {

// Pixels of the output.
int screenWidth();
int screenHeight();
// Width of the scene's root object "Canvas" in canvas units (the design width when there is none).
float canvasWidth();

}  // namespace adbook
