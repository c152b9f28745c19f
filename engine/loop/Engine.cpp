/*
 * Owns the scene tree, the services, the clock and the backend, and drives them one frame at a
 * time. runFrame takes input, then runs service, start, fixed, update, wait, late and render steps
 * in a fixed order, and applies queued destroys and scene changes last. Components enter and leave
 * its lists through componentBecameLive and componentStoppedLive; leaving only blanks a slot, so a
 * pass in progress keeps its indices, and compactLiveLists closes the gaps later. Destroy and load
 * requests made inside a frame or a destroy wait in queues, while those made elsewhere are applied
 * at once. Most component callbacks run through guarded, which logs an exception and lets the
 * frame go on.
 */
#include "engine/loop/Engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/backend/Backend.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
Engine* currentEngine = nullptr;

std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return v && *v ? std::string(v) : fallback;
}

std::string resolveDataDir(const std::string& configured) {
    // The first non-empty source wins: configuration, the dedicated variable, the XDG directory,
    // the home directory, and finally a folder in the working directory. With only HOME=/home/u
    // set, the result lies under /home/u/.local/share.
    if (!configured.empty()) return configured;
    if (const char* d = std::getenv("SHOPLINK_DATA_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/shoplink";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/shoplink";
    return "./shoplink-data";
}

template <class Fn>
void guarded(const char* what, Component& c, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::error("Engine", std::string(what) + " of " + std::string(c.typeName()) + " on \"" + c.node().path() +
                                 "\" threw: " + e.what());
    } catch (...) {
        Log::error("Engine", std::string(what) + " of " + std::string(c.typeName()) + " on \"" + c.node().path() +
                                 "\" threw");
    }
}
}  // namespace

// Which frame hooks the component's type overrides. GCC resolves a bound member-function pointer
// to the final overrider's address; with other compilers every hook counts as overridden, which
// only costs the empty calls.
std::uint8_t Engine::frameHooksOf(Component& c) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    using Hook = void (*)(Component*, double);
    // An unmodified Component supplies the base addresses to compare with. The order of both
    // arrays must match the FrameHook values, because bit h decides whether the component joins
    // hooks_[h].
    static Component plain;
    static const Hook base[kFrameHookCount] = {(Hook)(plain.*(&Component::fixedUpdate)),
                                               (Hook)(plain.*(&Component::update)),
                                               (Hook)(plain.*(&Component::lateUpdate))};
    const Hook mine[kFrameHookCount] = {(Hook)(c.*(&Component::fixedUpdate)), (Hook)(c.*(&Component::update)),
                                        (Hook)(c.*(&Component::lateUpdate))};
#pragma GCC diagnostic pop
    std::uint8_t hooks = 0;
    // A type that overrides only update differs at index 1, so the result is 1 << 1 = 2.
    for (int h = 0; h < kFrameHookCount; ++h)
        if (mine[h] != base[h]) hooks |= std::uint8_t(1u << h);
    return hooks;
#else
    (void)c;
    return (1u << kFrameHookCount) - 1;
#endif
}

Engine* Engine::current() { return currentEngine; }

namespace {
struct Bindings {
    std::mutex mutex;
    std::unordered_map<std::type_index, std::shared_ptr<const detail::ServiceBinding>> byType;
};
Bindings& bindings() {
    // Built on first use, so a binding made during static initialisation does not depend on the
    // order in which source files are initialised.
    static Bindings b;
    return b;
}
}  // namespace

void detail::bindService(std::type_index type, std::shared_ptr<const ServiceBinding> binding) {
    Bindings& b = bindings();
    std::lock_guard lock(b.mutex);
    b.byType[type] = std::move(binding);
}

const detail::ServiceBinding* detail::boundService(std::type_index type) {
    Bindings& b = bindings();
    std::lock_guard lock(b.mutex);
    auto it = b.byType.find(type);
    // The caller gets a plain pointer while the map keeps its owning share, which bindService
    // replaces when the same type is bound again.
    return it == b.byType.end() ? nullptr : it->second.get();
}

void detail::unboundService(const char* typeName) {
    Log::error("Engine", std::string("no implementation bound for the service ") + typeName);
    std::abort();
}

std::size_t detail::nextServiceSlot() {
    // The counter is shared by the whole process and atomic, so each call gets a different number
    // even when threads ask at once.
    static std::atomic<std::size_t> next{0};
    return next++;
}

Engine::Engine(EngineConfig config)
    : config_(std::move(config)), random_(config_.seed) {
    assetDir_ = !config_.assetDir.empty() ? config_.assetDir : envOr("SHOPLINK_ASSET_DIR", SHOPLINK_DEFAULT_ASSET_DIR);
    dataDir_ = resolveDataDir(config_.dataDir);
    // Needs dataDir_, which must therefore be resolved first.
    settings_ = Settings(!config_.settingsPath.empty() ? config_.settingsPath : dataDir_ + "/settings.json");
    if (config_.manualClock) {
        auto m = std::make_unique<ManualClock>();
        // manual_ is a second, non-owning view of the clock that clock_ owns. It stays null with a
        // real clock, and the loop functions use that to tell the two modes apart.
        manual_ = m.get();
        clock_ = std::move(m);
    } else {
        clock_ = std::make_unique<RealClock>();
    }
    // The first frame's dt counts from here, so with a real clock it includes the time spent
    // creating the backend, up to maxDeltaTime.
    lastClock_ = clock_->now();
    backend_ = makeBackend(config_);
    sceneRoot_ = std::make_unique<Node>("Scene");
    persistentRoot_ = std::make_unique<Node>("DontDestroyOnLoad");
    sceneRoot_->attachEngine(this);
    persistentRoot_->attachEngine(this);
    // The engine constructed last is the one current() returns.
    currentEngine = this;
}

Engine::~Engine() {
    // From here on componentBecameLive does nothing, so an onDestroy that enables another
    // component cannot wake it during teardown.
    shuttingDown_ = true;
    for (auto& s : services_) s->shutdown();
    scheduler_.clear();
    // Scene objects go first (their onDestroy may still use services), then services, then
    // the backend they draw and play through.
    destroyNow(std::move(sceneRoot_));
    destroyNow(std::move(persistentRoot_));
    while (!services_.empty()) services_.pop_back();
    serviceIndex_.clear();
    serviceSlots_.clear();
    backend_.reset();
    // A newer engine may have taken over the pointer, and then it must stay.
    if (currentEngine == this) currentEngine = nullptr;
}

// ---------------------------------------------------------------- scenes

Node& Engine::createNode(std::string name) { return sceneRoot_->createChild(std::move(name)); }

void Engine::registerScene(std::string name, std::function<void(Node&)> build) {
    sceneBuilders_[std::move(name)] = std::move(build);
}

void Engine::loadScene(std::string name) {
    // Only one name is kept: two calls in the same frame load just the later scene.
    pendingScene_ = std::move(name);
    scenePending_ = true;
    if (!inFrame_ && destroying_ == 0) applyEndOfFrame();
}

// ---------------------------------------------------------------- life-cycle bookkeeping

void Engine::componentBecameLive(Component& c) {
    if (c.live_ || shuttingDown_) return;
    if (!c.awoken_) {
        // Set before the call, so awake runs once at most, even if it throws or switches its own
        // component off and on.
        c.awoken_ = true;
        guarded("awake", c, [&] { c.awake(); });
        // awake may have switched the node off or destroyed the component.
        if (c.live_ || !c.enabled_ || c.destroyRequested_ || !c.node_->activeInHierarchy_ || !c.node_->engine_) return;
    }
    // live_ and all list slots are in place before onEnable, so a handler that disables the
    // component again finds consistent entries to remove.
    c.live_ = true;
    c.slot_ = live_.size();
    live_.push_back(&c);
    if (!c.frameHooksKnown_) {
        c.frameHooks_ = frameHooksOf(c);
        c.frameHooksKnown_ = true;
    }
    // A component joins only the lists of hooks it overrides, so a frame pass does not visit those
    // without work for it. The slot stored here lets componentStoppedLive find the entry without a
    // search.
    for (int h = 0; h < kFrameHookCount; ++h)
        if (c.frameHooks_ & (1u << h)) {
            c.hookSlot_[h] = hooks_[h].items.size();
            hooks_[h].items.push_back(&c);
        }
    guarded("onEnable", c, [&] { c.onEnable(); });
    // onEnable may have switched the component off, hence the second look at live_. A component
    // that has already started is not queued again when re-enabled.
    if (!c.started_ && c.live_ && !listedToStart(c)) {
        c.startSlot_ = toStart_.size();
        toStart_.push_back(&c);
    }
}

bool Engine::listedToStart(const Component& c) const {
    // A slot number counts only if the list entry still points back at this component, so the
    // "none" value of -1 and outdated numbers both read as not listed.
    return c.startSlot_ < toStart_.size() && toStart_[c.startSlot_] == &c;
}

void Engine::unlistToStart(Component& c) {
    // Blanked rather than erased, because runStarts may be walking the list by index.
    if (listedToStart(c)) toStart_[c.startSlot_] = nullptr;
    c.startSlot_ = static_cast<std::size_t>(-1);
}

void Engine::componentStoppedLive(Component& c) {
    if (!c.live_) return;
    // Cleared first, so a nested call from onDisable returns at once and onDisable is not sent
    // twice.
    c.live_ = false;
    if (c.slot_ < live_.size() && live_[c.slot_] == &c) {
        // The entry becomes null and the others keep their positions; erasing it would make a
        // running pass skip the next component.
        live_[c.slot_] = nullptr;
        ++liveHoles_;
    }
    c.slot_ = static_cast<std::size_t>(-1);
    for (int h = 0; h < kFrameHookCount; ++h) {
        HookList& list = hooks_[h];
        std::size_t& slot = c.hookSlot_[h];
        if (slot < list.items.size() && list.items[slot] == &c) {
            list.items[slot] = nullptr;
            ++list.holes;
        }
        slot = static_cast<std::size_t>(-1);
    }
    if (!shuttingDown_ || c.awoken_) guarded("onDisable", c, [&] { c.onDisable(); });
}

void Engine::requestDestroy(Node& node) {
    destroyNodes_.push_back(NodeRef(&node));
    // Inside a frame or a running destroy the request only waits, so the objects being walked stay
    // allocated.
    if (!inFrame_ && destroying_ == 0) applyEndOfFrame();
}

void Engine::requestDestroy(Component& component) {
    destroyComponents_.push_back(&component);
    if (!inFrame_ && destroying_ == 0) applyEndOfFrame();
}

void Engine::destroyNow(std::unique_ptr<Node> node) {
    if (!node) return;
    // While this is above zero, destroy and load requests from the callbacks below are queued
    // instead of starting a nested pass.
    ++destroying_;
    // The cost is the subtree's alone: nothing here may walk lists that grow with the scene (many
    // destroys between frames would turn quadratic).
    std::vector<Component*> pendingAlone;  // also queued for a destroy of their own
    // Disable everything first (children before parents would be the reverse of enabling; the
    // order among siblings is not promised), then onDestroy, then free.
    std::vector<Node*> nodes;
    // The subtree is listed up front, so the callbacks run over this list and not over the tree
    // itself.
    node->visit([&](Node& n) { nodes.push_back(&n); });
    for (Node* n : nodes)
        for (auto& c : n->components_) componentStoppedLive(*c);
    for (Node* n : nodes)
        for (auto& c : n->components_)
            if (c->awoken_ && !c->destroyedCalled_) {
                // Marked before the call so that a component gets onDestroy at most once. One that
                // never awoke gets none.
                c->destroyedCalled_ = true;
                guarded("onDestroy", *c, [&] { c->onDestroy(); });
            }
    // After onDestroy: one of them may have enabled a sibling that is about to go too.
    for (Node* n : nodes)
        for (auto& c : n->components_) {
            unlistToStart(*c);
            if (c->destroyRequested_) pendingAlone.push_back(c.get());
        }
    if (!pendingAlone.empty() && !destroyComponents_.empty()) {
        std::sort(pendingAlone.begin(), pendingAlone.end());
        // These components are freed with the node, so their own queued requests must go too, or
        // the next pass would use dangling pointers. Sorting allows a binary search: with 8
        // pending here, each queued entry costs about 3 or 4 comparisons instead of up to 8.
        std::erase_if(destroyComponents_, [&](Component* c) {
            return std::binary_search(pendingAlone.begin(), pendingAlone.end(), c);
        });
    }
    node->attachEngine(nullptr);
    node.reset();
    --destroying_;
}

void Engine::applyEndOfFrame() {
    // Until quiet: an onDestroy or a scene builder may ask for more.
    while (!destroyComponents_.empty() || !destroyNodes_.empty() || scenePending_) {
        ++destroying_;
        // Components first: their nodes may survive.
        while (!destroyComponents_.empty()) {
            // The queue is moved out before the walk, since an onDestroy may append to it. New
            // requests form the next batch.
            auto batch = std::move(destroyComponents_);
            destroyComponents_.clear();
            for (Component* c : batch) {
                // Taken before the erase below, which frees the component and with it the way to
                // its node.
                Node& n = *c->node_;
                componentStoppedLive(*c);
                if (c->awoken_ && !c->destroyedCalled_) {
                    c->destroyedCalled_ = true;
                    guarded("onDestroy", *c, [&] { c->onDestroy(); });
                }
                unlistToStart(*c);
                std::erase_if(n.components_, [c](auto& p) { return p.get() == c; });
            }
        }
        while (!destroyNodes_.empty()) {
            auto batch = std::move(destroyNodes_);
            destroyNodes_.clear();
            for (auto& ref : batch) {
                Node* n = ref.get();
                if (!n) continue;  // already gone with an ancestor
                if (!n->parent_) continue;  // scene roots are never destroyed this way
                // Detaching takes ownership from the parent, so destroyNow can free the subtree.
                destroyNow(n->detachForDestroy());
            }
        }
        --destroying_;
        if (scenePending_) {
            // Reset before the scene is built, so that a load requested by the builder sets it
            // again and the outer loop makes another round.
            scenePending_ = false;
            std::string name = std::move(pendingScene_);
            // Leave the old scene: every non-persistent top-level node goes.
            while (sceneRoot_->childCount() > 0) {
                Node* top = sceneRoot_->child(sceneRoot_->childCount() - 1);
                destroyNow(top->detachForDestroy());
            }
            sceneName_ = name;
            // A registered builder takes precedence; the fallback is asked only for names without
            // one.
            auto it = sceneBuilders_.find(name);
            if (it != sceneBuilders_.end()) {
                it->second(*sceneRoot_);
            } else {
                // Creating the resource service installs the prefab fallback.
                if (!sceneFallback_) resources();
                if (!sceneFallback_ || !sceneFallback_(name, *sceneRoot_))
                    Log::error("Engine", "no such scene: \"" + name + "\"");
            }
            if (sceneLoaded_) sceneLoaded_(name);
        }
    }
}

void Engine::runStarts() {
    // Indexed, with the size read again each time, because a start may make other components live
    // and append them; they are started in this same pass.
    for (std::size_t i = 0; i < toStart_.size(); ++i) {
        Component* c = toStart_[i];
        if (!c || c->started_ || !c->live_) continue;
        // Set before the call, so a start that throws is logged and not repeated on the next
        // frame.
        c->started_ = true;
        guarded("start", *c, [&] { c->start(); });
    }
    // Components that were disabled before their start leave the list until they are live again.
    std::size_t kept = 0;
    for (Component* c : toStart_) {
        if (!c) continue;
        if (c->started_ || !c->live_) {
            c->startSlot_ = static_cast<std::size_t>(-1);
            continue;
        }
        // Entries still waiting move down and learn their new slot; listedToStart relies on the
        // number matching the position.
        c->startSlot_ = kept;
        toStart_[kept++] = c;
    }
    toStart_.resize(kept);
}

// Components made live during the pass wait for the next one, as before.
template <class Fn>
void Engine::forEachLive(FrameHook hook, Fn&& fn) {
    std::vector<Component*>& items = hooks_[hook].items;
    std::size_t count = items.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = items[i];
        // Something enabled after this frame's runStarts is live but not started, so it gets no
        // frame hook until its start has run. Null entries belong to components that stopped being
        // live.
        if (c && c->started_) fn(*c);
    }
}

void Engine::compactLiveLists() {
    // Now and then; slots are re-numbered in order.
    auto due = [](std::size_t holes, std::size_t size) { return holes > 32 && holes * 4 > size; };
    if (due(liveHoles_, live_.size())) {
        std::erase(live_, nullptr);
        for (std::size_t i = 0; i < live_.size(); ++i) live_[i]->slot_ = i;
        liveHoles_ = 0;
    }
    for (int h = 0; h < kFrameHookCount; ++h) {
        HookList& list = hooks_[h];
        if (!due(list.holes, list.items.size())) continue;
        std::erase(list.items, nullptr);
        for (std::size_t i = 0; i < list.items.size(); ++i) list.items[i]->hookSlot_[h] = i;
        list.holes = 0;
    }
}

// ---------------------------------------------------------------- loop

void Engine::runFrame() {
    assert(!inFrame_ && "runFrame() called from inside a frame");
    inFrame_ = true;
    double now = clock_->now();
    // A long stall counts as maxDeltaTime at most, so the game slows down instead of jumping ahead
    // and running a burst of fixed steps.
    double dt = std::clamp(now - lastClock_, 0.0, config_.maxDeltaTime);
    lastClock_ = now;
    deltaTime_ = dt;
    time_ += dt;
    ++frame_;
    scheduler_.setFrame(frame_);

    std::vector<InputEvent> events;
    backend_->pollEvents(events);
    frameEvents_.clear();
    // Events pushed since the last frame come first, then the backend's. The swap leaves the
    // pending list empty, so an event pushed during this frame is seen in the next one.
    frameEvents_.swap(pendingEvents_);
    for (auto& e : events) {
        switch (e.type) {
        // Quit, pause and resume are handled here and do not reach frameEvents_. A quit does not
        // cut the frame short; run checks for it before the next.
        case InputEvent::Type::Quit: quit(0); break;
        case InputEvent::Type::Pause: setPaused(true); break;
        case InputEvent::Type::Resume: setPaused(false); break;
        default: frameEvents_.push_back(std::move(e)); break;
        }
    }

    // Indexed because a service may be created during the loop and grow the vector; an iterator
    // would then be invalid. The loops over the services below do the same.
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->beginFrame(dt);
    // Runs before the hook passes, so a component gets start before its first update.
    runStarts();
    fixedAccumulator_ += dt;
    // The remainder carries over: with a step of 0.02 and 0.05 accumulated, two steps run and 0.01
    // stays. The 1e-9 lets a sum that rounding left just short of a full step still count as one.
    while (fixedAccumulator_ + 1e-9 >= config_.fixedStep) {
        fixedAccumulator_ -= config_.fixedStep;
        double step = config_.fixedStep;
        forEachLive(kFixedUpdate, [&](Component& c) { guarded("fixedUpdate", c, [&] { c.fixedUpdate(step); }); });
    }
    forEachLive(kUpdate, [&](Component& c) { guarded("update", c, [&] { c.update(dt); }); });
    // Waits resume after every update and before the services' afterUpdate, so lateUpdate sees
    // what they changed.
    scheduler_.run(time_, frame_);
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->afterUpdate(dt);
    forEachLive(kLateUpdate, [&](Component& c) { guarded("lateUpdate", c, [&] { c.lateUpdate(dt); }); });
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->render();
    // Only now are queued destroys and scene loads carried out, after the passes and rendering are
    // through with the objects.
    applyEndOfFrame();
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->endFrame();

    // Renumbering shifts entries, so it must stay outside the passes that walk the lists by index.
    compactLiveLists();
    inFrame_ = false;
}

void Engine::step(double seconds) {
    assert(manual_ && "step() needs a manual clock");
    if (!manual_) return;
    while (seconds > 1e-12) {
        // Cuts the time into frames of frameStep, with a shorter last one: 0.05 s at 0.016 gives
        // three full frames and one of 0.002.
        double dt = std::min(seconds, config_.frameStep);
        // A sliver left by rounding joins the last frame instead of making a frame of its own.
        if (seconds - dt < 1e-9) dt = seconds;
        manual_->advance(dt);
        runFrame();
        seconds -= dt;
    }
}

void Engine::stepFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        if (manual_) manual_->advance(config_.frameStep);
        runFrame();
    }
}

int Engine::run(int maxFrames) {
    int frames = 0;
    // A negative maxFrames means no limit, and 0 runs nothing.
    while (!quit_ && (maxFrames < 0 || frames < maxFrames)) {
        double begin = clock_->now();
        if (manual_) manual_->advance(config_.frameStep);
        runFrame();
        ++frames;
        if (!manual_) {
            // Keep to the frame rate when presenting does not wait for the display.
            double spent = clock_->now() - begin;
            // Only the rest of the frame is slept: with a 16 ms step and 10 ms spent, 6 ms. A
            // frame that took longer goes straight on to the next, and a manual clock does not
            // sleep at all.
            if (spent < config_.frameStep)
                std::this_thread::sleep_for(std::chrono::duration<double>(config_.frameStep - spent));
        }
    }
    return exitCode_;
}

void Engine::quit(int code) {
    // The first call decides the exit code; later ones change nothing and send no second
    // notification.
    if (quit_) return;
    quit_ = true;
    exitCode_ = code;
    notifyQuit();
}

void Engine::setPaused(bool paused) {
    // Repeating the current state is ignored, so components hear only real changes.
    if (paused_ == paused) return;
    paused_ = paused;
    notifyPause(paused);
}

void Engine::notifyPause(bool paused) {
    // The count is fixed first, so components made live by a handler are not told in this round.
    std::size_t count = live_.size();
    for (std::size_t i = 0; i < count; ++i)
        if (Component* c = live_[i]) guarded("onApplicationPause", *c, [&] { c->onApplicationPause(paused); });
}

void Engine::notifyQuit() {
    std::size_t count = live_.size();
    for (std::size_t i = 0; i < count; ++i)
        if (Component* c = live_[i]) guarded("onApplicationQuit", *c, [&] { c->onApplicationQuit(); });
}

// ---------------------------------------------------------------- waits

WaitHandle Engine::after(const Node& owner, double seconds, std::function<void()> fn) {
    // Measured from time_, the sum of the capped frame deltas, so a stall of the real clock does
    // not make waits expire early.
    return scheduler_.after(owner, time_, seconds, std::move(fn));
}

WaitHandle Engine::nextFrame(const Node& owner, std::function<void()> fn) {
    return scheduler_.nextFrame(owner, std::move(fn));
}

WaitHandle Engine::startRoutine(const Node& owner, Routine routine) {
    return scheduler_.start(owner, std::move(routine));
}

// ---------------------------------------------------------------- lookup

Node* Engine::findObject(std::string_view name) const {
    for (Node* root : {sceneRoot_.get(), persistentRoot_.get()}) {
        if (!root) continue;
        // Starts with the children, so the two root nodes themselves are not found by name. The
        // scene is searched before the persistent tree.
        for (auto& top : root->children())
            if (Node* n = findActive(*top, name)) return n;
    }
    return nullptr;
}

Node* Engine::findActive(const Node& from, std::string_view name) {
    // An inactive node hides its whole subtree from the search.
    if (!from.activeInHierarchy()) return nullptr;
    if (from.name() == name) return const_cast<Node*>(&from);
    // Depth first, parent before children, so among nodes of the same name the first in tree order
    // is returned.
    for (auto& ch : from.children())
        if (Node* n = findActive(*ch, name)) return n;
    return nullptr;
}

}  // namespace engine
