#pragma once
// The same host calls under the second name the game uses for them.

#include "game/services/AndroidSend.h"

class AndroidNative : public AndroidSend {};
