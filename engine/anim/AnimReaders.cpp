// Prefab readers of the animation components.
#include "engine/res/BuiltinReaders.h"
#include "engine/res/ComponentRegistry.h"

namespace engine {

void registerAnimReaders(ComponentRegistry& /*registry*/) {}

}  // namespace engine
