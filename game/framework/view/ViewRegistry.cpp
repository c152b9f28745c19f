/*
 * Keeps one factory per panel name and per scene name, and calls it whenever a view of that name
 * is wanted. Each Make call returns a new object owned by the caller; the registry holds only the
 * factories.
 */
#include "game/framework/view/ViewRegistry.h"

#include <map>

#include "game/framework/view/PanelBase.h"
#include "game/framework/view/SceneBase.h"

namespace {
// The map is built on the first call, so registering does not depend on the order in which static
// objects are initialised.
std::map<PanelName, ViewRegistry::PanelFactory>& panelFactories() {
    static std::map<PanelName, ViewRegistry::PanelFactory> m;
    return m;
}
std::map<SceneName, ViewRegistry::SceneFactory>& sceneFactories() {
    static std::map<SceneName, ViewRegistry::SceneFactory> m;
    return m;
}
}  // namespace

void ViewRegistry::RegisterPanel(PanelName name, PanelFactory make) { panelFactories()[name] = std::move(make); }
void ViewRegistry::RegisterScene(SceneName name, SceneFactory make) { sceneFactories()[name] = std::move(make); }
void ViewRegistry::UnregisterPanel(PanelName name) { panelFactories().erase(name); }
void ViewRegistry::UnregisterScene(SceneName name) { sceneFactories().erase(name); }

bool ViewRegistry::HasPanel(PanelName name) { return panelFactories().contains(name); }
bool ViewRegistry::HasScene(SceneName name) { return sceneFactories().contains(name); }

std::unique_ptr<PanelBase> ViewRegistry::MakePanel(PanelName name) {
    auto it = panelFactories().find(name);
    // An empty std::function would throw when called, so an entry holding one yields null,
    // although HasPanel reports true for it.
    return it != panelFactories().end() && it->second ? it->second() : nullptr;
}

std::unique_ptr<SceneBase> ViewRegistry::MakeScene(SceneName name) {
    auto it = sceneFactories().find(name);
    return it != sceneFactories().end() && it->second ? it->second() : nullptr;
}
