// Compiled into every test program of the game and the apps: the desktop stand-ins bound to
// the SDK and host interfaces and the game's hooks wired, as the programs do at start.

#include "game/app/Wiring.h"
#include "game/standins/DesktopStandins.h"

namespace {

const bool kReady = [] {
    InstallDesktopStandins();
    WireGame();
    return true;
}();

}  // namespace
