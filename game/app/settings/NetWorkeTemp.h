#pragma once
// The connectivity watch: while the device has no network the disconnected dialog is shown,
// once per outage; it goes away by itself (destroyed, no closing steps) when the network is
// back. A dialog the player closed stays closed until the network has returned and gone again.
// Each Init() adds another 0.5 s check that lasts for the run (the start-up calls it twice).

#include "game/framework/util/SingletonObject.h"

class NetWorkeTemp : public SingletonObject<NetWorkeTemp> {
public:
    static constexpr const char* ClassName = "NetWorkeTemp";
    static constexpr double kInterval = 0.5;

    bool isOpen = false;

    void Init();
    void networkIsOk();

private:
    void Schedule(double delay);
};
