#pragma once
// Registers the settings, update and disconnected dialogs with the view registry (start-up).

namespace SettingsViews {
void Register();
}
