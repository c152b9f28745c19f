#pragma once
// ComponentEx: node utilities the views use everywhere.
//
//   GetOrAddComponent<T>(node | component)  the node's T, added when missing
//   SeachTrs<T>(node, name)                 first T in the subtree (the node itself and inactive
//   SeachTrs(node, name, typeName)          nodes included, depth-first) on a node of that name;
//                                           null when none. typeName is Component::typeName()
//                                           ("Image", "Text"), the names prefab files use.
//   setters                                 return their first argument, for chaining:
//       ComponentEx::localScale(ComponentEx::localPosition(node, 0, 350, 0), 1);
//   getters                                 same names, one argument: the current value
//
// Rotations are Euler degrees. `rotation` is the world rotation as this engine composes it: x and
// y stay local, z adds up the turns of the ancestors. The rect setters and getters work on a
// RectTransform, or on a node that has one (a node without one is logged and left alone).

#include <string_view>

#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace engine::ui {
class RectTransform;
}

class ComponentEx {
public:
    template <class T>
    static T& GetOrAddComponent(engine::Node& node) {
        return node.getOrAddComponent<T>();
    }
    template <class T>
    static T& GetOrAddComponent(engine::Component& component) {
        return component.node().getOrAddComponent<T>();
    }

    template <class T>
    static T* SeachTrs(engine::Node& node, std::string_view name) {
        if (node.name() == name)
            if (T* t = node.getComponent<T>()) return t;
        for (auto& child : node.children())
            if (T* t = SeachTrs<T>(*child, name)) return t;
        return nullptr;
    }
    static engine::Component* SeachTrs(engine::Node& node, std::string_view name, std::string_view typeName);

    // ---- transform ----
    static engine::Node& position(engine::Node& node, float x, float y, float z);
    static engine::Node& position(engine::Node& node, engine::Vec3 value);
    static engine::Vec3 position(const engine::Node& node);
    static engine::Node& localPosition(engine::Node& node, float x, float y, float z);
    static engine::Node& localPosition(engine::Node& node, engine::Vec3 value);
    static engine::Vec3 localPosition(const engine::Node& node);
    static engine::Node& localEulerAngles(engine::Node& node, float x, float y, float z);
    static engine::Node& localEulerAngles(engine::Node& node, engine::Vec3 value);
    static engine::Vec3 localEulerAngles(const engine::Node& node);
    static engine::Node& localScale(engine::Node& node, float all);
    static engine::Node& localScale(engine::Node& node, float x, float y, float z);
    static engine::Node& localScale(engine::Node& node, engine::Vec3 value);
    static engine::Vec3 localScale(const engine::Node& node);
    static engine::Node& rotation(engine::Node& node, float x, float y, float z);
    static engine::Node& rotation(engine::Node& node, engine::Vec3 value);
    static engine::Vec3 rotation(const engine::Node& node);
    static engine::Node& localRotation(engine::Node& node, float x, float y, float z);
    static engine::Node& localRotation(engine::Node& node, engine::Vec3 value);
    static engine::Vec3 localRotation(const engine::Node& node);

    // ---- rect ----
    static engine::ui::RectTransform& anchoredPosition(engine::ui::RectTransform& rect, float x, float y);
    static engine::ui::RectTransform& anchoredPosition(engine::ui::RectTransform& rect, engine::Vec2 value);
    static engine::Vec2 anchoredPosition(const engine::ui::RectTransform& rect);
    static engine::Node& anchoredPosition(engine::Node& node, float x, float y);
    static engine::Node& anchoredPosition(engine::Node& node, engine::Vec2 value);
    static engine::Vec2 anchoredPosition(const engine::Node& node);

    static engine::ui::RectTransform& anchoredPosition3D(engine::ui::RectTransform& rect, float x, float y, float z);
    static engine::ui::RectTransform& anchoredPosition3D(engine::ui::RectTransform& rect, engine::Vec3 value);
    static engine::Vec3 anchoredPosition3D(const engine::ui::RectTransform& rect);
    static engine::Node& anchoredPosition3D(engine::Node& node, float x, float y, float z);
    static engine::Node& anchoredPosition3D(engine::Node& node, engine::Vec3 value);
    static engine::Vec3 anchoredPosition3D(const engine::Node& node);

    static engine::ui::RectTransform& sizeDelta(engine::ui::RectTransform& rect, float x, float y);
    static engine::ui::RectTransform& sizeDelta(engine::ui::RectTransform& rect, engine::Vec2 value);
    static engine::Vec2 sizeDelta(const engine::ui::RectTransform& rect);
    static engine::Node& sizeDelta(engine::Node& node, float x, float y);
    static engine::Node& sizeDelta(engine::Node& node, engine::Vec2 value);
    static engine::Vec2 sizeDelta(const engine::Node& node);
};
