/*
 * Stores component readers by type name and looks them up.
 */
#include "engine/res/ComponentRegistry.h"

namespace engine {

void ComponentRegistry::add(std::string typeName, Reader reader) { readers_[std::move(typeName)] = std::move(reader); }

const ComponentRegistry::Reader* ComponentRegistry::find(std::string_view typeName) const {
    // The map's std::less<> compares a string_view with the keys directly, so no temporary string
    // is built.
    auto it = readers_.find(typeName);
    return it == readers_.end() ? nullptr : &it->second;
}

}  // namespace engine
