/*
 * Plays music on one looping source and effects on a growing pool, under switches and a volume
 * read from the store at every use. The setters write the store first and then adjust the sources,
 * so getters called on the way see the new value. A track requested with the music switch off
 * still starts, at volume 0, while an effect requested with the sound switch off is not started at
 * all. The sources are components of this node, kept here as plain pointers.
 */
#include "game/framework/audio/AudioController.h"

#include <algorithm>
#include <cassert>

#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "game/framework/audio/AudioPrefs.h"
#include "game/framework/util/DebugUtil.h"

// The switches and the volume belong to the local player store; until its holder exists they
// are read and written here, under the store's keys and text formats.

engine::Engine& AudioController::eng() const {
    // Null once the node has left the engine. Where asserts are compiled out nothing stops the
    // dereference below, so callers must not come that late.
    engine::Engine* e = engine();
    assert(e && "AudioController used after its node left the engine");
    return *e;
}

bool AudioController::MusicSwitch() const { return AudioPrefs::ReadBool(eng(), MusicSwitchKey, true); }

void AudioController::MusicSwitch(bool on) {
    AudioPrefs::WriteBool(eng(), MusicSwitchKey, on);
    if (on)
        BGMReplay();
    else
        BGMStop();
}

bool AudioController::SoundSwitch() const { return AudioPrefs::ReadBool(eng(), SoundSwitchKey, true); }

void AudioController::SoundSwitch(bool on) {
    AudioPrefs::WriteBool(eng(), SoundSwitchKey, on);
    if (!on) PauseAll();
}

float AudioController::Sound() const { return AudioPrefs::ReadFloat(eng(), SoundKey, 1.f); }

void AudioController::Sound(float volume) {
    // A request of 1.5 is stored and played as 1.
    volume = std::clamp(volume, 0.f, 1.f);
    AudioPrefs::WriteFloat(eng(), SoundKey, volume);
    // Music that plays silenced because its switch is off stays silent.
    SetBgmVolume(MusicSwitch() ? volume : 0.f);
    // This also replaces a volume that PlayEffect was given for a single effect.
    SetVolumeAll(volume);
}

void AudioController::PlayBgm() {
    if (bgmNames.empty()) return;
    // pick is used as an index, so the upper bound has to be exclusive: two names give 0 or 1.
    int pick = eng().random().range(0, static_cast<int>(bgmNames.size()));
    PlayBgm(bgmNames[static_cast<std::size_t>(pick)]);
}

void AudioController::PlayBgm(const std::string& bgmName) {
    if (!bgmAudio) bgmAudio = &node().addComponent<AudioSource>();
    bgmAudio->setLoop(true);
    auto clip = eng().resources().loadAudio(audioPath + "bg_music/" + bgmName);
    // Only logged: the empty clip is still set below, so the previous track does not stay in place
    // of the one asked for.
    if (!clip) DebugUtil::LogWarn("PlayBgm is null:", bgmName);
    bgmAudio->setClip(std::move(clip));
    // Volume first, so a silenced track never starts loud.
    bgmAudio->setVolume(MusicSwitch() ? Sound() : 0.f);
    bgmAudio->play();
}

void AudioController::BGMPause() {
    if (bgmAudio) bgmAudio->pause();
}

void AudioController::BGMStop() {
    if (bgmAudio) bgmAudio->stop();
}

void AudioController::BGMReplay() {
    // Before the first PlayBgm there is no source, so switching the music on starts nothing.
    if (!bgmAudio) return;
    // A track begun with the switch off sits at volume 0 and would replay silently without this.
    bgmAudio->setVolume(Sound());
    bgmAudio->play();
}

void AudioController::SetBgmVolume(float valume) {
    if (bgmAudio) bgmAudio->setVolume(valume);
}

// The pool never shrinks. A returned source is not reserved: until it plays, the next call may
// return it again.
AudioSource& AudioController::GetAudio() {
    for (AudioSource* source : effectList)
        if (!source->isPlaying()) return *source;
    AudioSource& added = node().addComponent<AudioSource>();
    effectList.push_back(&added);
    return added;
}

std::shared_ptr<engine::AudioClip> AudioController::EffectClip(const std::string& path) {
    if (auto it = effectClips_.find(path); it != effectClips_.end()) return it->second;
    auto clip = eng().resources().loadAudio(path);
    // Failed loads are not kept, so a missing clip is looked up again on the next play.
    if (clip) effectClips_.emplace(path, clip);
    return clip;
}

void AudioController::PlayEffect(const std::string& name, bool loop, float volume) {
    if (!SoundSwitch()) return;
    AudioSource& source = GetAudio();
    auto clip = EffectClip(audioPath + "eff_music/" + name);
    if (!clip) {
        DebugUtil::LogError("PlayGameEffect is null:", name);
        return;
    }
    // Compared exactly: -1 selects the stored volume, and other values are passed on without
    // clamping here.
    if (volume == -1.f) volume = Sound();
    source.setVolume(volume);
    source.setLoop(loop);
    source.setClip(std::move(clip));
    source.play();
}

void AudioController::StopGameEffect(const std::string& name) {
    // A source fresh from the pool has no clip yet, so the clip is tested before its name is read.
    for (AudioSource* source : effectList)
        if (source->clip() && source->clipName() == name) source->stop();
}

void AudioController::PauseEffect(const std::string& name) {
    for (AudioSource* source : effectList)
        if (source->clip() && source->clipName() == name) source->pause();
}

// GetAudio may hand a paused source to a later effect, which then replaces the paused clip.
void AudioController::PauseAll() {
    for (AudioSource* source : effectList) source->pause();
}

void AudioController::SetVolumeAll(float volume) {
    for (AudioSource* source : effectList) source->setVolume(volume);
}
