#pragma once
// Background music and short sound effects, with the player's music and sound switches and the
// volume kept in the local store.
//
// One instance on the persistent node "AudioController" (AudioController::Ins()). Music plays
// on one looping source made at the first music request; effects play on a pool of sources
// that grows by one only when every source is busy (a paused source counts as free).
//
//   music   "Sources/bg_music/" + name      effects   "Sources/eff_music/" + name
//
// Store keys: "musicswitch" and "SoundSwitch" (texts "true"/"false", default on) and "sound"
// (float, default 1, the volume of music and effects). They are read from the store on every
// use, so a reset of the store is seen at once.
//
// A missing effect writes the error line "PlayGameEffect is null:>>>>" + name and plays
// nothing; a missing track leaves the music source without a clip, silent.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/framework/audio/AudioSource.h"
#include "game/framework/util/SingletonObject.h"

class AudioController : public SingletonObject<AudioController> {
public:
    static constexpr const char* ClassName = "AudioController";
    static constexpr std::string_view MusicSwitchKey = "musicswitch";
    static constexpr std::string_view SoundSwitchKey = "SoundSwitch";
    static constexpr std::string_view SoundKey = "sound";

    AudioSource* bgmAudio = nullptr;
    std::vector<AudioSource*> effectList;
    std::string audioPath = "Sources/";
    // Start-up tracks; PlayBgm() picks one.
    std::vector<std::string> bgmNames = {"mh", "jn"};

    bool MusicSwitch() const;
    // Stored; on restarts the current track at Sound(), off stops it.
    void MusicSwitch(bool on);
    bool SoundSwitch() const;
    // Stored; off pauses every effect (they stay paused when it comes back on).
    void SoundSwitch(bool on);
    float Sound() const;
    // Stored (clamped to 0..1) and applied to the music and every effect source.
    void Sound(float volume);

    void PlayBgm();
    // Replaces the current track; plays at Sound() when the music switch is on, else at 0.
    void PlayBgm(const std::string& bgmName);
    void BGMPause();
    void BGMStop();
    void BGMReplay();
    void SetBgmVolume(float valume);

    // volume -1 means Sound(). Nothing happens while the sound switch is off.
    void PlayEffect(const std::string& name, bool loop = false, float volume = -1);
    // The first effect source that is not playing; a new one when all are.
    AudioSource& GetAudio();
    // Every effect source whose current clip has that name.
    void StopGameEffect(const std::string& name);
    void PauseEffect(const std::string& name);
    void PauseAll();
    void SetVolumeAll(float volume);

private:
    engine::Engine& eng() const;
    // Effects play many times a level; their clips stay loaded once played (keyed by path).
    std::shared_ptr<engine::AudioClip> EffectClip(const std::string& path);

    std::unordered_map<std::string, std::shared_ptr<engine::AudioClip>> effectClips_;
};
