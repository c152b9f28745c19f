#pragma once
// A sound player placed in a scene with its clips assigned there: short sounds on its own
// source, a background clip on the source of its child "bgm". The first one to wake becomes
// Instance() and survives scene switches; any later one destroys its own node.
//
// Every frame the "bgm" source plays at volume 1 while the store's music switch
// ("key_bgm_pqz") is on and 0 otherwise, its own source likewise by the sound switch
// ("key_sound_pqz"); both are texts "true"/"false", default on.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/backend/AudioDevice.h"
#include "game/framework/util/SingletonPlaced.h"

class AudioSource;

class SoundBase : public SingletonPlaced<SoundBase> {
public:
    static constexpr const char* ClassName = "SoundBase";
    // The player store's older switches; read here under its keys until its holder exists.
    static constexpr std::string_view BgmSetKey = "key_bgm_pqz";
    static constexpr std::string_view SoundSetKey = "key_sound_pqz";

    enum class bgmType { commonBgm = 0, fightBgm = 1, bossBgm = 2 };

    AudioSource* audioSource = nullptr;
    AudioSource* bgmAS = nullptr;
    std::shared_ptr<engine::AudioClip> commonBgm;
    std::shared_ptr<engine::AudioClip> fightBgm;
    std::shared_ptr<engine::AudioClip> bossBgm;
    std::shared_ptr<engine::AudioClip> dazi;
    std::vector<std::shared_ptr<engine::AudioClip>> clicks;

    // Once, on its own source; sounds may overlap.
    void PlaySound(std::shared_ptr<engine::AudioClip> clip);
    // The clip of that type, once, on the "bgm" source (replacing what plays there).
    void cutBgmSound(bgmType type);
    // One of the clips, chosen uniformly, on Instance()'s source.
    void PlaySoundsRandom(const std::vector<std::shared_ptr<engine::AudioClip>>& clips);
    // Plays the clip secondsLater seconds from now; dropped if this player is destroyed first.
    void PlaySoundWithTimeCro(std::shared_ptr<engine::AudioClip> clip, double secondsLater);
    // clip1 now, clip2 waitTime seconds later.
    void dianjiPlayer(std::shared_ptr<engine::AudioClip> clip1, std::shared_ptr<engine::AudioClip> clip2,
                      double waitTime);

protected:
    void OnAwake() override;
    void update(double dt) override;
};
