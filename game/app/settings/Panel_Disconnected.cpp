/*
 * Applies the shared dialog defaults and closes on a click on Btn_Close; other clicks are ignored.
 */
#include "game/app/settings/Panel_Disconnected.h"

void Panel_Disconnected::OnInitFront() {
    PanelBase::OnInitFront();
    UseDialogDefaults(PanelName::Panel_Disconnected);
}

void Panel_Disconnected::OnClick(engine::Node& target) {
    if (target.name() == "Btn_Close") Close();
}
