#pragma once
// Holds the withdrawal configuration (with the player's record in its `info`) once the start-up
// chain has loaded it; empty until then, and every reader must cope with that.

#include <optional>

#include "game/cashout/WdConfigInfoBean.h"
#include "game/framework/util/Singleton.h"

class WdData : public Singleton<WdData> {
public:
    std::optional<WdConfigInfoBean> wdConfigInfoBean;

    // The loaded record, or null while the configuration or its record is missing.
    WithDrawInfo* info() { return wdConfigInfoBean && wdConfigInfoBean->info ? &*wdConfigInfoBean->info : nullptr; }

private:
    friend class Singleton<WdData>;
    WdData() = default;
};
