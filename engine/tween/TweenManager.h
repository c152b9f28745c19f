#pragma once
// TweenManager: the engine service that plays tweens, once a frame after the updates and waits
// (Engine::tweens()). It owns every tween it made; factories return the tween for chaining
// options, and a TweenHandle made from it stays safe after the tween is gone.
//
//   auto& t = engine.tweens().move(node, {0, 300, 0}, 0.4).setEase(Ease::OutQuad).onComplete(fn);
//   TweenHandle h = t;              // keep this, not the reference
//   auto& s = engine.tweens().sequence(node);
//   s.append(tweens.scale(node, 1.2f, 0.1)).append(tweens.scale(node, 1.f, 0.1)).appendCallback(fn);
//
// Node tweens are owned by their node: destroying it ends them without a call. Tweens made
// during the tween update (from a callback) start on the next frame; kills take effect at
// once. A duration of 0 finishes on the first update. New tweens ease with defaultEase().

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/loop/EngineService.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/tween/PropertyTween.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenHandle.h"
#include "engine/tween/TweenId.h"

namespace engine {

class Engine;

// A component with an alpha of its own (a canvas group).
template <class T>
concept AlphaTarget = std::derived_from<T, Component> && requires(T& t, const T& ct, float a) {
    { ct.alpha() } -> std::convertible_to<float>;
    t.setAlpha(a);
};

// A component with a colour (a graphic: image, text).
template <class T>
concept ColorTarget = std::derived_from<T, Component> && requires(T& t, const T& ct, Color c) {
    { ct.color() } -> std::convertible_to<Color>;
    t.setColor(c);
};

class TweenManager final : public EngineService {
public:
    explicit TweenManager(Engine& engine);
    ~TweenManager() override;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // ---- node tweens ----
    Tween& move(Node& node, Vec3 to, double duration);  // world position
    Tween& moveX(Node& node, float x, double duration);
    Tween& moveY(Node& node, float y, double duration);
    Tween& localMove(Node& node, Vec3 to, double duration);
    Tween& localMoveX(Node& node, float x, double duration);
    Tween& localMoveY(Node& node, float y, double duration);
    Tween& scale(Node& node, float to, double duration);  // all three axes
    Tween& scale(Node& node, Vec3 to, double duration);
    // Euler degrees, component by component: 0 -> 270 turns three quarters, not one back.
    Tween& localRotate(Node& node, Vec3 euler, double duration);

    // Alpha of a canvas group, or the colour alpha of a graphic.
    template <AlphaTarget T> Tween& fade(T& group, float alpha, double duration);
    template <ColorTarget T> requires(!AlphaTarget<T>) Tween& fade(T& graphic, float alpha, double duration);
    template <ColorTarget T> Tween& color(T& graphic, Color to, double duration);

    // ---- value tweens (float, double, int, Vec2, Vec3, Color); T comes from `end` ----
    template <class T>
    Tween& to(std::type_identity_t<std::function<T()>> get, std::type_identity_t<std::function<void(const T&)>> set,
              T end, double duration);
    // Ends silently when `owner` is destroyed; the getter and setter are not called after that.
    template <class T>
    Tween& to(const Node& owner, std::type_identity_t<std::function<T()>> get,
              std::type_identity_t<std::function<void(const T&)>> set, T end, double duration);

    Sequence& sequence();
    Sequence& sequence(const Node& owner);

    // ---- all tweens (those inside sequences through their sequence); counts returned ----
    int killAll(bool complete = false);
    int completeAll();
    int kill(const Node& target, bool complete = false);
    int complete(const Node& target);
    int kill(const TweenId& id, bool complete = false);
    int complete(const TweenId& id);
    bool isTweening(const Node& target) const;
    // Alive: playing, paused, waiting out a delay or kept after finishing (auto-kill off).
    int activeCount() const;
    int playingCount() const;

    Ease defaultEase() const { return defaultEase_; }
    void setDefaultEase(Ease ease) { defaultEase_ = ease; }

    // Plays every tween by dt seconds; the engine calls it from afterUpdate.
    void update(double dt);
    void afterUpdate(double dt) override { update(dt); }
    // Drops every tween without a call: the scene is going away.
    void shutdown() override;

private:
    template <class T>
    Tween& make(typename PropertyTween<T>::Getter get, typename PropertyTween<T>::Setter set, T end,
                double duration, const Node* owner, const Component* component = nullptr);
    Tween& keep(std::shared_ptr<Tween> tween);
    double checkedDuration(double duration) const;
    template <class Pred, class Act> int forEach(Pred&& pred, Act&& act);
    void sweep();

    Engine& engine_;
    std::vector<std::shared_ptr<Tween>> tweens_;
    std::vector<std::shared_ptr<Tween>> pending_;  // made during update(); join after it
    bool updating_ = false;
    Ease defaultEase_ = Ease::OutQuad;
};

// ---------------------------------------------------------------- templates

template <class T>
Tween& TweenManager::make(typename PropertyTween<T>::Getter get, typename PropertyTween<T>::Setter set, T end,
                          double duration, const Node* owner, const Component* component) {
    return keep(std::make_shared<PropertyTween<T>>(defaultEase_, std::move(get), std::move(set), end,
                                                   checkedDuration(duration), owner, component));
}

template <AlphaTarget T>
Tween& TweenManager::fade(T& group, float alpha, double duration) {
    T* g = &group;
    return make<float>([g] { return static_cast<float>(g->alpha()); }, [g](const float& a) { g->setAlpha(a); },
                       alpha, duration, &group.node(), &group);
}

template <ColorTarget T> requires(!AlphaTarget<T>)
Tween& TweenManager::fade(T& graphic, float alpha, double duration) {
    T* g = &graphic;
    return make<float>([g] { return static_cast<Color>(g->color()).a; },
                       [g](const float& a) {
                           Color c = g->color();
                           c.a = a;
                           g->setColor(c);
                       },
                       alpha, duration, &graphic.node(), &graphic);
}

template <ColorTarget T>
Tween& TweenManager::color(T& graphic, Color to, double duration) {
    T* g = &graphic;
    return make<Color>([g] { return static_cast<Color>(g->color()); }, [g](const Color& c) { g->setColor(c); }, to,
                       duration, &graphic.node(), &graphic);
}

template <class T>
Tween& TweenManager::to(std::type_identity_t<std::function<T()>> get,
                        std::type_identity_t<std::function<void(const T&)>> set, T end, double duration) {
    return make<T>(std::move(get), std::move(set), end, duration, nullptr);
}

template <class T>
Tween& TweenManager::to(const Node& owner, std::type_identity_t<std::function<T()>> get,
                        std::type_identity_t<std::function<void(const T&)>> set, T end, double duration) {
    return make<T>(std::move(get), std::move(set), end, duration, &owner);
}

}  // namespace engine
