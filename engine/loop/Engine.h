#pragma once
// Engine: owns the frame loop, the scene roots and the services.
//
// Tests build an Engine with a manual clock and the headless backend and call step(seconds);
// nothing in a test sleeps. Only one Engine is "current" at a time (Engine::current()), which
// the game's single-instance glue uses; engine code receives the engine explicitly.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/core/Settings.h"
#include "engine/loop/Clock.h"
#include "engine/loop/EngineService.h"
#include "engine/loop/Random.h"
#include "engine/loop/Routine.h"
#include "engine/loop/Scheduler.h"
#include "engine/scene/Node.h"

namespace engine {

class Backend;
class TweenManager;
class Input;
class Resources;
class Prefs;
class Http;
class Audio;
class UiRenderer;

enum class BackendKind { Headless, Sdl };

struct EngineConfig {
    BackendKind backend = BackendKind::Headless;
    bool manualClock = true;          // tests and headless runs; the game window uses real time
    bool drawFrames = false;          // headless: render frames (for screenshots); SDL always draws
    double fixedStep = 0.02;          // physics step
    double frameStep = 1.0 / 60.0;    // frame length that step() uses on a manual clock
    double maxDeltaTime = 1.0 / 3.0;  // a long stall counts as at most this much time
    uint64_t seed = 5489u;
    std::string assetDir;             // empty: $SHOPLINK_ASSET_DIR or the built-in asset dir
    std::string dataDir;              // empty: $XDG_DATA_HOME/shoplink (or ~/.local/share/shoplink)
    std::string settingsPath;         // empty: <dataDir>/settings.json
    std::string windowTitle = "ShopLink";
    int windowWidth = 540;            // window size in pixels (SDL backend)
    int windowHeight = 960;
    int surfaceWidth = 1080;          // headless drawing surface in pixels
    int surfaceHeight = 1920;
    int designWidth = 1080;           // UI design resolution, scaled to the window
    int designHeight = 1920;
    std::string fontPath;             // UI text face; empty: $SHOPLINK_FONT, else fontconfig's CJK match
};

namespace detail {
// A service known to the program by an interface: how to make its implementation, and the types
// (interface and implementation) it is found under once made.
struct ServiceBinding {
    std::function<std::unique_ptr<EngineService>(Engine&, std::vector<std::pair<std::type_index, void*>>& as)> make;
};
void bindService(std::type_index type, std::shared_ptr<const ServiceBinding> binding);
const ServiceBinding* boundService(std::type_index type);
[[noreturn]] void unboundService(const char* typeName);
std::size_t nextServiceSlot();
// A small number per service type, so that finding a service is an index, not a hash of its name.
template <class T>
std::size_t serviceSlot() {
    static const std::size_t slot = nextServiceSlot();
    return slot;
}
}  // namespace detail

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* current();
    const EngineConfig& config() const { return config_; }
    const std::string& assetDir() const { return assetDir_; }
    const std::string& dataDir() const { return dataDir_; }
    Settings& settings() { return settings_; }

    // ---- scenes ----
    Node& scene() { return *sceneRoot_; }                 // root of the current scene
    Node& persistentRoot() { return *persistentRoot_; }   // nodes that survive scene switches
    const std::string& sceneName() const { return sceneName_; }
    // New node at the top of the current scene.
    Node& createNode(std::string name);
    // Registers how a scene is built; loadScene(name) uses it (else the prefab "Scene/<name>").
    void registerScene(std::string name, std::function<void(Node& root)> build);
    // Switches at the end of this frame: non-persistent nodes are destroyed, the new scene built.
    void loadScene(std::string name);
    // Optional callback after each scene switch (the game's scene manager listens).
    void setSceneLoadedHandler(std::function<void(const std::string&)> fn) { sceneLoaded_ = std::move(fn); }
    // Builds a scene that has no registered builder; returns false when it cannot either. The
    // resource service installs one that instantiates the prefab "Scene/<name>".
    void setSceneFallback(std::function<bool(const std::string&, Node& root)> fn) { sceneFallback_ = std::move(fn); }

    // ---- loop ----
    void runFrame();                 // one frame; dt from the clock
    void step(double seconds);       // manual clock: advance by frames of frameStep
    void stepFrames(int frames);     // manual clock: that many frames of frameStep
    int run(int maxFrames = -1);     // until quit() (or maxFrames); returns the exit code
    void quit(int code = 0);
    bool quitRequested() const { return quit_; }
    void setPaused(bool paused);     // application pause/resume notifications
    bool paused() const { return paused_; }

    double time() const { return time_; }               // seconds since start-up, frame time
    double deltaTime() const { return deltaTime_; }
    uint64_t frameCount() const { return frame_; }
    double realtimeSinceStartup() const { return clock_->now(); }
    Clock& clock() { return *clock_; }
    ManualClock* manualClock() { return manual_; }
    Random& random() { return random_; }

    // ---- timed waits and routines ----
    WaitHandle after(const Node& owner, double seconds, std::function<void()> fn);
    WaitHandle nextFrame(const Node& owner, std::function<void()> fn);
    WaitHandle startRoutine(const Node& owner, Routine routine);
    WaitSeconds wait(double seconds) const { return WaitSeconds{time_ + (seconds > 0 ? seconds : 0)}; }
    WaitNextFrame nextFrame() const { return {}; }
    WaitUntil waitUntil(std::function<bool()> condition) const { return WaitUntil{std::move(condition)}; }
    Scheduler& scheduler() { return scheduler_; }

    // ---- services ----
    // Made on first use: a bound interface (or its implementation) by its binding, any other
    // type through its constructor taking Engine&. An interface nothing bound is a wiring
    // fault of the program and ends it with a log line.
    template <class T> T& service();
    // Binds `Interface` to `Impl` (an EngineService made from Engine&) for every engine of the
    // process made from now on; the composition root of a program or test does this once.
    template <class Interface, class Impl> static void bindService();
    template <class T> T* findService() const;
    Backend& backend() { return *backend_; }
    TweenManager& tweens();
    Input& input();
    Resources& resources();
    Prefs& prefs();
    Http& http();
    Audio& audio();
    UiRenderer& uiRenderer();

    // Writes the last drawn frame (drawing one now if needed) to a PNG file.
    [[nodiscard]] bool screenshot(const std::string& pngPath);

    // First active node with that name in the scene or among the persistent nodes.
    Node* findObject(std::string_view name) const;

    // ---- input events ----
    // Events the backend delivered this frame (pointer, keys, text), for the input service.
    const std::vector<InputEvent>& frameEvents() const { return frameEvents_; }
    // Queues an event as if the backend had delivered it at the start of the next frame.
    void pushEvent(InputEvent event) { pendingEvents_.push_back(std::move(event)); }

    // ---- used by Node and Component ----
    void componentBecameLive(Component& c);
    void componentStoppedLive(Component& c);
    void requestDestroy(Node& node);
    void requestDestroy(Component& component);
    bool inFrame() const { return inFrame_; }

private:
    void applyEndOfFrame();
    void destroyNow(std::unique_ptr<Node> node);
    void runStarts();
    bool listedToStart(const Component& c) const;
    void unlistToStart(Component& c);
    void notifyPause(bool paused);
    void notifyQuit();
    // Frame hooks, in the order the frame calls them; each has the live components that override it.
    enum FrameHook { kFixedUpdate, kUpdate, kLateUpdate, kFrameHookCount };
    struct HookList {
        std::vector<Component*> items;  // in order of enabling; null where one stopped being live
        std::size_t holes = 0;
    };
    template <class Fn> void forEachLive(FrameHook hook, Fn&& fn);
    void compactLiveLists();
    static std::uint8_t frameHooksOf(Component& c);
    static Node* findActive(const Node& from, std::string_view name);

    EngineConfig config_;
    std::string assetDir_;
    std::string dataDir_;
    Settings settings_;
    std::unique_ptr<Clock> clock_;
    ManualClock* manual_ = nullptr;
    Random random_;
    Scheduler scheduler_;
    std::unique_ptr<Backend> backend_;

    std::unique_ptr<Node> sceneRoot_;
    std::unique_ptr<Node> persistentRoot_;
    std::string sceneName_;
    std::string pendingScene_;
    bool scenePending_ = false;
    std::map<std::string, std::function<void(Node&)>> sceneBuilders_;
    std::function<void(const std::string&)> sceneLoaded_;
    std::function<bool(const std::string&, Node&)> sceneFallback_;

    std::vector<Component*> live_;     // active and enabled components, in order of enabling
    std::size_t liveHoles_ = 0;
    HookList hooks_[kFrameHookCount];
    std::vector<Component*> toStart_;
    std::vector<NodeRef> destroyNodes_;
    std::vector<Component*> destroyComponents_;
    // Non-zero while destruction runs: an onDestroy that destroys more only queues it, since the
    // running pass still holds the nodes it is taking apart; that pass applies the queue itself.
    int destroying_ = 0;

    std::vector<InputEvent> frameEvents_;
    std::vector<InputEvent> pendingEvents_;

    std::vector<std::unique_ptr<EngineService>> services_;
    // Each pointer is the service as the type it is indexed by (an interface may sit at another
    // address inside its implementation).
    std::unordered_map<std::type_index, void*> serviceIndex_;
    std::vector<void*> serviceSlots_;  // by detail::serviceSlot<T>(); null: not made

    double time_ = 0;
    double deltaTime_ = 0;
    double lastClock_ = 0;
    double fixedAccumulator_ = 0;
    uint64_t frame_ = 0;
    bool inFrame_ = false;
    bool paused_ = false;
    bool quit_ = false;
    int exitCode_ = 0;
    bool shuttingDown_ = false;
};

template <class T>
T& Engine::service() {
    if (T* found = findService<T>()) return *found;
    if (const detail::ServiceBinding* binding = detail::boundService(typeid(T))) {
        std::vector<std::pair<std::type_index, void*>> as;
        std::unique_ptr<EngineService> owned = binding->make(*this, as);
        for (const auto& [type, ptr] : as) serviceIndex_[type] = ptr;
        services_.push_back(std::move(owned));
        if (T* made = findService<T>()) {
            const std::size_t slot = detail::serviceSlot<T>();
            if (slot >= serviceSlots_.size()) serviceSlots_.resize(slot + 1, nullptr);
            serviceSlots_[slot] = made;
            return *made;
        }
    }
    if constexpr (std::is_abstract_v<T>) {
        detail::unboundService(typeid(T).name());
    } else {
        const std::size_t slot = detail::serviceSlot<T>();
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        serviceIndex_.emplace(typeid(T), static_cast<void*>(&ref));
        if (slot >= serviceSlots_.size()) serviceSlots_.resize(slot + 1, nullptr);
        serviceSlots_[slot] = &ref;
        services_.push_back(std::move(owned));
        return ref;
    }
}

template <class T>
T* Engine::findService() const {
    const std::size_t slot = detail::serviceSlot<T>();
    if (slot < serviceSlots_.size() && serviceSlots_[slot]) return static_cast<T*>(serviceSlots_[slot]);
    auto it = serviceIndex_.find(typeid(T));
    return it == serviceIndex_.end() ? nullptr : static_cast<T*>(it->second);
}

template <class Interface, class Impl>
void Engine::bindService() {
    static_assert(std::is_base_of_v<Interface, Impl> && std::is_base_of_v<EngineService, Impl>);
    auto binding = std::make_shared<detail::ServiceBinding>();
    binding->make = [](Engine& e, std::vector<std::pair<std::type_index, void*>>& as) {
        auto impl = std::make_unique<Impl>(e);
        as.emplace_back(typeid(Interface), static_cast<void*>(static_cast<Interface*>(impl.get())));
        as.emplace_back(typeid(Impl), static_cast<void*>(impl.get()));
        return std::unique_ptr<EngineService>(std::move(impl));
    };
    detail::bindService(typeid(Interface), binding);
    detail::bindService(typeid(Impl), binding);
}

}  // namespace engine
