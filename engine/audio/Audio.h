#pragma once
// The engine's sound service (Engine::audio()): clips cached by path, voices played from them,
// one master volume over all voices. It plays through the backend's audio device and tells the
// device once a frame how much time passed. The game's audio control is built on top.
//
// Relative paths are resolved against the engine's asset directory. A file that cannot be read
// is warned about once and remembered as missing; playing it returns an invalid handle.

#include <map>
#include <memory>
#include <string>

#include "engine/backend/AudioDevice.h"
#include "engine/loop/EngineService.h"

namespace engine {

class Engine;

struct VoiceHandle {
    int voice = -1;
    bool valid() const { return voice > 0; }
    bool operator==(const VoiceHandle&) const = default;
};

class Audio final : public EngineService {
public:
    explicit Audio(Engine& engine);
    ~Audio() override;

    // Cached; null when unreadable.
    std::shared_ptr<AudioClip> clip(const std::string& path);
    VoiceHandle play(const std::string& path, float volume = 1, bool loop = false);
    VoiceHandle play(const std::shared_ptr<AudioClip>& clip, float volume = 1, bool loop = false);

    void stop(VoiceHandle voice);
    void pause(VoiceHandle voice);
    void resume(VoiceHandle voice);
    // The voice's own volume, 0..1; what is heard is that times the master volume.
    void setVolume(VoiceHandle voice, float volume);
    float volume(VoiceHandle voice) const;
    bool isPlaying(VoiceHandle voice) const;
    void stopAll();
    void pauseAll();
    void resumeAll();

    void setMasterVolume(float volume);
    float masterVolume() const { return master_; }

    // Forgets cached clips (and remembered missing files); clips still held elsewhere live on.
    void clearCache();
    std::string resolve(const std::string& path) const;

    void beginFrame(double dt) override;
    void shutdown() override;

private:
    AudioDevice& device();

    Engine& engine_;
    std::map<std::string, std::shared_ptr<AudioClip>> clips_;   // null: known missing
    std::map<int, float> voices_;                                // live voices: own volume
    float master_ = 1;
};

}  // namespace engine
