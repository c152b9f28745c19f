#pragma once
// A service the engine owns and calls at fixed points of every frame. Services are created on
// first use through Engine::service<T>(), each with a constructor taking Engine&.
//
// Frame order:  backend events -> beginFrame (input, http) -> start pending components ->
//               fixed steps -> update -> waits and routines -> afterUpdate (tweens, animation)
//               -> lateUpdate -> render -> end of frame (destruction, scene switch) -> endFrame

namespace engine {

class EngineService {
public:
    virtual ~EngineService() = default;
    virtual void beginFrame(double /*dt*/) {}
    virtual void afterUpdate(double /*dt*/) {}
    virtual void render() {}
    virtual void endFrame() {}
    // Called when the engine shuts down, before any node is destroyed.
    virtual void shutdown() {}
};

}  // namespace engine
