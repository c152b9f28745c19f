#pragma once
// ViewRegistry: which C++ class stands for a panel or scene name. PanelMgr and SceneMgr make
// the view of a name from here; a name with no class is logged by them, not a crash.
//
//   ViewRegistry::RegisterPanel<Panel_Setting>(PanelName::Panel_Setting);
//   ViewRegistry::RegisterScene<Scene_Main>(SceneName::Scene_Main);
//
// Registration is explicit (the game's start-up calls it): the classes live in a static library,
// where self-registering objects of unreferenced files would be dropped by the linker. A later
// registration of a name replaces the earlier one. Kept for the whole run (not a reset single
// instance), so tests may register their own classes.

#include <functional>
#include <memory>
#include <type_traits>

#include "game/framework/view/PanelName.h"
#include "game/framework/view/SceneName.h"

class PanelBase;
class SceneBase;

class ViewRegistry {
public:
    using PanelFactory = std::function<std::unique_ptr<PanelBase>()>;
    using SceneFactory = std::function<std::unique_ptr<SceneBase>()>;

    static void RegisterPanel(PanelName name, PanelFactory make);
    static void RegisterScene(SceneName name, SceneFactory make);
    template <class T>
    static void RegisterPanel(PanelName name) {
        static_assert(std::is_base_of_v<PanelBase, T>, "a panel class derives from PanelBase");
        RegisterPanel(name, [] { return std::unique_ptr<PanelBase>(new T()); });
    }
    template <class T>
    static void RegisterScene(SceneName name) {
        static_assert(std::is_base_of_v<SceneBase, T>, "a scene class derives from SceneBase");
        RegisterScene(name, [] { return std::unique_ptr<SceneBase>(new T()); });
    }
    static void UnregisterPanel(PanelName name);
    static void UnregisterScene(SceneName name);

    static bool HasPanel(PanelName name);
    static bool HasScene(SceneName name);
    // A new view of that name; null when none is registered.
    static std::unique_ptr<PanelBase> MakePanel(PanelName name);
    static std::unique_ptr<SceneBase> MakeScene(SceneName name);
};
