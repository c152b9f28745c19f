/*
 * Routes sound requests to two sources, one on its own node for overlapping effects and one on a
 * child node for background music. OnAwake settles which instance stays and fills both source
 * pointers; until then the playing methods do nothing. update() then copies the two stored
 * switches into the source volumes each frame, so a changed setting takes effect without any
 * notification.
 */
#include "game/framework/audio/SoundBase.h"

#include "engine/loop/Engine.h"
#include "engine/scene/Node.h"
#include "game/framework/audio/AudioPrefs.h"
#include "game/framework/audio/AudioSource.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/SingletonSupport.h"

void SoundBase::OnAwake() {
    if (Instance() != this) {
        // Outside a frame destroy() is immediate, which would free this component under the
        // code still setting it up; wait for the next frame then.
        engine::Engine* e = engine();
        if (e->inFrame())
            node().destroy();
        else
            e->nextFrame(node(), [n = engine::NodeRef(&node())] {
                if (engine::Node* dup = n.get()) dup->destroy();
            });
        return;
    }
    node().markPersistent();
    audioSource = &node().getOrAddComponent<AudioSource>();
    engine::Node* bgm = node().find("bgm");
    if (!bgm) {
        DebugUtil::LogWarn("SoundBase", "no child \"bgm\" under \"" + node().path() + "\"; made one");
        bgm = &node().createChild("bgm");
    }
    bgmAS = &bgm->getOrAddComponent<AudioSource>();
}

void SoundBase::update(double) {
    // A duplicate waiting for its destruction can still be updated; it has no sources and must not
    // act.
    if (Instance() != this || !audioSource || !bgmAS) return;
    engine::Engine& e = *engine();
    // Reading each frame is acceptable because setVolume() returns early when the value is
    // unchanged. The music keeps running at volume 0, so switching it back on resumes mid-clip.
    bgmAS->setVolume(AudioPrefs::ReadBool(e, BgmSetKey, true) ? 1.f : 0.f);
    audioSource->setVolume(AudioPrefs::ReadBool(e, SoundSetKey, true) ? 1.f : 0.f);
}

void SoundBase::PlaySound(std::shared_ptr<engine::AudioClip> clip) {
    if (audioSource) audioSource->playOneShot(std::move(clip));
}

void SoundBase::cutBgmSound(bgmType type) {
    if (!bgmAS) return;
    std::shared_ptr<engine::AudioClip> clip;
    switch (type) {
    case bgmType::commonBgm: clip = commonBgm; break;
    case bgmType::fightBgm: clip = fightBgm; break;
    case bgmType::bossBgm: clip = bossBgm; break;
    }
    // An unassigned clip arrives here as null: setClip() stops the current music and play() then
    // starts nothing.
    bgmAS->setClip(std::move(clip));
    // Must come before play(), which reads the loop setting once for the new voice.
    bgmAS->setLoop(false);
    // Asking for the clip that is already set restarts it from the beginning, since play() stops
    // the old voice.
    bgmAS->play();
}

void SoundBase::PlaySoundsRandom(const std::vector<std::shared_ptr<engine::AudioClip>>& clips) {
    SoundBase* player = Instance();
    if (!player || clips.empty() || !engine()) return;
    // The index relies on range() leaving out its upper end: three clips must give 0, 1 or 2.
    int pick = engine()->random().range(0, static_cast<int>(clips.size()));
    player->PlaySound(clips[static_cast<std::size_t>(pick)]);
}

void SoundBase::PlaySoundWithTimeCro(std::shared_ptr<engine::AudioClip> clip, double secondsLater) {
    engine::Engine* e = engine();
    if (!e) return;
    engine::NodeRef self = &node();
    // The callback owns a share of the clip, so the clip stays loaded during the wait even if the
    // caller lets go of it.
    e->after(node(), secondsLater, [this, self, clip = std::move(clip)] {
        // The wait dies with the node; this also covers the component going on its own.
        if (singleton_detail::componentAlive(self, this)) PlaySound(clip);
    });
}

void SoundBase::dianjiPlayer(std::shared_ptr<engine::AudioClip> clip1, std::shared_ptr<engine::AudioClip> clip2,
                             double waitTime) {
    PlaySound(std::move(clip1));
    // The wait counts from this call, not from the end of clip1, so the two overlap when clip1 is
    // longer.
    PlaySoundWithTimeCro(std::move(clip2), waitTime);
}
