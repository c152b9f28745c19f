#pragma once
// One reel of the slot machine: the pictures under it run down in a loop of anchor slots, and a
// spin ends when a picture wraps to the top at the moment that leaves the wanted symbol in the
// centre: the red one for a red stop, anything but the red or the big one otherwise.
//
// The step per frame is the frame time at set-up times the speed, as the reel was tuned for
// that; the run's length is timed (2 s fast, then 1 s or 1.5 s slower before it may stop).

#include <functional>
#include <string>
#include <vector>

#include "engine/loop/Scheduler.h"
#include "engine/scene/Component.h"

namespace engine::ui {
class Image;
}

class ScollToDraw : public engine::Cloneable<ScollToDraw, engine::Component> {
public:
    static constexpr const char* kPictures = "Texture/Ui/Lottery";
    static constexpr const char* kRedPicture = "6";
    static constexpr const char* kBigPicture = "5";

    float intervalDis = 180;
    float AniMoveSpeed = 8;

    std::string_view typeName() const override { return "ScollToDraw"; }

    // Finds the pictures below, lays them out and gives each a different symbol.
    void SetUp();
    void DrawFun(bool isred, std::function<void()> callback);

    bool spinning() const { return spinning_; }
    int count() const { return static_cast<int>(images_.size()); }
    int redIndex() const { return redIndex_; }
    int bigIndex() const { return bigIndex_; }
    // The symbol name ("1".."6") of the picture nearest the centre; empty before set-up.
    std::string CentreSymbol() const;

protected:
    void update(double dt) override;
    void onDestroy() override;

private:
    void Place(int j);
    void Stop();
    int StopIndex(int index) const;

    std::vector<engine::ui::Image*> images_;
    std::vector<float> progress_;
    std::vector<std::string> symbols_;
    std::vector<float> anchors_;
    int mid_ = 0;
    int redIndex_ = -1;
    int bigIndex_ = -1;
    double frameTime_ = 1.0 / 60;
    bool spinning_ = false;
    bool canStop_ = false;
    bool red_ = false;
    std::function<void()> callback_;
    std::vector<engine::WaitHandle> waits_;
};
