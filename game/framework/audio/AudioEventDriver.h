#pragma once
// Reports the playback of one audio source every frame: onUpdate(Percentage, time) while the
// source plays, onComplete() once in the frame in which the source's position reaches the end
// of its clip. A clip that is stopped, replaced or looping never reaches its end. Made through
// AudioExtend::GetEventDriver; the source lives on the same node.

#include <cstdint>
#include <functional>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

class AudioSource;

class AudioEventDriver : public engine::Component {
public:
    std::function<void(float Percentage, float time)> onUpdate;
    std::function<void()> onComplete;

    AudioSource* source() const;
    void setSource(AudioSource& source);

    std::string_view typeName() const override { return "AudioEventDriver"; }

protected:
    void update(double dt) override;

private:
    AudioSource* audioSource = nullptr;
    engine::NodeRef sourceNode_;
    std::uint64_t completedPlay_ = 0;  // the playthrough onComplete was last called for
};
