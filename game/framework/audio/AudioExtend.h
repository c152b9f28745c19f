#pragma once
// Audio helpers for any scene object: attach a source that follows the two scene-sound switches
// of the local store, give it a clip, and watch its playback. Each returns the source so calls
// chain:
//
//   AudioExtend::OnComplete(AudioExtend::SetClip(AudioExtend::GetAudio(node, false), "money"),
//                           [] { ... }).play();
//
// Switches: isOpenBg (key "BgSource") for music sources and isOpenSound (key "soundSource")
// for the others, texts "true"/"false", default on.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/backend/AudioDevice.h"

namespace engine {
class Component;
class Node;
}  // namespace engine

class AudioSource;
class AudioEventDriver;

class AudioExtend {
public:
    static constexpr std::string_view BgSourceKey = "BgSource";
    static constexpr std::string_view SoundSourceKey = "soundSource";

    static bool isOpenBg();
    static void isOpenBg(bool on);
    static bool isOpenSound();
    static void isOpenSound(bool on);

    // The object's source (added when it has none), muted while the matching switch is off and
    // unmuted while it is on.
    static AudioSource& GetAudio(engine::Node& object, bool isbgSource);
    static AudioSource& GetAudio(engine::Component& object, bool isbgSource);
    // A null clip leaves the source's clip as it was.
    static AudioSource& SetClip(AudioSource& source, std::shared_ptr<engine::AudioClip> clip);
    // Loads "Sources/eff_music/" + name first.
    static AudioSource& SetClip(AudioSource& source, const std::string& name);
    // The driver on the source's node (added when it has none).
    static AudioEventDriver& GetEventDriver(AudioSource& source);
    static AudioSource& OnUpdate(AudioSource& source, std::function<void(float Percentage, float time)> handler);
    static AudioSource& OnComplete(AudioSource& source, std::function<void()> handler);
};
