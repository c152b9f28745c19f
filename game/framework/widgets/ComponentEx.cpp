/*
 * Reads and changes node transforms and RectTransform values through static helpers that hold no
 * state of their own, next to a subtree search by node and type name. Setters given separate
 * numbers pack them into a vector and pass it to a vector overload, which returns its first
 * argument so that calls can be nested. The rect setters for a node look up its RectTransform
 * first and then use the overload for a RectTransform, so the write itself is coded once.
 */
#include "game/framework/widgets/ComponentEx.h"

#include <string>

#include "engine/ui/RectTransform.h"
#include "game/framework/util/DebugUtil.h"

using engine::Node;
using engine::Vec2;
using engine::Vec3;
using engine::ui::RectTransform;

namespace {

// Shared lookup for the node overloads of the rect helpers. On failure it logs the helper's name
// and the node's path, then returns null, so callers must test the result: setters skip the write
// and getters return a default-constructed vector.
RectTransform* rectOf(const Node& node, const char* what) {
    auto* rt = node.getComponent<RectTransform>();
    if (!rt) DebugUtil::LogError("ComponentEx", std::string(what) + ": no RectTransform on \"" + node.path() + "\"");
    return rt;
}

}  // namespace

// Tests a node before its children and stops at the first hit. A node with the right name but no
// live component of that type does not end the search, which goes on into its children.
engine::Component* ComponentEx::SeachTrs(Node& node, std::string_view name, std::string_view typeName) {
    // Only the component scan depends on this test; the child loop below runs whatever the node is
    // called. Components already marked destroyed are passed over, so a later one of the same type
    // can still be found.
    if (node.name() == name)
        for (auto& c : node.components())
            if (!c->destroyed() && c->typeName() == typeName) return c.get();
    for (auto& child : node.children())
        if (engine::Component* c = SeachTrs(*child, name, typeName)) return c;
    return nullptr;
}

// ---------------------------------------------------------------- transform

Node& ComponentEx::position(Node& node, float x, float y, float z) { return position(node, Vec3{x, y, z}); }
Node& ComponentEx::position(Node& node, Vec3 value) {
    node.setPosition(value);
    return node;
}
Vec3 ComponentEx::position(const Node& node) { return node.position(); }

Node& ComponentEx::localPosition(Node& node, float x, float y, float z) { return localPosition(node, Vec3{x, y, z}); }
Node& ComponentEx::localPosition(Node& node, Vec3 value) {
    node.setLocalPosition(value);
    return node;
}
Vec3 ComponentEx::localPosition(const Node& node) { return node.localPosition(); }

Node& ComponentEx::localEulerAngles(Node& node, float x, float y, float z) {
    return localEulerAngles(node, Vec3{x, y, z});
}
Node& ComponentEx::localEulerAngles(Node& node, Vec3 value) {
    node.setLocalEulerAngles(value);
    return node;
}
Vec3 ComponentEx::localEulerAngles(const Node& node) { return node.localEulerAngles(); }

// One number sets all three axes, z included.
Node& ComponentEx::localScale(Node& node, float all) { return localScale(node, Vec3{all, all, all}); }
Node& ComponentEx::localScale(Node& node, float x, float y, float z) { return localScale(node, Vec3{x, y, z}); }
Node& ComponentEx::localScale(Node& node, Vec3 value) {
    node.setLocalScale(value);
    return node;
}
Vec3 ComponentEx::localScale(const Node& node) { return node.localScale(); }

Node& ComponentEx::rotation(Node& node, float x, float y, float z) { return rotation(node, Vec3{x, y, z}); }
// Takes the parent's world turn off z, so that local and inherited turns add up to the requested
// angle. Under a parent turned 30 degrees, asking for z = 90 stores a local z of 60. A root node
// has nothing to subtract, and x and y are stored as given.
Node& ComponentEx::rotation(Node& node, Vec3 value) {
    const float above = node.parent() ? node.parent()->worldRotation() : 0.f;
    node.setLocalEulerAngles({value.x, value.y, value.z - above});
    return node;
}
// Undoes the setter's subtraction: a local z of 60 under a parent turned 30 degrees reads 90. The
// sum is not wrapped, so 300 under 100 reads 400.
Vec3 ComponentEx::rotation(const Node& node) {
    const Vec3 e = node.localEulerAngles();
    const float above = node.parent() ? node.parent()->worldRotation() : 0.f;
    return {e.x, e.y, e.z + above};
}

// The localRotation overloads work on the same Euler degrees as localEulerAngles, not on a
// quaternion.
Node& ComponentEx::localRotation(Node& node, float x, float y, float z) { return localEulerAngles(node, x, y, z); }
Node& ComponentEx::localRotation(Node& node, Vec3 value) { return localEulerAngles(node, value); }
Vec3 ComponentEx::localRotation(const Node& node) { return node.localEulerAngles(); }

// ---------------------------------------------------------------- rect

RectTransform& ComponentEx::anchoredPosition(RectTransform& rect, float x, float y) {
    return anchoredPosition(rect, Vec2{x, y});
}
RectTransform& ComponentEx::anchoredPosition(RectTransform& rect, Vec2 value) {
    rect.setAnchoredPosition(value);
    return rect;
}
Vec2 ComponentEx::anchoredPosition(const RectTransform& rect) { return rect.anchoredPosition(); }
Node& ComponentEx::anchoredPosition(Node& node, float x, float y) { return anchoredPosition(node, Vec2{x, y}); }
// A node without a RectTransform is still returned, so a chain of calls goes on after the logged
// error.
Node& ComponentEx::anchoredPosition(Node& node, Vec2 value) {
    if (auto* rt = rectOf(node, "anchoredPosition")) anchoredPosition(*rt, value);
    return node;
}
Vec2 ComponentEx::anchoredPosition(const Node& node) {
    auto* rt = rectOf(node, "anchoredPosition");
    return rt ? rt->anchoredPosition() : Vec2{};
}

RectTransform& ComponentEx::anchoredPosition3D(RectTransform& rect, float x, float y, float z) {
    return anchoredPosition3D(rect, Vec3{x, y, z});
}
// Splits the value over two places: x and y go to the anchored position, z to the node's local
// position. The local position is read after the anchored write and only its z is replaced;
// reading it earlier could put back x and y from before the move.
RectTransform& ComponentEx::anchoredPosition3D(RectTransform& rect, Vec3 value) {
    rect.setAnchoredPosition({value.x, value.y});
    Vec3 p = rect.node().localPosition();
    p.z = value.z;
    rect.node().setLocalPosition(p);
    return rect;
}
// Joins the same two sources the setter writes: anchored x and y, local z.
Vec3 ComponentEx::anchoredPosition3D(const RectTransform& rect) {
    const Vec2 a = rect.anchoredPosition();
    return {a.x, a.y, rect.node().localPosition().z};
}
Node& ComponentEx::anchoredPosition3D(Node& node, float x, float y, float z) {
    return anchoredPosition3D(node, Vec3{x, y, z});
}
Node& ComponentEx::anchoredPosition3D(Node& node, Vec3 value) {
    if (auto* rt = rectOf(node, "anchoredPosition3D")) anchoredPosition3D(*rt, value);
    return node;
}
Vec3 ComponentEx::anchoredPosition3D(const Node& node) {
    auto* rt = rectOf(node, "anchoredPosition3D");
    return rt ? anchoredPosition3D(*rt) : Vec3{};
}

RectTransform& ComponentEx::sizeDelta(RectTransform& rect, float x, float y) { return sizeDelta(rect, Vec2{x, y}); }
RectTransform& ComponentEx::sizeDelta(RectTransform& rect, Vec2 value) {
    rect.setSizeDelta(value);
    return rect;
}
Vec2 ComponentEx::sizeDelta(const RectTransform& rect) { return rect.sizeDelta(); }
Node& ComponentEx::sizeDelta(Node& node, float x, float y) { return sizeDelta(node, Vec2{x, y}); }
Node& ComponentEx::sizeDelta(Node& node, Vec2 value) {
    if (auto* rt = rectOf(node, "sizeDelta")) sizeDelta(*rt, value);
    return node;
}
Vec2 ComponentEx::sizeDelta(const Node& node) {
    auto* rt = rectOf(node, "sizeDelta");
    return rt ? rt->sizeDelta() : Vec2{};
}
