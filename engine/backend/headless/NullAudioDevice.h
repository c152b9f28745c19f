#pragma once
// Sound output that plays nothing but records every call. Voices last as long as their clip on
// the engine's time (tick), loop forever when looping, and stop on stop(); pausing holds them.
// Clips are real files: load() reads the WAV or OGG header for the duration, so a missing or
// broken file fails here as it would on the real device.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/AudioDevice.h"

namespace engine {

class NullAudioDevice final : public AudioDevice {
public:
    bool available() const override { return true; }
    std::shared_ptr<AudioClip> load(const std::string& path) override;
    int play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) override;
    void stop(int voice) override;
    void pause(int voice) override;
    void resume(int voice) override;
    void setVolume(int voice, float volume) override;
    bool isPlaying(int voice) const override;
    void tick(double dt) override;
    const std::vector<AudioRecord>& records() const override { return records_; }

    void clearRecords() { records_.clear(); }
    // A clip of that length without a file (tests, silence).
    static std::shared_ptr<AudioClip> makeClip(std::string name, double duration);
    // Seconds of a WAV or OGG file; negative (and a warning naming the path) when unreadable.
    static double probeDuration(const std::string& path);

private:
    struct Voice {
        double remaining;
        bool loop;
        bool paused;
    };
    std::vector<AudioRecord> records_;
    std::map<int, Voice> voices_;
    int nextVoice_ = 1;
};

}  // namespace engine
