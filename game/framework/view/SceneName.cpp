/*
 * Maps a scene's enum value to its text; the table must keep the enum's order.
 */
#include "game/framework/view/SceneName.h"

#include <array>

std::string_view SceneNameText(SceneName name) {
    static constexpr std::array<std::string_view, 4> names = {"None", "Scene_Map", "Scene_Loading", "Scene_Main"};
    int i = static_cast<int>(name);
    return i >= 0 && i < int(names.size()) ? names[std::size_t(i)] : names[0];
}
