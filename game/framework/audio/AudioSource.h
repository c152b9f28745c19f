#pragma once
// A component that plays one clip at a time through the engine's sound service, the way a scene
// object's sound source works: clip, volume, loop and mute settings, play / pause / unPause /
// stop, and a playback position.
//
//   - play() always starts the clip from its beginning (a new voice); loop is read then.
//   - isPlaying() is false while paused: a paused source counts as free for reuse.
//   - time() is the position in the current clip in engine time: it holds while paused, wraps
//     when looping, stays at the clip's length once a clip ended by itself, and is 0 after
//     stop() or before the first play.
//   - Changing the clip stops what plays; disabling or destroying the source stops its voices.
//   - playOneShot() plays extra voices on top, which follow the source's volume and mute and
//     stop with it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/scene/Component.h"

class AudioSource : public engine::Cloneable<AudioSource> {
public:
    AudioSource() = default;
    // A clone takes the settings, never the voices.
    AudioSource(const AudioSource& other);

    const std::shared_ptr<engine::AudioClip>& clip() const { return clip_; }
    void setClip(std::shared_ptr<engine::AudioClip> clip);
    // The clip's file name without folder and extension ("Sources/eff_music/click" -> "click");
    // empty without a clip.
    std::string clipName() const;

    float volume() const { return volume_; }
    void setVolume(float volume);
    bool mute() const { return mute_; }
    void setMute(bool mute);
    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }

    void play();
    void pause();
    void unPause();
    void stop();
    void playOneShot(std::shared_ptr<engine::AudioClip> clip, float volumeScale = 1);

    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    double time() const;
    // Counts the plays that started a voice, so a watcher can tell one playthrough from the next.
    std::uint64_t playCount() const { return playCount_; }

    std::string_view typeName() const override { return "AudioSource"; }

protected:
    void onDisable() override { stop(); }
    void onDestroy() override { stop(); }

private:
    struct OneShot {
        engine::VoiceHandle voice;
        float scale;
    };

    engine::Audio* audio() const;
    double now() const;
    float heard() const { return mute_ ? 0.f : volume_; }
    void applyVolume();
    void dropFinishedOneShots();

    std::shared_ptr<engine::AudioClip> clip_;
    float volume_ = 1;
    bool mute_ = false;
    bool loop_ = false;

    engine::VoiceHandle voice_;
    bool voiceLoops_ = false;
    bool paused_ = false;
    double startedAt_ = 0;
    double pausedAt_ = 0;
    double pausedTotal_ = 0;
    std::uint64_t playCount_ = 0;
    std::vector<OneShot> oneShots_;
    // The engine's sound service once it exists; it lives as long as the engine, which outlives
    // every source in it. The pool asks every source whether it plays on each effect.
    mutable engine::Audio* audio_ = nullptr;
    mutable engine::Engine* audioEngine_ = nullptr;
};
