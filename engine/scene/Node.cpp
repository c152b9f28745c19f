/*
 * Keeps a tree of named nodes with their transforms, components and active state. A parent owns
 * its children through unique_ptr, and parent_ is a plain back pointer. World matrices are cached:
 * markDirty flags a subtree, and the next read recomputes from the nearest clean ancestor. A
 * component goes live when its node has an engine and is active in the hierarchy and the component
 * is enabled; setEnabled, refreshActive, attachEngine and addComponent report this to the engine.
 * Clones are built detached, then have their references remapped.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/loop/Engine.h"

namespace engine {
namespace {
// Atomic, so nodes made on several threads still get distinct ids. Counting starts at 1, so 0 is
// not handed out.
std::atomic<uint64_t> nextNodeId{1};
constexpr float kDegToRad = 3.14159265358979f / 180.f;
}  // namespace

NodeRef::NodeRef(const Node* node) {
    if (!node) return;
    life_ = node->life_;
    // The address of the slot inside life_, which the shared pointer keeps valid after the node is
    // gone. ~Node writes null there, which is how a ref learns of it.
    slot_ = node->life_.get();
}

// ---------------------------------------------------------------- Component

Engine* Component::engine() const { return node_ ? node_->engine() : nullptr; }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!node_ || !node_->engine_) return;
    // On an inactive node only the flag changes; refreshActive reads it when the node becomes
    // active later.
    if (enabled && node_->activeInHierarchy_ && !destroyRequested_) {
        node_->engine_->componentBecameLive(*this);
    } else if (!enabled && live_) {
        node_->engine_->componentStoppedLive(*this);
    }
}

void Component::destroy() {
    if (destroyRequested_ || !node_) return;
    // Set first, so a second call does nothing. From here on setEnabled, refreshActive and
    // attachEngine will not make the component live, and cloneImpl skips it.
    destroyRequested_ = true;
    if (node_->engine_) node_->engine_->requestDestroy(*this);
}

// ---------------------------------------------------------------- Node

Node::Node(std::string name)
    : name_(std::move(name)), id_(nextNodeId++), life_(std::make_shared<Node*>(this)) {
    // A node without a parent counts as standing under an active one.
    activeInHierarchy_ = activeSelf_;
}

Node::~Node() {
    *life_ = nullptr;
    // Children first, then components, so a component's destructor may still see its node.
    children_.clear();
    components_.clear();
}

Node& Node::root() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return *n;
}

Node& Node::addChild(std::unique_ptr<Node> child) {
    assert(child && "addChild(null)");
    assert(!child->parent_ && "addChild of a node that already has a parent; use setParent");
    Node& ref = *child;
    child->parent_ = this;
    child->markDirty();
    children_.push_back(std::move(child));
    // Activity is settled before the engine is attached. While the child has no engine,
    // refreshActive only updates flags, and attachEngine then reports each component once, with
    // the node already in its parent's list.
    ref.refreshActive(activeInHierarchy_);
    if (engine_ != ref.engine_) ref.attachEngine(engine_);
    return ref;
}

Node& Node::createChild(std::string name) { return addChild(std::make_unique<Node>(std::move(name))); }

std::unique_ptr<Node> Node::detach() {
    if (!parent_) return nullptr;
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& p) { return p.get() == this; });
    assert(it != siblings.end());
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    markDirty();
    // Live components are stopped while engine_ is still set. The refreshActive call after it then
    // finds no engine and only updates flags. The caller owns the returned node, and dropping the
    // result deletes it.
    if (engine_) attachEngine(nullptr);
    refreshActive(true);
    return self;
}

// Unlike detach, this leaves engine_, the active flags and the cached matrix as they were and
// reports nothing to the engine, so it suits only a node that is about to be deleted.
std::unique_ptr<Node> Node::detachForDestroy() {
    if (!parent_) return nullptr;
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& p) { return p.get() == this; });
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    return self;
}

void Node::setParent(Node& newParent, bool keepWorld) {
    if (&newParent == parent_) return;
    assert(!newParent.isChildOf(*this) && &newParent != this && "setParent would make a cycle");
    if (!parent_) {
        Log::error("Node", "setParent of a root node \"" + name_ + "\"; root nodes are owned by their holder");
        return;
    }
    // Taken before the move, because these values depend on the old parent chain.
    Vec3 worldPos = position();
    Vec3 worldScale = lossyScale();
    float worldRot = worldRotation();

    // Move ownership without leaving the engine's live state twice: detach keeps components
    // live only when the new parent is in the same engine.
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& p) { return p.get() == this; });
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent_ = &newParent;
    newParent.children_.push_back(std::move(self));
    markDirty();
    if (engine_ != newParent.engine_) attachEngine(newParent.engine_);
    refreshActive(newParent.activeInHierarchy_);

    if (keepWorld) {
        setPosition(worldPos);
        Vec3 ps = newParent.lossyScale();
        // World scale 2 under a parent scale of 4 gives a local scale of 0.5, and a world rotation
        // of 90 under a parent at 30 gives 60. On an axis where the parent's scale is 0 the world
        // scale is stored as it is, which avoids dividing by zero.
        auto safeDiv = [](float a, float b) { return b == 0 ? a : a / b; };
        scale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
        euler_.z = worldRot - newParent.worldRotation();
        markDirty();
    }
}

int Node::siblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    int from = siblingIndex();
    int to = std::clamp(index, 0, static_cast<int>(s.size()) - 1);
    if (from == to) return;
    // The node is taken out before it is put back, so "to" is its final index: moving A to 2 in A
    // B C D leaves B C D, then gives B C A D.
    std::unique_ptr<Node> self = std::move(s[from]);
    s.erase(s.begin() + from);
    s.insert(s.begin() + to, std::move(self));
}

bool Node::isChildOf(const Node& ancestor) const {
    for (const Node* n = parent_; n; n = n->parent_)
        if (n == &ancestor) return true;
    return false;
}

// ---------------------------------------------------------------- lookup

Node* Node::find(std::string_view path) const {
    // Walks one name per step and returns null without a log entry on a miss. Empty parts are
    // skipped, so "/a//b" equals "a/b", and an empty path gives this node. Among children of the
    // same name the first one wins, with no second try through the others.
    const Node* cur = this;
    while (!path.empty() && cur) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Node* next = nullptr;
        for (auto& ch : cur->children_)
            if (ch->name_ == part) {
                next = ch.get();
                break;
            }
        cur = next;
    }
    return const_cast<Node*>(cur);
}

// Depth first, starting with this node itself, so a match deep in the first child comes before a
// direct second child.
Node* Node::findInChildren(std::string_view name) const {
    if (name_ == name) return const_cast<Node*>(this);
    for (auto& ch : children_)
        if (Node* n = ch->findInChildren(name)) return n;
    return nullptr;
}

Node* Node::get(std::string_view path) const {
    // The same walk as find, but a miss is logged with the part that failed.
    const Node* cur = this;
    std::string_view rest = path;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty()) continue;
        const Node* next = nullptr;
        for (auto& ch : cur->children_)
            if (ch->name_ == part) {
                next = ch.get();
                break;
            }
        if (!next) {
            Log::error("Node", "Node not found: \"" + std::string(path) + "\" (relative to \"" + this->path() +
                                   "\"), failed at \"" + std::string(part) + "\"");
            return nullptr;
        }
        cur = next;
    }
    return const_cast<Node*>(cur);
}

Component* Node::logComponentMiss(std::string_view path, std::string_view type) const {
    Log::error("Node", "Component " + std::string(type) + " not found on \"" + std::string(path) +
                           "\" (relative to \"" + this->path() + "\")");
    return nullptr;
}

std::string Node::path() const {
    if (!parent_) return name_;
    std::vector<const Node*> chain;
    for (const Node* n = this; n; n = n->parent_) chain.push_back(n);
    std::string out;
    // Skip the engine's invisible scene root when there is one.
    std::size_t top = chain.size();
    // The chain runs from this node up to the top. For Title, Panel, scene root, top drops from 3
    // to 2 and the loop builds "Panel/Title". In a tree without an engine the top node's name
    // stays in the path.
    if (engine_ && top > 1) --top;
    for (std::size_t i = top; i-- > 0;) {
        out += chain[i]->name_;
        if (i) out += '/';
    }
    return out;
}

void Node::visit(const std::function<void(Node&)>& fn) {
    fn(*this);
    // Indexing keeps the loop valid when fn appends children, and those are visited too.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->visit(fn);
}

// ---------------------------------------------------------------- activity

void Node::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// Stops early when nothing changes, since the children depend only on this result. When going
// active, a node's own components go live before those of its children; when going inactive, the
// children stop first.
void Node::refreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (engine_ && now) {
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component& c = *components_[i];
            if (c.enabled_ && !c.destroyRequested_) engine_->componentBecameLive(c);
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive(now);
    if (engine_ && !now) {
        for (auto& c : components_)
            if (c->live_) engine_->componentStoppedLive(*c);
    }
}

void Node::attachEngine(Engine* engine) {
    // Must come before engine_ is overwritten, as the components are stopped through the old
    // engine.
    if (engine_ && !engine) detachComponentsFromEngine();
    engine_ = engine;
    if (engine_ && activeInHierarchy_) {
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component& c = *components_[i];
            if (c.enabled_ && !c.destroyRequested_ && !c.live_) engine_->componentBecameLive(c);
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->attachEngine(engine);
}

void Node::detachComponentsFromEngine() {
    for (auto& c : components_)
        if (c->live_) engine_->componentStoppedLive(*c);
}

// ---------------------------------------------------------------- transform

void Node::markDirty() {
    // A child that is already dirty is skipped with its whole subtree. This works because
    // worldMatrix cleans a node only after its parent, so nothing below a dirty node is clean.
    worldDirty_ = true;
    for (auto& ch : children_)
        if (!ch->worldDirty_) ch->markDirty();
}

Affine2 Node::localMatrix() const {
    // Turning about x or y is shown in 2D as a shrink of the other axis: euler_.y of 60 halves the
    // width, and 180 mirrors it.
    float fx = std::cos(euler_.y * kDegToRad);
    float fy = std::cos(euler_.x * kDegToRad);
    return Affine2::trs({position_.x, position_.y}, euler_.z, {scale_.x * fx, scale_.y * fy});
}

const Affine2& Node::worldMatrix() const {
    if (worldDirty_) {
        world_ = parent_ ? parent_->worldMatrix() * localMatrix() : localMatrix();
        worldDirty_ = false;
        // Counts recomputations, so transformVersion first calls worldMatrix to bring the number
        // up to date.
        ++worldVersion_;
    }
    return world_;
}

uint64_t Node::transformVersion() const {
    worldMatrix();
    return worldVersion_;
}

Vec3 Node::position() const {
    Vec2 p = worldMatrix().apply({0, 0});
    float z = position_.z;
    // Depth is a plain sum along the parents, untouched by their scale or rotation; setPosition
    // subtracts the same sum.
    for (const Node* n = parent_; n; n = n->parent_) z += n->position_.z;
    return {p.x, p.y, z};
}

void Node::setPosition(Vec3 world) {
    Vec2 local{world.x, world.y};
    float z = world.z;
    if (parent_) {
        local = parent_->worldMatrix().inverse().apply(local);
        for (const Node* n = parent_; n; n = n->parent_) z -= n->position_.z;
    }
    setLocalPosition({local.x, local.y, z});
}

Vec3 Node::lossyScale() const {
    Vec3 s = scale_;
    for (const Node* n = parent_; n; n = n->parent_) s = s.scaled(n->scale_);
    return s;
}

float Node::worldRotation() const {
    // Angles are added in degrees and not wrapped, so 200 under 200 gives 400.
    float r = euler_.z;
    for (const Node* n = parent_; n; n = n->parent_) r += n->euler_.z;
    return r;
}

// ---------------------------------------------------------------- components

Component& Node::addComponent(std::unique_ptr<Component> component) {
    assert(component && !component->node_);
    Component& ref = *component;
    component->node_ = this;
    components_.push_back(std::move(component));
    // Reported last, so the component already has its node and its place in the list when the
    // engine is told.
    if (engine_ && activeInHierarchy_ && ref.enabled_) engine_->componentBecameLive(ref);
    return ref;
}

// ---------------------------------------------------------------- life

void Node::destroy() {
    if (destroyRequested_) return;
    if (engine_) {
        destroyRequested_ = true;
        engine_->requestDestroy(*this);
        return;
    }
    // Outside a live scene nothing walks the tree, so going at once is safe.
    if (parent_) {
        // self is this very node and reset deletes it, so no member may be touched afterwards.
        auto self = detach();
        self.reset();
    } else {
        Log::warn("Node", "destroy() of a free root node \"" + name_ + "\"; its owner deletes it");
    }
}

void Node::markPersistent() {
    persistent_ = true;
    // Only a direct child of the scene is moved; a deeper node just gets the flag.
    if (engine_ && parent_ == &engine_->scene()) setParent(engine_->persistentRoot(), true);
}

// Works in two passes, since a component may refer to a node that is copied after it. The result
// has no parent or engine, and only its top node gets the "(Clone)" suffix.
std::unique_ptr<Node> Node::clone() const {
    auto copy = cloneImpl(true, true);
    Node& root = *copy;
    // Let components map references into the source subtree onto the copy.
    copy->visit([&](Node& n) {
        for (std::size_t i = 0; i < n.components_.size(); ++i) n.components_[i]->remapAfterClone(*this, root);
    });
    return copy;
}

std::unique_ptr<Node> Node::cloneImpl(bool suffix, bool parentActive) const {
    auto copy = std::make_unique<Node>(suffix ? name_ + "(Clone)" : name_);
    copy->tag_ = tag_;
    copy->layer_ = layer_;
    copy->activeSelf_ = activeSelf_;
    copy->activeInHierarchy_ = parentActive && activeSelf_;
    copy->position_ = position_;
    copy->scale_ = scale_;
    copy->euler_ = euler_;
    for (auto& c : components_) {
        if (c->destroyRequested_) continue;
        if (auto cc = c->clone()) {
            cc->node_ = copy.get();
            cc->enabled_ = c->enabled_;
            copy->components_.push_back(std::move(cc));
        } else {
            Log::warn("Node", "clone of \"" + path() + "\" leaves out a component that cannot be copied: " +
                                  std::string(c->typeName()));
        }
    }
    // Every child is copied in its original order, because counterpart finds nodes in the clone by
    // sibling index.
    for (auto& ch : children_) {
        auto cc = ch->cloneImpl(false, copy->activeInHierarchy_);
        cc->parent_ = copy.get();
        copy->children_.push_back(std::move(cc));
    }
    return copy;
}

Node* Node::counterpart(const Node& sourceRoot, Node& cloneRoot, const Node* source) {
    if (!source) return nullptr;
    if (source == &sourceRoot) return &cloneRoot;
    if (!source->isChildOf(sourceRoot)) return const_cast<Node*>(source);  // outside: keep
    std::vector<int> indices;
    // Collected from the source upwards and then walked in reverse. For the third child of the
    // root's first child the list is 2, 0, so the walk takes child 0 and then its child 2.
    for (const Node* n = source; n != &sourceRoot; n = n->parent_) indices.push_back(n->siblingIndex());
    Node* cur = &cloneRoot;
    for (auto it = indices.rbegin(); it != indices.rend() && cur; ++it) cur = cur->child(std::size_t(*it));
    return cur;
}

}  // namespace engine
