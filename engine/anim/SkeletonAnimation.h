#pragma once
// SkeletonAnimation: plays the animations of a SkeletonData on part nodes made under its node.
// Each part is a child node named after it: in UI space (a RectTransform on this node or above)
// it carries a RectTransform and an Image; in world space a SpriteRenderer.
//
// Tracks: an entry set on a track plays from time 0; its pose is applied at once. Higher tracks
// are applied after lower ones, so they win on the properties they both key. Properties that no
// playing timeline keys stay at the set-up pose. A non-looping entry holds its last frame once
// it ends. Time advances in update(dt) by dt x timeScale() x the entry's timeScale.
//
// Completion, as skeletal runtimes report it: onComplete fires when a non-looping entry
// reaches its end, and at every loop end of a looping one. A queued entry (addAnimation) takes
// over at the end of the current one (the end of its current loop when it loops), or `delay`
// seconds into it when delay > 0; the time past that point carries over.
//
// Listeners may change the animation from inside onComplete.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/SkeletonData.h"
#include "engine/core/Signal.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace engine {

class SkeletonTrackEntry {
public:
    const std::string& animation() const { return clip_->name; }
    int track() const { return track_; }
    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s; }
    // Seconds played, loops included.
    float trackTime() const { return time_; }
    float duration() const { return clip_->duration; }
    // Completions fired so far (loop ends for a looping entry; 0 or 1 otherwise).
    int completions() const { return completions_; }
    bool isComplete() const { return completions_ > 0; }

    // Called with this entry each time it completes, after the component's onComplete.
    Event<SkeletonTrackEntry&> onComplete;

private:
    friend class SkeletonAnimation;
    const SkeletonAnimationClip* clip_ = nullptr;
    int track_ = 0;
    bool loop_ = false;
    float timeScale_ = 1;
    float delay_ = 0;
    float time_ = 0;
    int completions_ = 0;
};

class SkeletonAnimation final : public Cloneable<SkeletonAnimation> {
public:
    enum class Space { Auto, Ui, World };

    SkeletonAnimation() = default;
    SkeletonAnimation(const SkeletonAnimation& o);
    std::string_view typeName() const override { return "SkeletonAnimation"; }

    // Replaces the parts (old part nodes are destroyed) and clears the tracks. Auto picks UI
    // space when this node or one above it has a RectTransform.
    void setSkeleton(std::shared_ptr<const SkeletonData> data, Space space = Space::Auto);
    const std::shared_ptr<const SkeletonData>& skeleton() const { return data_; }
    bool uiSpace() const { return ui_; }
    // Part node by part name (null when absent or destroyed).
    Node* part(std::string_view name) const;

    // Null, with a warning, when the skeleton has no such animation (nothing changes then).
    std::shared_ptr<SkeletonTrackEntry> setAnimation(int track, const std::string& name, bool loop);
    // Plays after the entries already on the track (at once when the track is empty).
    std::shared_ptr<SkeletonTrackEntry> addAnimation(int track, const std::string& name, bool loop, float delay = 0);
    std::shared_ptr<SkeletonTrackEntry> current(int track = 0) const;
    // Name of the animation playing on the track; empty when none.
    std::string currentAnimation(int track = 0) const;
    bool loop(int track = 0) const;

    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s; }

    // Puts every part back to the set-up pose (tracks keep playing from the next update).
    void setToSetupPose();
    // Stops every track (the pose stays as it is), and one track.
    void clearTracks();
    void clearTrack(int track);

    // Advances the tracks by dt seconds of animation time (before the time scales).
    void advance(float dt);

    // Fired with the entry at each completion (see the top of this file).
    Event<SkeletonTrackEntry&> onComplete;

    void remapAfterClone(const Node& sourceRoot, Node& cloneRoot) override;

protected:
    void update(double dt) override { advance(float(dt)); }

private:
    struct Track {
        std::shared_ptr<SkeletonTrackEntry> current;
        std::deque<std::shared_ptr<SkeletonTrackEntry>> queue;
    };
    struct Pose {
        Vec3 position;
        float rotation = 0;
        Vec3 scale;
        Color color;
        std::shared_ptr<Sprite> sprite;
    };

    std::shared_ptr<SkeletonTrackEntry> makeEntry(int track, const std::string& name, bool loop);
    Track* trackAt(int track, bool create);
    void advanceTrack(Track& t, float dt);
    void complete(const std::shared_ptr<SkeletonTrackEntry>& entry);
    // A pose being put together: the sprite is the set-up's or a key's, not a copy of it.
    struct PoseRef {
        Vec3 position;
        float rotation = 0;
        Vec3 scale;
        Color color;
        const std::shared_ptr<Sprite>* sprite = nullptr;
    };

    void applyPose();
    void pushPose(std::size_t part, const Pose& pose, bool force);
    void pushPose(std::size_t part, const PoseRef& pose, bool force);

    std::shared_ptr<const SkeletonData> data_;
    bool ui_ = false;
    std::vector<NodeRef> parts_;
    std::vector<Pose> shown_;   // what the part nodes show now, to skip unchanged writes
    std::vector<PoseRef> pose_; // applyPose's scratch, kept to spare an allocation per frame
    std::vector<char> keyed_;   // applyPose's scratch: parts a playing timeline keys
    // Parts that show their set-up pose as applyPose last left them; while no timeline keys such a
    // part, pushing the set-up pose again would change nothing, so it is skipped.
    std::vector<char> atSetup_;
    std::vector<Track> tracks_;
    float timeScale_ = 1;
};

}  // namespace engine
