#include "game/framework/audio/AudioEventDriver.h"

#include "game/framework/audio/AudioSource.h"
#include "game/framework/util/SingletonSupport.h"

AudioSource* AudioEventDriver::source() const {
    // By identity among the node's live components, so a destroyed source is never touched.
    return singleton_detail::componentAlive(sourceNode_, audioSource) ? audioSource : nullptr;
}

void AudioEventDriver::setSource(AudioSource& source) {
    if (&source == audioSource) return;
    audioSource = &source;
    sourceNode_ = &source.node();
    // A playthrough that ended before the driver watched this source is not reported.
    completedPlay_ = source.isPlaying() ? 0 : source.playCount();
}

void AudioEventDriver::update(double) {
    AudioSource* s = source();
    if (!s || !s->clip()) return;
    double length = s->clip()->duration();
    double t = s->time();
    if (s->isPlaying() && onUpdate) onUpdate(length > 0 ? static_cast<float>(t / length) : 0.f, static_cast<float>(t));
    // Only a clip that ended by itself sits at its full length while not playing.
    bool atEnd = !s->isPlaying() && !s->isPaused() && length > 0 && t >= length;
    if (atEnd && onComplete && completedPlay_ != s->playCount()) {
        completedPlay_ = s->playCount();
        onComplete();
    }
}
