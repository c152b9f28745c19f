#pragma once
// Sound output: clips decoded from WAV/OGG, played on voices. The null device plays nothing
// but records every call, so tests can assert what was heard.

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    virtual ~AudioClip() = default;
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    double duration() const { return duration_; }

protected:
    explicit AudioClip(double duration) : duration_(duration) {}

private:
    std::string name_;
    double duration_;
};

struct AudioRecord {
    enum class Kind { Play, Stop, Pause, Resume, Volume };
    Kind kind;
    std::string clip;    // clip name for Play
    int voice = -1;
    float volume = 1;
    bool loop = false;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual bool available() const = 0;
    // Decodes a WAV or OGG file; null (and a warning naming the path) when unreadable.
    virtual std::shared_ptr<AudioClip> load(const std::string& path) = 0;
    // Starts the clip on a free voice; returns the voice id, or -1.
    virtual int play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) = 0;
    virtual void stop(int voice) = 0;
    virtual void pause(int voice) = 0;
    virtual void resume(int voice) = 0;
    virtual void setVolume(int voice, float volume) = 0;
    // True from play until stop or the clip's end; a paused voice is still playing.
    virtual bool isPlaying(int voice) const = 0;
    // Engine time passing (once a frame, from the Audio service): devices without a clock of
    // their own end voices by it.
    virtual void tick(double /*dt*/) {}
    // Every call made so far (the null device; real devices may keep none).
    virtual const std::vector<AudioRecord>& records() const = 0;
};

}  // namespace engine
