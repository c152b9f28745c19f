// Prefab readers of the UI widgets.
#include "engine/res/BuiltinReaders.h"
#include "engine/res/ComponentRegistry.h"

namespace engine {

void registerWidgetReaders(ComponentRegistry& /*registry*/) {}

}  // namespace engine
