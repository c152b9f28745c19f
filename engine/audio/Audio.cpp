/*
 * Plays cached clips on the backend's device and keeps, in voices_, the own volume of each voice
 * it has started. The device is given that volume times master_, so a master change can be
 * reapplied from the map without losing the separate levels. Stopping, pausing, resuming or
 * setting the volume of a handle reaches the device only while its id is in the map. beginFrame
 * ticks the device, then drops the ids it reports as ended.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"

namespace engine {

Audio& Engine::audio() { return service<Audio>(); }

namespace {
float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
}  // namespace

Audio::Audio(Engine& engine) : engine_(engine) {}

// After an earlier shutdown the map is empty and the device is not touched; otherwise the engine's
// backend must still exist here.
Audio::~Audio() { shutdown(); }

AudioDevice& Audio::device() { return engine_.backend().audioDevice(); }

std::string Audio::resolve(const std::string& path) const {
    std::filesystem::path p(path);
    if (p.is_absolute() || engine_.assetDir().empty()) return p.lexically_normal().string();
    return (std::filesystem::path(engine_.assetDir()) / p).lexically_normal().string();
}

std::shared_ptr<AudioClip> Audio::clip(const std::string& path) {
    std::string key = resolve(path);
    // Tests for the key, not the pointer, so a stored null also returns here without another load.
    if (auto it = clips_.find(key); it != clips_.end()) return it->second;
    // The device warns with the path when it cannot read the file.
    auto loaded = device().load(key);
    clips_[key] = loaded;
    return loaded;
}

VoiceHandle Audio::play(const std::string& path, float volume, bool loop) { return play(clip(path), volume, loop); }

VoiceHandle Audio::play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
    if (!clip) return {};
    volume = clamp01(volume);
    // With volume 0.8 and master_ 0.5 the device gets 0.4, while 0.8 goes into the map.
    int voice = device().play(clip, volume * master_, loop);
    if (voice <= 0) return {};
    voices_[voice] = volume;
    return VoiceHandle{voice};
}

void Audio::stop(VoiceHandle voice) {
    if (voices_.erase(voice.voice)) device().stop(voice.voice);
}

void Audio::pause(VoiceHandle voice) {
    if (voices_.count(voice.voice)) device().pause(voice.voice);
}

void Audio::resume(VoiceHandle voice) {
    if (voices_.count(voice.voice)) device().resume(voice.voice);
}

void Audio::setVolume(VoiceHandle voice, float volume) {
    auto it = voices_.find(voice.voice);
    if (it == voices_.end()) return;
    it->second = clamp01(volume);
    device().setVolume(voice.voice, it->second * master_);
}

float Audio::volume(VoiceHandle voice) const {
    auto it = voices_.find(voice.voice);
    return it == voices_.end() ? 0.f : it->second;
}

bool Audio::isPlaying(VoiceHandle voice) const {
    return voices_.count(voice.voice) != 0 && engine_.backend().audioDevice().isPlaying(voice.voice);
}

void Audio::stopAll() {
    // voices_ is emptied before the first device call; clear() is needed because a moved-from map
    // has unspecified contents.
    auto voices = std::move(voices_);
    voices_.clear();
    for (auto& [id, v] : voices) device().stop(id);
}

void Audio::pauseAll() {
    for (auto& [id, v] : voices_) device().pause(id);
}

void Audio::resumeAll() {
    for (auto& [id, v] : voices_) device().resume(id);
}

void Audio::setMasterVolume(float volume) {
    volume = clamp01(volume);
    if (volume == master_) return;
    master_ = volume;
    for (auto& [id, v] : voices_) device().setVolume(id, v * master_);
}

void Audio::clearCache() { clips_.clear(); }

void Audio::beginFrame(double dt) {
    AudioDevice& d = device();
    d.tick(dt);
    // Must follow tick, which can end voices. Paused voices count as playing, so they stay.
    std::erase_if(voices_, [&](const auto& entry) { return !d.isPlaying(entry.first); });
}

void Audio::shutdown() {
    stopAll();
    clips_.clear();
}

}  // namespace engine
