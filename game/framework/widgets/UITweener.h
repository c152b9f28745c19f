#pragma once
// UITweener: base of the tween components a view puts on its nodes. The animation itself is a
// tween of the engine's tween library; this component only decides what runs and when.
//
//   Play(forward)           after `delay` seconds: PlayForwardDelay() or PlayReverseDelay()
//   PlayForward/Reverse()   first complete every running tween of the library at once (the
//                           finish callbacks of those tweens fire), then Play()
//   Play*Delay()            activate the node and run `style` from `from` to `to` (or back)
//   Reset()                 both ends become the current value
//
// One run at a time: a new Play drops a start still waiting out its delay, and a new run kills
// the tweens of the previous one without finishing them. A delay of 0 or less starts at once;
// a longer one is an engine wait, so the run starts in the frame the delay ends and plays that
// whole frame.
// onFinished is called when a Once run ends; a new component carries its own TweenAnim() there,
// which does nothing. Callables are runtime only: a clone gets its own TweenAnim again.

#include <vector>

#include "engine/loop/Scheduler.h"
#include "engine/scene/Component.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenHandle.h"
#include "game/framework/widgets/TweenStyle.h"

namespace engine {
class Tween;
}

class UITweener : public engine::Component {
public:
    ~UITweener() override;
    UITweener& operator=(const UITweener&) = delete;
    std::string_view typeName() const override { return "UITweener"; }

    bool isEditorDisabled = false;
    TweenStyle style = TweenStyle::Once;
    engine::Ease ease = engine::Ease::OutQuad;
    float delay = 0;
    float duration = 1;
    bool IsStartRun = false;  // play forward when the component starts
    TweenCompleteHandle onFinished;
    TweenDelayFinishedHandle onDelayFinished;  // when the delay is over, before the run starts

    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual void PlayForward();
    virtual void PlayForwardDelay();
    virtual void PlayReverse();
    virtual void PlayReverseDelay();
    // Take the current value as the start / the end.
    virtual void StartValue() = 0;
    virtual void EndValue() = 0;
    // Only opacity tweens have one; the others ignore it.
    virtual void SetAlpha(float startalpha, float alpha, float animTime, TweenStyle style);

    void Play(bool IsForward);
    void Reset();
    void TweenAnim() {}

    // Drops the waiting start and kills the running tweens; the value stays where it is.
    void Stop();
    // A run is playing or a start waits out its delay.
    bool IsPlaying() const;

protected:
    UITweener();
    UITweener(const UITweener& o);

    void awake() override { OnAwake(); }
    void start() override;
    void onDestroy() override { Stop(); }

    // Runs the style: forward from `from` to `to`, else from `to` to `from`.
    virtual void RunStyle(bool forward) = 0;

    // For RunStyle: kill the tweens of the last run; remember a new one; the end of a Once run.
    void StopRun();
    void Track(engine::Tween& tween);
    void FinishOnce();

private:
    std::vector<engine::TweenHandle> running_;
    engine::WaitHandle waiting_;
};
