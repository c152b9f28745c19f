#pragma once
// Maps a component type name in prefab JSON ("Image", "Button", "ShopCounter") to the function
// that builds it. Each module registers the readers of its own components; the resource service
// owns one registry with the engine's built-in readers already in it (see BuiltinReaders.h), and
// game code adds its own through Resources::components() before loading prefabs that use them.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class Component;
class LoadContext;
class Node;

class ComponentRegistry {
public:
    // Adds the component to the node from its JSON object and returns it (null: nothing was
    // added; the reader has logged why). Unknown members are the reader's to ignore.
    using Reader = std::function<Component*(Node&, const nlohmann::json&, LoadContext&)>;

    // A later registration under the same name replaces the earlier one.
    void add(std::string typeName, Reader reader);
    bool contains(std::string_view typeName) const { return find(typeName) != nullptr; }
    const Reader* find(std::string_view typeName) const;

private:
    std::map<std::string, Reader, std::less<>> readers_;
};

}  // namespace engine
