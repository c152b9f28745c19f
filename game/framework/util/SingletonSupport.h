#pragma once
// Helpers shared by the component singleton bases: readable node names and the "is it still
// there" test that keeps a stored component pointer from dangling.

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/scene/Node.h"

namespace singleton_detail {

// T::ClassName when T declares one, else the demangled type name without namespaces.
template <class T>
std::string className() {
    if constexpr (requires { std::string(T::ClassName); }) {
        return std::string(T::ClassName);
    } else {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> demangled(
            abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
        std::string full = status == 0 && demangled ? demangled.get() : typeid(T).name();
        // Cut at the last "::" outside template brackets.
        int depth = 0;
        std::size_t cut = 0;
        for (std::size_t i = 0; i < full.size(); ++i) {
            char c = full[i];
            if (c == '<') ++depth;
            else if (c == '>') --depth;
            else if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') cut = i + 2;
        }
        return full.substr(cut);
    }
}

// True while the node exists and neither it nor an ancestor is about to be destroyed.
inline bool nodeAlive(const engine::NodeRef& ref) {
    for (const engine::Node* n = ref.get(); n; n = n->parent())
        if (n->destroyRequested()) return false;
    return static_cast<bool>(ref);
}

// True while `component` is still one of the live node's components (not destroyed). Searching
// by identity means a freed component is never dereferenced.
inline bool componentAlive(const engine::NodeRef& ref, const engine::Component* component) {
    if (!component || !nodeAlive(ref)) return false;
    for (auto& c : ref.get()->components())
        if (c.get() == component) return !c->destroyed();
    return false;
}

}  // namespace singleton_detail
