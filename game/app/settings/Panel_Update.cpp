/*
 * Shows the stored update notice and drives the download: a click on Btn_Levelup swaps the buttons
 * for the progress group, LoadFile feeds fractions to ShowProgress, and the resulting path goes to
 * the host's installer. Btn_Close acts by comparing version numbers. The notice is fetched again
 * at each step and may be null, so each use checks it first.
 */
#include "game/app/settings/Panel_Update.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/app/settings/UpdateNotice.h"
#include "game/framework/view/DynamicLoad.h"
#include "game/net/WebUtils.h"
#include "game/services/AndroidSend.h"

void Panel_Update::OnInitFront() {
    PanelBase::OnInitFront();
    UseDialogDefaults(PanelName::Panel_Update);
    // The one dialog drawn at its own size over a darker mask.
    _alpha = 0.85f;
    _setSize = false;
}

void Panel_Update::DynamicMembers(DynamicLoad& d) {
    d.bind("txt_title", txt_title);
    d.bind("txt_des", txt_des);
    d.bind("txt_pro", txt_pro);
    d.bind("trs_pro", trs_pro);
    d.bind("Btn_Levelup", Btn_Levelup);
    d.bind("Btn_Close", Btn_Close);
    d.bind("img_pro", img_pro);
}

void Panel_Update::OnInit(const ParamList& args) {
    PanelBase::OnInit(args);
    if (const auto* fn = args.find<std::function<void()>>(0)) callback = *fn;
}

void Panel_Update::OnShowing() {
    PanelBase::OnShowing();
    if (const UpdateNotice* n = UpdateNotice::Known()) {
        if (txt_title) txt_title->setText(n->title);
        if (txt_des) txt_des->setText(n->des);
    }
    if (trs_pro) trs_pro->setActive(false);
}

void Panel_Update::OnClick(engine::Node& target) {
    const UpdateNotice* n = UpdateNotice::Known();
    if (target.name() == "Btn_Close") {
        if (!n) {
            Close();  // nothing to insist on without a notice
            return;
        }
        switch (CloseActionFor(AppVersionNumber(), *n)) {
            case UpdateCloseAction::Quit:
                if (engine()) engine()->quit(0);
                break;
            case UpdateCloseAction::Close:
                Close();
                break;
            case UpdateCloseAction::Nothing:
                break;
        }
    } else if (target.name() == "Btn_Levelup") {
        StartDownload();
    }
}

// The base close runs first, then at most one callable: callback has precedence, and ac is used
// only when callback is empty.
void Panel_Update::Close() {
    PanelBase::Close();
    if (callback) {
        // The callable is copied out and the member cleared before the call, so it runs once even
        // if it closes this panel again, and a new one it sets is not erased afterwards.
        auto cb = callback;
        callback = nullptr;
        cb();
    } else if (ac) {
        auto cb = ac;
        ac = nullptr;
        cb(0);
    }
}

std::string Panel_Update::ProgressText(float p) {
    char buf[32];
    // 0.5 gives "50.00%": the doubled sign prints one percent sign, and snprintf cuts a longer
    // text at the buffer's end.
    std::snprintf(buf, sizeof buf, "%.2f%%", static_cast<double>(p) * 100.0);
    return buf;
}

void Panel_Update::ShowProgress(float p) {
    if (img_pro) img_pro->setFillAmount(p);
    if (txt_pro) txt_pro->setText(ProgressText(p));
}

void Panel_Update::StartDownload() {
    const UpdateNotice* n = UpdateNotice::Known();
    // Both buttons go before the download begins, so a second click cannot start another one or
    // close the dialog midway.
    if (Btn_Levelup) Btn_Levelup->setActive(false);
    if (Btn_Close) Btn_Close->setActive(false);
    if (trs_pro) trs_pro->setActive(true);
    ShowProgress(0);
    if (!n) {
        engine::Log::error("Panel_Update", "no update notice to download");
        return;
    }
    // The download can outlast the dialog. The progress callback tests this node reference before
    // it touches a member; the finishing callback uses no member, so the install does not depend
    // on the panel.
    engine::NodeRef self = &node();
    WebUtils::LoadFile(
        n->path, kApkSuffix,
        [this, self](float p) {
            if (self) ShowProgress(p);
        },
        [](const std::string& path) {
            engine::Log::error("Panel_Update", "下载结束：" + path);
            AndroidSend::InstallApk(path);
        });
}
