#pragma once
// Main: the start-up object of the first scene. When made it reads the reward amounts' stored
// state and starts the background music; on start it records the start and switches to the
// loading scene; goMain (the host's answer to the permission request) starts a connectivity
// watch, builds the level scene next to it, enters the stored level and switches to the main
// scene. When the application is paused (not when it resumes) and when it quits, the lottery
// record is saved through OnPauseOrQuit.

#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "game/framework/msg/IMsgSender.h"

class Main : public engine::Component, public IMsgSender {
public:
    std::string_view typeName() const override { return "Main"; }
    ~Main() override;

    // The live start-up object; null before it awakes and after it goes.
    static Main* Current();

    // The permission request has finished; the argument is not used.
    void goMain(const std::string& mm);
    bool enteredGame() const { return entered_; }

    // Saves the lottery record (filled by the lottery work); unset: nothing to save.
    static inline std::function<void()> OnPauseOrQuit;

protected:
    void awake() override;
    void start() override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;

private:
    bool entered_ = false;
};
