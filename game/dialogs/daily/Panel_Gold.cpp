/*
 * Applies the shared dialog defaults and closes when the clicked node is the one named Btn_Close.
 */
#include "game/dialogs/daily/Panel_Gold.h"

#include "engine/scene/Node.h"

void Panel_Gold::OnInitFront() {
    PanelBase::OnInitFront();
    UseDialogDefaults(PanelName::Panel_Gold);
    isShow = true;
    isClickMaskColse(true);
}

void Panel_Gold::OnClick(engine::Node& target) {
    PanelBase::OnClick(target);
    if (target.name() == "Btn_Close") Close();
}
