#pragma once
// Sound through SDL_mixer: 44.1 kHz stereo, 32 mixer channels as voices, WAV and OGG decoded
// whole into memory (sounds and music alike; music is a looping clip). The output is shared by
// every device in the process and closes with the last device or clip.

#include <memory>
#include <string>
#include <vector>

#include "engine/backend/AudioDevice.h"

namespace engine {

class MixerAudioDevice final : public AudioDevice {
public:
    // Opens the output; null (and a warning) when there is none.
    static std::unique_ptr<MixerAudioDevice> open();
    ~MixerAudioDevice() override;

    bool available() const override { return true; }
    std::shared_ptr<AudioClip> load(const std::string& path) override;
    int play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) override;
    void stop(int voice) override;
    void pause(int voice) override;
    void resume(int voice) override;
    void setVolume(int voice, float volume) override;
    bool isPlaying(int voice) const override;
    // The mixer keeps no history.
    const std::vector<AudioRecord>& records() const override { return none_; }

    class Session;

private:
    explicit MixerAudioDevice(std::shared_ptr<Session> session) : session_(std::move(session)) {}
    int channelOf(int voice) const;

    std::shared_ptr<Session> session_;
    std::vector<AudioRecord> none_;
};

}  // namespace engine
