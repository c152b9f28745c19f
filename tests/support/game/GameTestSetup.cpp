// Compiled into every test program of the game and the apps: the desktop stand-ins bound to
// the SDK and host interfaces and the game's hooks wired, as the programs do at start.

#include "game/app/Wiring.h"
#include "game/standins/DesktopStandins.h"

namespace {

void wire() {
    InstallDesktopStandins();
    WireGame();
}

// For programs with a main of their own (the benches). The hooks it sets are static objects of
// other files, and one constructed after this runs would be empty again: the link order decides.
const bool kReady = (wire(), true);

}  // namespace

// The test programs' main wires again once every static object exists.
extern "C" void shoplinkProgramStarts() { wire(); }
