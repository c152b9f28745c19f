/*
 * Decides when a tween component runs and leaves the animation to RunStyle. Play waits out the
 * delay, calls onDelayFinished, activates the node and calls RunStyle. The pending delay sits in
 * waiting_ and the tweens passed to Track in running_; IsPlaying looks at both and Stop ends both.
 */
#include "game/framework/widgets/UITweener.h"

#include "engine/loop/Engine.h"
#include "engine/tween/TweenManager.h"
#include "game/framework/util/DebugUtil.h"

// The callable captures this, so it belongs to one instance and cannot be shared with a copy.
UITweener::UITweener() { onFinished = [this] { TweenAnim(); }; }

// Settings only: the copy has its own TweenAnim, no callables of the source and nothing running.
UITweener::UITweener(const UITweener& o)
    : Component(o), isEditorDisabled(o.isEditorDisabled), style(o.style), ease(o.ease), delay(o.delay),
      duration(o.duration), IsStartRun(o.IsStartRun) {
    onFinished = [this] { TweenAnim(); };
}

// A component can go without onDestroy (never woken); its tweens and wait must not outlive it.
UITweener::~UITweener() { Stop(); }

void UITweener::start() {
    OnStart();
    if (IsStartRun) PlayForward();
}

void UITweener::SetAlpha(float, float, float, TweenStyle) {}

void UITweener::Play(bool IsForward) {
    engine::Engine* e = engine();
    if (!e) {
        DebugUtil::LogError(typeName(), "Play() on a component outside a running scene is ignored");
        return;
    }
    // A Play during an earlier delay replaces that wait, so the earlier run never starts.
    waiting_.cancel();
    auto run = [this, IsForward] {
        // Called through a copy, so the callable may reassign onDelayFinished while it runs.
        if (onDelayFinished) {
            TweenDelayFinishedHandle fn = onDelayFinished;
            fn();
        }
        if (IsForward)
            PlayForwardDelay();
        else
            PlayReverseDelay();
    };
    if (delay > 0)
        waiting_ = e->after(node(), delay, run);
    else
        run();
}

void UITweener::PlayForward() {
    // Unlike plain Play, this first has the engine's tween manager complete its tweens, which is
    // not limited to this component's own.
    if (engine::Engine* e = engine()) e->tweens().completeAll();
    Play(true);
}

void UITweener::PlayReverse() {
    if (engine::Engine* e = engine()) e->tweens().completeAll();
    Play(false);
}

void UITweener::PlayForwardDelay() {
    node().setActive(true);
    RunStyle(true);
}

void UITweener::PlayReverseDelay() {
    node().setActive(true);
    RunStyle(false);
}

void UITweener::Reset() {
    StartValue();
    EndValue();
}

void UITweener::Stop() {
    waiting_.cancel();
    StopRun();
}

bool UITweener::IsPlaying() const {
    if (waiting_.pending()) return true;
    for (const auto& h : running_)
        if (h.isPlaying()) return true;
    return false;
}

void UITweener::StopRun() {
    // The list is emptied before the kills, so a tween tracked while they run lands in the new
    // list and is not killed here.
    auto old = std::move(running_);
    running_.clear();
    for (auto& h : old) h.kill();
}

void UITweener::Track(engine::Tween& tween) { running_.emplace_back(tween); }

void UITweener::FinishOnce() {
    if (!onFinished) return;
    TweenCompleteHandle fn = onFinished;  // the callable may replace itself
    fn();
}
