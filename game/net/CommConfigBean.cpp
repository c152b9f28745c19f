#include "game/net/CommConfigBean.h"

#include <memory>
#include <mutex>

#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "game/framework/util/DebugUtil.h"

CommConfigBean shippedCommConfig() {
    engine::Engine* e = engine::Engine::current();
    auto text = e ? e->resources().loadText(kShippedCommConfigPath) : nullptr;
    if (!text) {
        DebugUtil::LogError("CommConfigBean", std::string("no shipped configuration ") + kShippedCommConfigPath);
        return {};
    }
    DebugUtil::Log("config", std::string(text->text()));
    // Analytics asks for it with every event; the last parse is kept with the text it came from,
    // which is held so that the resource cache hands out that same text while its engine lives.
    static std::mutex guard;
    static std::shared_ptr<engine::TextAsset> parsedText;
    static CommConfigBean parsed;
    std::lock_guard lock(guard);
    if (text == parsedText) return parsed;
    auto bean = protocol::parse<CommConfigBean>(text->text());
    if (!bean) return {};
    parsedText = text;
    parsed = *bean;
    return parsed;
}
