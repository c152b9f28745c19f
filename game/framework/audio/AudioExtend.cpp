/*
 * Gives nodes an audio source and lets calls be chained on it, as the clip and handler setters
 * return the source they were given. GetAudio mutes the source by one of two stored switches;
 * playback reports come from an AudioEventDriver on the same node. The store and the resources are
 * reached through the current engine, so one must be running for the calls that use them.
 */
#include "game/framework/audio/AudioExtend.h"

#include <cassert>

#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/scene/Node.h"
#include "game/framework/audio/AudioEventDriver.h"
#include "game/framework/audio/AudioPrefs.h"
#include "game/framework/audio/AudioSource.h"
#include "game/framework/util/DebugUtil.h"

namespace {
engine::Engine& current() {
    engine::Engine* e = engine::Engine::current();
    assert(e && "AudioExtend needs a running engine (engine::Engine::current())");
    return *e;
}
}  // namespace

bool AudioExtend::isOpenBg() { return AudioPrefs::ReadBool(current(), BgSourceKey, true); }
// Only stores the choice: sources already handed out keep their mute state until GetAudio is
// called for their node again.
void AudioExtend::isOpenBg(bool on) { AudioPrefs::WriteBool(current(), BgSourceKey, on); }
bool AudioExtend::isOpenSound() { return AudioPrefs::ReadBool(current(), SoundSourceKey, true); }
void AudioExtend::isOpenSound(bool on) { AudioPrefs::WriteBool(current(), SoundSourceKey, on); }

AudioSource& AudioExtend::GetAudio(engine::Node& object, bool isbgSource) {
    AudioSource& source = object.getOrAddComponent<AudioSource>();
    // Set on every call, so a source shared by several callers follows the isbgSource of the
    // latest one.
    source.setMute(!(isbgSource ? isOpenBg() : isOpenSound()));
    return source;
}

AudioSource& AudioExtend::GetAudio(engine::Component& object, bool isbgSource) {
    return GetAudio(object.node(), isbgSource);
}

AudioSource& AudioExtend::SetClip(AudioSource& source, std::shared_ptr<engine::AudioClip> clip) {
    // A null clip keeps the current one, which lets the overload by name pass on a failed load.
    if (clip) source.setClip(std::move(clip));
    return source;
}

AudioSource& AudioExtend::SetClip(AudioSource& source, const std::string& name) {
    std::string path = "Sources/eff_music/" + name;
    auto clip = current().resources().loadAudio(path);
    if (!clip) DebugUtil::LogWarn("AudioExtend", "no sound \"" + path + "\"; the clip stays as it was");
    return SetClip(source, std::move(clip));
}

// One driver serves the whole node, so sources on the same node would share its handlers, and the
// last one set is watched.
AudioEventDriver& AudioExtend::GetEventDriver(AudioSource& source) {
    return source.node().getOrAddComponent<AudioEventDriver>();
}

AudioSource& AudioExtend::OnUpdate(AudioSource& source, std::function<void(float, float)> handler) {
    AudioEventDriver& driver = GetEventDriver(source);
    // Replaces the earlier update handler and leaves onComplete as it is.
    driver.onUpdate = std::move(handler);
    driver.setSource(source);
    return source;
}

AudioSource& AudioExtend::OnComplete(AudioSource& source, std::function<void()> handler) {
    AudioEventDriver& driver = GetEventDriver(source);
    driver.onComplete = std::move(handler);
    // If the driver was not watching this source yet, a playthrough that already ended is marked
    // as reported, so the handler waits for the next one.
    driver.setSource(source);
    return source;
}
