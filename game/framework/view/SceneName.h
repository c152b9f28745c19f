#pragma once
// The full-screen views of the game; the scene class carries the same name and its skin is
// "Scene/" + name.

#include <string_view>

enum class SceneName : int {
    None = 0,
    Scene_Map = 1,
    Scene_Loading = 2,
    Scene_Main = 3,
};

// "Scene_Main" for SceneName::Scene_Main; "None" for values outside the list.
std::string_view SceneNameText(SceneName name);
