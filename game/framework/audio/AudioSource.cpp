/*
 * Drives one main voice and a list of extra one-shot voices, and works out the playback position
 * from engine time instead of asking the device. play() records the start time, pause() and
 * unPause() collect the time spent paused, and time() subtracts both from now. Volume and mute
 * changes are pushed to the voices already running. stop() is the common reset: a clip change and
 * every play() pass through it, so no old voice or pause outlives them.
 */
#include "game/framework/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Node.h"

// Voice handles, pause state and play count keep their defaults, so stopping a clone cannot
// silence the original.
AudioSource::AudioSource(const AudioSource& other)
    : Cloneable(other), clip_(other.clip_), volume_(other.volume_), mute_(other.mute_), loop_(other.loop_) {}

engine::Audio* AudioSource::audio() const {
    engine::Engine* e = engine();
    if (!e) return nullptr;
    // The cached pointer counts only for the engine it came from. A null result is looked up again
    // on the next call, so a service created later is still found.
    if (audio_ && audioEngine_ == e) return audio_;
    // Stopping never brings the service into being; playing does.
    audio_ = e->findService<engine::Audio>();
    audioEngine_ = e;
    return audio_;
}

double AudioSource::now() const {
    engine::Engine* e = engine();
    return e ? e->time() : 0.0;
}

void AudioSource::setClip(std::shared_ptr<engine::AudioClip> clip) {
    // Setting the same clip again does not interrupt it; a different one, null included, stops
    // everything, one-shots too.
    if (clip == clip_) return;
    stop();
    clip_ = std::move(clip);
}

std::string AudioSource::clipName() const {
    if (!clip_) return {};
    return std::filesystem::path(clip_->name()).stem().string();
}

void AudioSource::setVolume(float volume) {
    volume = std::clamp(volume, 0.f, 1.f);
    // Voices already carry the current volume; callers that set it every frame cost nothing.
    if (volume == volume_) return;
    volume_ = volume;
    applyVolume();
}

void AudioSource::setMute(bool mute) {
    if (mute == mute_) return;
    mute_ = mute;
    applyVolume();
}

void AudioSource::applyVolume() {
    engine::Audio* a = audio();
    if (!a) return;
    if (voice_.valid()) a->setVolume(voice_, heard());
    // Each shot keeps its own scale, so a source volume of 0.5 and a scale of 0.4 give 0.2, and
    // mute gives 0.
    for (auto& shot : oneShots_) a->setVolume(shot.voice, heard() * shot.scale);
}

void AudioSource::play() {
    // This runs before the checks below, so play() without a clip or an engine still silences the
    // source.
    stop();
    if (!clip_) return;
    engine::Engine* e = engine();
    if (!e) {
        engine::Log::warn("AudioSource", "play() on a source outside a live scene: \"" + clip_->name() + "\"");
        return;
    }
    voice_ = e->audio().play(clip_, heard(), loop_);
    if (!voice_.valid()) return;
    // Remembered per voice, because setLoop() may change loop_ while this voice runs and time()
    // must follow how it was started.
    voiceLoops_ = loop_;
    startedAt_ = now();
    pausedTotal_ = 0;
    ++playCount_;
}

void AudioSource::pause() {
    engine::Audio* a = audio();
    if (!a || paused_) return;
    // Finished shots must go first, or the emptiness test below would count them and mark a silent
    // source as paused.
    dropFinishedOneShots();
    bool main = voice_.valid() && a->isPlaying(voice_);
    if (!main && oneShots_.empty()) return;
    if (main) a->pause(voice_);
    for (auto& shot : oneShots_) a->pause(shot.voice);
    paused_ = true;
    pausedAt_ = now();
}

void AudioSource::unPause() {
    engine::Audio* a = audio();
    if (!a || !paused_) return;
    if (voice_.valid()) a->resume(voice_);
    for (auto& shot : oneShots_) a->resume(shot.voice);
    // Pauses add up: started at 10, paused at 12 and resumed at 15, the total is 3, so at 16 the
    // position is 16 - 10 - 3 = 3.
    pausedTotal_ += now() - pausedAt_;
    paused_ = false;
}

void AudioSource::stop() {
    if (engine::Audio* a = audio()) {
        if (voice_.valid()) a->stop(voice_);
        for (auto& shot : oneShots_) a->stop(shot.voice);
    }
    // The handles are cleared even when there is no sound service, so time() returns 0 from here
    // on.
    voice_ = {};
    oneShots_.clear();
    paused_ = false;
    pausedTotal_ = 0;
}

void AudioSource::playOneShot(std::shared_ptr<engine::AudioClip> clip, float volumeScale) {
    if (!clip) return;
    engine::Engine* e = engine();
    if (!e) {
        engine::Log::warn("AudioSource", "playOneShot() on a source outside a live scene: \"" + clip->name() + "\"");
        return;
    }
    dropFinishedOneShots();
    // The scale is clamped to 0..1, so a one-shot can be quieter than the source but not louder.
    float scale = std::clamp(volumeScale, 0.f, 1.f);
    engine::VoiceHandle voice = e->audio().play(clip, heard() * scale, false);
    if (voice.valid()) oneShots_.push_back(OneShot{voice, scale});
}

void AudioSource::dropFinishedOneShots() {
    engine::Audio* a = audio();
    std::erase_if(oneShots_, [&](const OneShot& s) { return !a || !a->isPlaying(s.voice); });
}

bool AudioSource::isPlaying() const {
    engine::Audio* a = audio();
    return !paused_ && a && voice_.valid() && a->isPlaying(voice_);
}

double AudioSource::time() const {
    if (!voice_.valid() || !clip_) return 0;
    // While paused the clock is frozen at pausedAt_, which holds the position still.
    double elapsed = (paused_ ? pausedAt_ : now()) - startedAt_ - pausedTotal_;
    double length = clip_->duration();
    if (length <= 0) return 0;
    // With a clip of 4 seconds, 9 seconds elapsed gives 1 for a looping voice and 4 for one that
    // plays once.
    if (voiceLoops_) return std::fmod(std::max(elapsed, 0.0), length);
    return std::clamp(elapsed, 0.0, length);
}
