/*
 * Builds a child node for each skeleton part and poses those nodes from animation entries played
 * on numbered tracks. An update runs through advance, which moves entry times, reports completions
 * and swaps in queued entries, and then through applyPose. That step starts from the set-up pose,
 * lets the tracks overwrite it in index order and hands the result to pushPose, which writes what
 * differs from shown_. parts_, shown_, keyed_ and atSetup_ share the part index of the
 * SkeletonData. setSkeleton has to come first, since without data no entry can be made.
 */
#include "engine/anim/SkeletonAnimation.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {
// Loop ends reported for one update at most; a stalled frame must not flood listeners.
constexpr int kMaxCompletionsPerUpdate = 16;
}  // namespace

// The clone shares data_, which keeps the raw clip pointers in the copied entries valid. Until
// remapAfterClone runs, parts_ still refers to the source's nodes. The scratch vectors are left
// empty because applyPose refills them.
SkeletonAnimation::SkeletonAnimation(const SkeletonAnimation& o)
    : Cloneable<SkeletonAnimation>(o), data_(o.data_), ui_(o.ui_), parts_(o.parts_), shown_(o.shown_),
      atSetup_(o.atSetup_), timeScale_(o.timeScale_) {
    tracks_.resize(o.tracks_.size());
    for (std::size_t i = 0; i < o.tracks_.size(); ++i) {
        auto copyEntry = [](const std::shared_ptr<SkeletonTrackEntry>& e) {
            return e ? std::make_shared<SkeletonTrackEntry>(*e) : nullptr;  // listeners are not copied
        };
        tracks_[i].current = copyEntry(o.tracks_[i].current);
        for (auto& q : o.tracks_[i].queue) tracks_[i].queue.push_back(copyEntry(q));
    }
}

void SkeletonAnimation::remapAfterClone(const Node& sourceRoot, Node& cloneRoot) {
    for (auto& p : parts_) p = NodeRef(Node::counterpart(sourceRoot, cloneRoot, p.get()));
}

// ---------------------------------------------------------------- parts

void SkeletonAnimation::setSkeleton(std::shared_ptr<const SkeletonData> data, Space space) {
    for (auto& p : parts_)
        if (Node* n = p.get()) n->destroy();
    parts_.clear();
    shown_.clear();
    atSetup_.clear();
    // Entries hold raw pointers to clips inside data_, so the tracks are emptied before the old
    // data is let go.
    tracks_.clear();
    data_ = std::move(data);
    if (!data_) return;
    ui_ = space == Space::Ui || (space == Space::Auto && node().getComponentInParent<ui::RectTransform>() != nullptr);
    const auto& defs = data_->parts();
    parts_.reserve(defs.size());
    shown_.resize(defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const SkeletonPart& def = defs[i];
        // A parent index refers to an earlier part, so its node is already in parts_. If that node
        // is gone, the part hangs from the skeleton's own node.
        Node* parent = def.parent >= 0 ? parts_[std::size_t(def.parent)].get() : &node();
        Node& n = (parent ? *parent : node()).createChild(def.name);
        n.setLayer(node().layer());
        if (ui_) {
            auto& rt = n.addComponent<ui::RectTransform>();
            Vec2 size = def.size;
            // One missing dimension replaces both: a size of 100 x 0 with a 64 x 32 sprite becomes
            // 64 x 32.
            if ((size.x <= 0 || size.y <= 0) && def.sprite) size = {def.sprite->width(), def.sprite->height()};
            rt.setSizeDelta(size);
            n.addComponent<ui::Image>().setRaycastTarget(false);
        } else {
            n.addComponent<SpriteRenderer>();
        }
        parts_.emplace_back(&n);
        pushPose(i, Pose{def.position, def.rotation, def.scale, def.color, def.sprite}, true);
    }
    atSetup_.assign(defs.size(), 1);
}

Node* SkeletonAnimation::part(std::string_view name) const {
    if (!data_) return nullptr;
    int i = data_->findPart(name);
    return i < 0 || std::size_t(i) >= parts_.size() ? nullptr : parts_[std::size_t(i)].get();
}

void SkeletonAnimation::pushPose(std::size_t i, const Pose& pose, bool force) {
    pushPose(i, PoseRef{pose.position, pose.rotation, pose.scale, pose.color, &pose.sprite}, force);
}

// Compares with shown_, the last pose written here, and not with the node itself. A change that
// other code makes to a node therefore stays until the animated value changes or a forced push
// comes.
void SkeletonAnimation::pushPose(std::size_t i, const PoseRef& pose, bool force) {
    Node* n = i < parts_.size() ? parts_[i].get() : nullptr;
    if (!n) return;
    Pose& shown = shown_[i];
    const std::shared_ptr<Sprite>& sprite = *pose.sprite;
    if (force || !(shown.position == pose.position)) n->setLocalPosition(pose.position);
    if (force || shown.rotation != pose.rotation || !(shown.scale == pose.scale)) {
        Vec3 e = n->localEulerAngles();
        n->setLocalEulerAngles({e.x, e.y, pose.rotation});
        n->setLocalScale(pose.scale);
    }
    bool colorChanged = force || !(shown.color == pose.color);
    bool spriteChanged = force || shown.sprite != sprite;
    if (colorChanged || spriteChanged) {
        if (ui_) {
            if (auto* img = n->getComponent<ui::Image>()) {
                if (colorChanged) img->setColor(pose.color);
                if (spriteChanged) {
                    // A part without a sprite shows nothing (an Image without one would be a box).
                    if (sprite) img->setSprite(*sprite);
                    img->setEnabled(sprite != nullptr);
                }
            }
        } else if (auto* sr = n->getComponent<SpriteRenderer>()) {
            if (colorChanged) sr->setColor(pose.color);
            if (spriteChanged) {
                sr->setSprite(sprite ? *sprite : Sprite{});
                sr->setEnabled(sprite != nullptr);
            }
        }
    }
    shown.position = pose.position;
    shown.rotation = pose.rotation;
    shown.scale = pose.scale;
    shown.color = pose.color;
    if (spriteChanged) shown.sprite = sprite;
}

void SkeletonAnimation::setToSetupPose() {
    if (!data_) return;
    const auto& defs = data_->parts();
    for (std::size_t i = 0; i < defs.size(); ++i)
        pushPose(i, Pose{defs[i].position, defs[i].rotation, defs[i].scale, defs[i].color, defs[i].sprite}, true);
    atSetup_.assign(defs.size(), 1);
}

// Composes the whole pose before touching a node, so a property keyed on two tracks is written
// once, with the higher track's value.
void SkeletonAnimation::applyPose() {
    if (!data_) return;
    const auto& defs = data_->parts();
    std::vector<PoseRef>& pose = pose_;
    pose.resize(defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i)
        pose[i] = PoseRef{defs[i].position, defs[i].rotation, defs[i].scale, defs[i].color, &defs[i].sprite};
    keyed_.assign(defs.size(), 0);
    if (atSetup_.size() != defs.size()) atSetup_.assign(defs.size(), 0);
    for (auto& track : tracks_) {
        const SkeletonTrackEntry* e = track.current.get();
        if (!e) continue;
        float dur = e->clip_->duration;
        // A looping clip of 2 s with 5 s played is sampled at 1 s, and at exactly 2 s it is back
        // at 0. A non-looping one holds at its duration. Zero duration avoids fmod, which would
        // give NaN.
        float t = e->loop_ && dur > 0 ? std::fmod(e->time_, dur) : std::min(e->time_, dur);
        for (const auto& tl : e->clip_->timelines) {
            PoseRef& p = pose[std::size_t(tl.part)];
            keyed_[std::size_t(tl.part)] = 1;
            float v[4] = {0, 0, 0, 0};
            switch (tl.property) {
            case SkeletonProperty::Position:
                SkeletonData::sample(tl, t, v, nullptr);
                p.position = {v[0], v[1], v[2]};
                break;
            case SkeletonProperty::Rotation:
                SkeletonData::sample(tl, t, v, nullptr);
                p.rotation = v[0];
                break;
            case SkeletonProperty::Scale:
                SkeletonData::sample(tl, t, v, nullptr);
                p.scale = {v[0], v[1], v[2]};
                break;
            case SkeletonProperty::Color:
                SkeletonData::sample(tl, t, v, nullptr);
                p.color = {v[0], v[1], v[2], v[3]};
                break;
            case SkeletonProperty::Sprite:
                if (const std::shared_ptr<Sprite>* key = SkeletonData::spriteAt(tl, t)) p.sprite = key;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < pose.size(); ++i) {
        // When the last timeline on a part stops, atSetup_ is still 0, so the part gets one more
        // push that restores the set-up pose. The flag then becomes 1 and later frames skip the
        // part until it is keyed again.
        if (!keyed_[i] && atSetup_[i]) continue;
        pushPose(i, pose[i], false);
        atSetup_[i] = !keyed_[i];
    }
}

// ---------------------------------------------------------------- tracks

SkeletonAnimation::Track* SkeletonAnimation::trackAt(int track, bool create) {
    assert(track >= 0 && "track index must not be negative");
    if (track < 0) return nullptr;
    if (std::size_t(track) >= tracks_.size()) {
        if (!create) return nullptr;
        tracks_.resize(std::size_t(track) + 1);
    }
    return &tracks_[std::size_t(track)];
}

std::shared_ptr<SkeletonTrackEntry> SkeletonAnimation::makeEntry(int track, const std::string& name, bool loop) {
    const SkeletonAnimationClip* clip = data_ ? data_->findAnimation(name) : nullptr;
    if (!clip) {
        std::string from = data_ ? "skeleton \"" + data_->path() + "\"" : "no skeleton";
        Log::warn("SkeletonAnimation", "\"" + node().path() + "\": no animation \"" + name + "\" (" + from + ")");
        return nullptr;
    }
    if (track < 0) return nullptr;
    auto e = std::make_shared<SkeletonTrackEntry>();
    e->clip_ = clip;
    e->track_ = track;
    e->loop_ = loop;
    return e;
}

// The entry is made before the track is touched, so an unknown name leaves the running animation
// and its queue alone.
std::shared_ptr<SkeletonTrackEntry> SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
    auto e = makeEntry(track, name, loop);
    if (!e) return nullptr;
    Track* t = trackAt(track, true);
    t->queue.clear();
    t->current = e;
    applyPose();
    return e;
}

std::shared_ptr<SkeletonTrackEntry> SkeletonAnimation::addAnimation(int track, const std::string& name, bool loop, float delay) {
    auto e = makeEntry(track, name, loop);
    if (!e) return nullptr;
    Track* t = trackAt(track, true);
    e->delay_ = delay;
    // Behind an entry that already ended there is nothing to wait for.
    bool currentDone = t->current && !t->current->loop_ && t->current->isComplete() && t->queue.empty() && delay <= 0;
    // An entry that takes over here starts at once, and on an empty track its delay is ignored.
    // With a positive delay it is queued even behind a finished entry, until that entry's time
    // reaches the delay.
    if (!t->current || currentDone) {
        t->queue.clear();
        t->current = e;
        applyPose();
    } else {
        t->queue.push_back(e);
    }
    return e;
}

std::shared_ptr<SkeletonTrackEntry> SkeletonAnimation::current(int track) const {
    return track >= 0 && std::size_t(track) < tracks_.size() ? tracks_[std::size_t(track)].current : nullptr;
}

std::string SkeletonAnimation::currentAnimation(int track) const {
    auto e = current(track);
    return e ? e->animation() : std::string();
}

bool SkeletonAnimation::loop(int track) const {
    auto e = current(track);
    return e && e->loop();
}

void SkeletonAnimation::clearTracks() { tracks_.clear(); }

void SkeletonAnimation::clearTrack(int track) {
    if (Track* t = trackAt(track, false)) {
        t->current.reset();
        t->queue.clear();
    }
}

// The count rises before the listeners run, so isComplete() is already true inside them.
void SkeletonAnimation::complete(const std::shared_ptr<SkeletonTrackEntry>& entry) {
    ++entry->completions_;
    onComplete.invoke(*entry);
    entry->onComplete.invoke(*entry);
}

void SkeletonAnimation::advance(float dt) {
    if (!data_) return;
    float scaled = dt * timeScale_;
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        // The copied pointer keeps the entry alive when a listener drops it from its track.
        auto entry = tracks_[i].current;
        if (!entry) continue;
        float before = entry->time_;
        entry->time_ += std::max(0.f, scaled * entry->timeScale_);
        // Each round handles one entry; a queued entry that takes over gets its own round.
        for (int round = 0; round < 8 && entry; ++round) {
            auto still = [&] { return i < tracks_.size() && tracks_[i].current == entry; };
            float dur = entry->clip_->duration;
            auto next = tracks_[i].queue.empty() ? nullptr : tracks_[i].queue.front();
            float switchAt = -1;
            if (entry->loop_) {
                // Loop ends are counted from the total time: 5 s of a 2 s clip gives 2. A clip
                // without length completes once per update in which its time moved.
                int due = dur > 0 ? int(std::floor(entry->time_ / dur)) : entry->completions_ + (entry->time_ > before ? 1 : 0);
                // A waiting entry without delay takes over at the next loop end, so later ones
                // must not be reported. With a 1 s loop going from 0 to 3.5 s, due drops from 3 to
                // 1 and 2.5 s pass to the next entry.
                if (next && next->delay_ <= 0 && due > entry->completions_) due = entry->completions_ + 1;
                if (next && next->delay_ <= 0 && due > entry->completions_) switchAt = dur > 0 ? due * dur : before;
                int fired = 0;
                while (entry->completions_ < due && fired++ < kMaxCompletionsPerUpdate && still()) complete(entry);
                // Loop ends past the cap are dropped, not put off: when 20 are due at once, 16 are
                // reported and the count still becomes 20.
                entry->completions_ = std::max(entry->completions_, due);
            } else {
                if (!entry->isComplete() && entry->time_ >= dur) complete(entry);
                if (next && next->delay_ <= 0 && entry->time_ >= dur) switchAt = dur;
            }
            if (next && next->delay_ > 0 && entry->time_ >= next->delay_) switchAt = next->delay_;
            // A listener may have replaced the entry or altered the queue, so the takeover goes
            // ahead only if both are as they were read.
            if (!still() || switchAt < 0 || tracks_[i].queue.empty() || tracks_[i].queue.front() != next) break;
            tracks_[i].queue.pop_front();
            // Carries over the time past the switch point: going from 0.9 to 1.2 s across an end
            // at 1 s leaves 0.2 s. If that point was already behind, only this update's gain
            // counts: a 1 s delay met while going from 3 to 3.1 s gives 0.1 s.
            next->time_ = std::max(0.f, entry->time_ - std::max(switchAt, before));
            tracks_[i].current = next;
            entry = next;
            // The new entry gained all its time in this update, so its own switch is measured from
            // zero.
            before = 0;
        }
    }
    applyPose();
}

}  // namespace engine
