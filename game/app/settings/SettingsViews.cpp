/*
 * Ties five panel names to their classes, two of them cashout panels. The update check and the
 * connectivity watch ask for their dialogs by name alone, so these entries must exist before
 * either one shows a panel.
 */
#include "game/app/settings/SettingsViews.h"

#include "game/app/settings/Panel_Disconnected.h"
#include "game/app/settings/Panel_Setting.h"
#include "game/app/settings/Panel_Update.h"
#include "game/cashout/Panel_WithDraw.h"
#include "game/framework/view/ViewRegistry.h"

namespace SettingsViews {
void Register() {
    ViewRegistry::RegisterPanel<Panel_Setting>(PanelName::Panel_Setting);
    ViewRegistry::RegisterPanel<Panel_Update>(PanelName::Panel_Update);
    ViewRegistry::RegisterPanel<Panel_Disconnected>(PanelName::Panel_Disconnected);
    ViewRegistry::RegisterPanel<Panel_WithDraw>(PanelName::Panel_WithDraw);
    ViewRegistry::RegisterPanel<Panel_WD>(PanelName::Panel_WD);
}
}  // namespace SettingsViews
