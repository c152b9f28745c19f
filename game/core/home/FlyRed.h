#pragma once
// The floating red-envelope button with its cooldown. The cooldown's end is kept in the store
// ("last_start_time", a moment text), so it survives restarts: at start the button counts down
// what is left of it (at most rv_time_limit seconds); a past or unreadable end means ready.
// Skin: the first Text below it shows hh:mm:ss, the child "Image" is the countdown badge.

#include <functional>
#include <string>

#include "engine/scene/Component.h"

namespace engine::ui {
class Text;
}

class FlyRed : public engine::Cloneable<FlyRed> {
public:
    static constexpr const char* kLastStartTime = "last_start_time";
    static constexpr const char* kIllegalTip = "检测到您是不合法用户";
    static constexpr const char* kNoVideosTip = "今日广告次数已用完请明日再来";
    static inline FlyRed* instacne = nullptr;
    // True when today's rewarded videos are used up. Empty: never.
    static inline std::function<bool()> VideosUsedUp;

    std::string_view typeName() const override { return "FlyRed"; }

    engine::ui::Text* mTime = nullptr;
    engine::Node* mParent = nullptr;
    int leaveTime = 0;
    float mCurrentTime = 0;

    void awake() override;
    void update(double dt) override;
    void onDestroy() override;
    void OnClick();
    void resetTime();

    // 3725 -> "01:02:05".
    static std::string TimeText(int seconds);

private:
    void Restore();
    void ShowTime();
};
