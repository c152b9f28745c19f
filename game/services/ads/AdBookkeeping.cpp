#include "game/services/ads/AdBookkeeping.h"

#include <random>

#include "engine/loop/Engine.h"
#include "engine/ui/RectTransform.h"
#include "game/config/SysConfig.h"
#include "game/data/MainData.h"

namespace adbook {

double clockNow() {
    engine::Engine* e = engine::Engine::current();
    return e ? e->realtimeSinceStartup() : 0;
}

std::string newUuid() {
    static const char* digits = "0123456789abcdef";
    std::string out(32, '0');
    // An impression id names a video to the server for good, so it comes from the system's
    // entropy: the engine's generator repeats its fixed seed in every headless run, and the
    // server refuses an id it has seen.
    std::random_device device;
    auto draw64 = [&device] { return (uint64_t(device()) << 32) ^ uint64_t(device()); };
    uint64_t hi = draw64(), lo = draw64();
    // Version 4, variant 1, as a random GUID is.
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    for (int i = 0; i < 16; ++i) out[15 - i] = digits[(hi >> (4 * i)) & 0xF];
    for (int i = 0; i < 16; ++i) out[31 - i] = digits[(lo >> (4 * i)) & 0xF];
    return out;
}

int serverAppId() {
    if (MainData* md = MainData::Instance()) return md->serverAppID();
    MainData defaults;
    return defaults.serverAppID();
}

}  // namespace adbook

namespace adbook {

int screenWidth() {
    engine::Engine* e = engine::Engine::current();
    return e ? e->backend().outputWidth() : 0;
}

int screenHeight() {
    engine::Engine* e = engine::Engine::current();
    return e ? e->backend().outputHeight() : 0;
}

float canvasWidth() {
    engine::Engine* e = engine::Engine::current();
    if (!e) return 1080;
    for (const auto& child : e->scene().children())
        if (child->name() == "Canvas")
            if (auto* rt = child->getComponent<engine::ui::RectTransform>()) return rt->width();
    return static_cast<float>(e->config().designWidth);
}

}  // namespace adbook
